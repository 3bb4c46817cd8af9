#pragma once
// Writes RIFF/WAVE files of 32-bit float or 16-bit PCM samples; more than two channels use
// WAVE_FORMAT_EXTENSIBLE (with no speaker positions).

#include "OutputFile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace krb::host
{

enum class EWavFormat
{
  kFloat32,
  kPcm16
};

// Whether `frames` frames of `channels` channels fit in a WAV file, whose sizes are 32-bit (4 GiB).
bool WavFits(std::int64_t frames, std::size_t channels, EWavFormat format);

// Writes a WAV file as its frames come, so that no more than a block of them is ever held: the
// header first with its sizes left at zero, then the frames, then the sizes. A regular file is written
// under a temporary name beside the path and renamed to it when finished (OutputFile), so that a
// writer that stops part-way leaves no file that claims to be complete (nor touches one already at the
// path): a writer destroyed unfinished removes its temporary file. A pipe or a device, which cannot go
// back to fill in the sizes, is written in place with the whole header at once: the writer must be
// told the frame count when it opens, and the bytes are those of a regular file.
class WavFileWriter
{
public:
  static constexpr std::int64_t kUnknownFrames = -1;

  WavFileWriter() = default;
  ~WavFileWriter();
  WavFileWriter(const WavFileWriter&) = delete;
  WavFileWriter& operator=(const WavFileWriter&) = delete;

  // False with error when the channel count is not 1..65535 or the file cannot be created (see
  // OutputFile::Open). With the frame count known, exactly that many are to be appended.
  bool Open(const std::filesystem::path& path, std::size_t channels, std::uint32_t sampleRate, EWavFormat format,
            std::string& error)
  {
    return Open(path, channels, sampleRate, format, kUnknownFrames, error);
  }
  bool Open(const std::filesystem::path& path, std::size_t channels, std::uint32_t sampleRate, EWavFormat format,
            std::int64_t frames, std::string& error);
  // Appends `frames` frames, channels[c][f] for each channel, interleaved. 16-bit samples are
  // clipped to [-1, 1] and rounded. False with error on a write failure or past 4 GiB.
  bool Append(const std::vector<const double*>& channels, std::int64_t frames, std::string& error);
  // Fills in the sizes and renames the file to the path. False with error when a write failed.
  bool Finish(std::string& error);

  std::int64_t Frames() const { return mFrames; }
  // Whether the file is written in place (a pipe, a device): a failure leaves part of it written.
  bool InPlace() const { return mFile.InPlace(); }
  bool IsStandardOutput() const { return mFile.IsStandardOutput(); }

private:
  bool Failed(const std::string& what, std::string& error);
  bool Write(const std::vector<std::uint8_t>& bytes, std::string& error);

  std::filesystem::path mPath;
  OutputFile mFile;
  bool mOpen = false;
  std::size_t mChannels = 0;
  std::uint32_t mSampleRate = 0;
  EWavFormat mFormat = EWavFormat::kFloat32;
  std::int64_t mFrames = 0;
  std::int64_t mExpectedFrames = kUnknownFrames;
  std::vector<std::uint8_t> mBytes; // one append's interleaved samples
};

// Writes the whole file at once through WavFileWriter (each channel at least `frames` long).
bool WriteWav(const std::filesystem::path& path, const std::vector<const std::vector<double>*>& channels,
              std::int64_t frames, std::uint32_t sampleRate, EWavFormat format, std::string& error);

} // namespace krb::host
