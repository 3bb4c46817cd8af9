/*
 * Builds WAV headers byte by byte in little-endian order and streams interleaved samples through
 * an OutputFile. Open validates its arguments and writes a header, whose sizes are zero unless the
 * file is in place. Append converts and writes each block, counting frames. Finish, for a regular
 * file, rewrites the header with the final sizes before committing. Failed and a failing Write
 * both clear mOpen, so any later Append or Finish reports that no file is open.
 */
#include "WavWriter.h"

#include "HostStrings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace krb::host
{

namespace
{

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Collects bytes low byte first, the order RIFF uses; U32 writes its low 16 bits, then its high 16
// bits.
class ByteWriter
{
public:
  void U16(std::uint16_t v)
  {
    mBytes.push_back(static_cast<std::uint8_t>(v));
    mBytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v)
  {
    U16(static_cast<std::uint16_t>(v));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void Tag(const char* tag)
  {
    for (int i = 0; i < 4; ++i)
      mBytes.push_back(static_cast<std::uint8_t>(tag[i]));
  }
  void Bytes(const std::uint8_t* bytes, std::size_t count)
  {
    for (std::size_t i = 0; i < count; ++i)
      mBytes.push_back(bytes[i]);
  }
  std::vector<std::uint8_t> Data() const { return mBytes; }

private:
  std::vector<std::uint8_t> mBytes;
};

std::uint32_t BytesPerSample(EWavFormat format) { return format == EWavFormat::kFloat32 ? 4 : 2; }

// For example, 1000 frames of 2 float channels give 1000 * 2 * 4 = 8000 bytes.
std::uint64_t DataBytes(std::int64_t frames, std::size_t channels, EWavFormat format)
{
  return static_cast<std::uint64_t>(frames) * channels * BytesPerSample(format);
}

// With sizes false, the RIFF, fact and data sizes are left at zero: a file that is still being
// written claims no audio.
std::vector<std::uint8_t> Header(std::size_t channels, std::uint32_t sampleRate, EWavFormat format, std::int64_t frames,
                                 bool sizes)
{
  const auto channelCount = static_cast<std::uint32_t>(channels);
  const std::uint32_t bytesPerSample = BytesPerSample(format);
  const std::uint64_t dataBytes = sizes ? DataBytes(frames, channels, format) : 0;
  // More than two channels switch to the extensible format; mono and stereo keep the plain PCM or
  // float tag.
  const bool extensible = channelCount > 2;
  const bool isFloat = format == EWavFormat::kFloat32;
  const std::uint16_t formatTag = extensible ? kFormatExtensible : (isFloat ? kFormatFloat : kFormatPcm);
  // 16 is the bare fmt body. Float adds a two-byte extension size of zero, making 18. Extensible
  // adds that field plus its 22 bytes, making 40.
  const std::uint32_t fmtSize = extensible ? 40 : (isFloat ? 18 : 16);
  const bool factChunk = isFloat; // required for every format other than plain PCM

  ByteWriter header;
  // Counts everything after the RIFF size field: "WAVE", the fmt chunk with its 8-byte header, an
  // optional 12-byte fact chunk, the data chunk's header and the data. For example, stereo float
  // with 1000 frames gives 4 + 26 + 12 + 8 + 8000 = 8050.
  const std::uint32_t riffSize =
    4 + (8 + fmtSize) + (factChunk ? 12 : 0) + 8 + static_cast<std::uint32_t>(dataBytes) + (dataBytes & 1);
  header.Tag("RIFF");
  header.U32(sizes ? riffSize : 0);
  header.Tag("WAVE");
  header.Tag("fmt ");
  header.U32(fmtSize);
  header.U16(formatTag);
  header.U16(static_cast<std::uint16_t>(channelCount));
  header.U32(sampleRate);
  // Byte rate: 48000 Hz stereo float gives 48000 * 2 * 4 = 384000.
  header.U32(sampleRate * channelCount * bytesPerSample);
  // Block align, the bytes of one frame across all channels.
  header.U16(static_cast<std::uint16_t>(channelCount * bytesPerSample));
  header.U16(static_cast<std::uint16_t>(bytesPerSample * 8));
  if (extensible)
  {
    // Size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16 of
    // subformat GUID.
    header.U16(22);
    header.U16(static_cast<std::uint16_t>(bytesPerSample * 8)); // valid bits
    header.U32(0);                                              // no speaker positions
    // KSDATAFORMAT_SUBTYPE_PCM / _IEEE_FLOAT: {0000000X-0000-0010-8000-00AA00389B71}
    header.U32(isFloat ? kFormatFloat : kFormatPcm);
    header.U16(0x0000);
    header.U16(0x0010);
    const std::uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    header.Bytes(tail, 8);
  }
  else if (isFloat)
    header.U16(0);
  if (factChunk)
  {
    header.Tag("fact");
    header.U32(4);
    // The fact chunk holds the frame count per channel, not the sample total.
    header.U32(sizes ? static_cast<std::uint32_t>(frames) : 0);
  }
  header.Tag("data");
  header.U32(static_cast<std::uint32_t>(dataBytes));
  return header.Data();
}

} // namespace

bool WavFits(std::int64_t frames, std::size_t channels, EWavFormat format)
{
  // The RIFF size holds the header too: room for the largest.
  constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFFull - 128;
  const std::uint64_t frameBytes = static_cast<std::uint64_t>(channels) * BytesPerSample(format);
  // Dividing the limit, rather than multiplying the frames, keeps the check from overflowing for
  // huge counts.
  return frames >= 0 && (frameBytes == 0 || static_cast<std::uint64_t>(frames) <= kMaxDataBytes / frameBytes);
}

WavFileWriter::~WavFileWriter() = default;

bool WavFileWriter::Open(const std::filesystem::path& path, std::size_t channels, std::uint32_t sampleRate,
                         EWavFormat format, std::int64_t frames, std::string& error)
{
  // Drops any file from an earlier Open, so a reused writer starts fresh.
  mFile.Discard();
  mOpen = false;
  // The channel count goes into a 16-bit header field.
  if (channels == 0 || channels > 0xFFFF)
  {
    error = "cannot write a WAV file with " + std::to_string(channels) + " channels";
    return false;
  }
  if (frames != kUnknownFrames && !WavFits(frames, channels, format))
  {
    error = "the audio is too long for a WAV file (over 4 GiB)";
    return false;
  }
  mPath = path;
  mChannels = channels;
  mSampleRate = sampleRate;
  mFormat = format;
  mFrames = 0;
  mExpectedFrames = frames;
  if (!mFile.Open(path, error))
    return false;
  mOpen = true;
  // In place, the header is written once with final sizes, so the frame count must be known now.
  if (mFile.InPlace() && frames == kUnknownFrames)
    return Failed("cannot write a WAV file of unknown length to " + PathToUtf8(path) +
                    ": it is not a regular file, where the sizes could be filled in at the end",
                  error);
  // In place the sizes go in now: nothing can go back for them.
  return Write(Header(mChannels, mSampleRate, mFormat, frames, mFile.InPlace()), error);
}

bool WavFileWriter::Append(const std::vector<const double*>& channels, std::int64_t frames, std::string& error)
{
  if (!mOpen)
    return Failed("no WAV file is open", error);
  if (channels.size() != mChannels || frames < 0)
    return Failed("the frames to write do not match the WAV file's channels", error);
  // With a known count, appends may not pass it, so the in-place header's sizes stay true.
  if (mExpectedFrames != kUnknownFrames && mFrames + frames > mExpectedFrames)
    return Failed("more frames than the " + std::to_string(mExpectedFrames) + " of the WAV file", error);
  // Checked before writing, so the 32-bit size fields can never wrap.
  if (!WavFits(mFrames + frames, mChannels, mFormat))
    return Failed("the audio is too long for a WAV file (over 4 GiB)", error);
  const bool isFloat = mFormat == EWavFormat::kFloat32;
  // Reused across appends to keep its capacity.
  mBytes.clear();
  for (std::int64_t f = 0; f < frames; ++f)
  {
    for (const double* channel : channels)
    {
      const double sample = channel[f];
      if (isFloat)
      {
        // The sample is narrowed to float and its bits copied out with memcpy. Out-of-range values
        // and NaN pass through unchanged.
        const float value = static_cast<float>(sample);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int b = 0; b < 4; ++b)
          mBytes.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
      }
      else
      {
        // NaN becomes silence. The scale is 32767, so -1 maps to -32767. For example, 0.5 gives
        // 16383.5, which lround rounds away from zero to 16384.
        const double clipped = std::isnan(sample) ? 0.0 : std::clamp(sample, -1.0, 1.0);
        const auto value = static_cast<std::int16_t>(std::lround(clipped * 32767.0));
        const auto bits = static_cast<std::uint16_t>(value);
        mBytes.push_back(static_cast<std::uint8_t>(bits));
        mBytes.push_back(static_cast<std::uint8_t>(bits >> 8));
      }
    }
  }
  // Written at once, so that a full disk stops the render at the block it could not take.
  if (!Write(mBytes, error))
    return false;
  // Counted only after a successful write, so Finish compares the frames actually written.
  mFrames += frames;
  return true;
}

bool WavFileWriter::Finish(std::string& error)
{
  if (!mOpen)
    return Failed("no WAV file is open", error);
  // Refuses a short file when the count was given at Open.
  if (mExpectedFrames != kUnknownFrames && mFrames != mExpectedFrames)
    return Failed(
      "the WAV file got " + std::to_string(mFrames) + " of its " + std::to_string(mExpectedFrames) + " frames", error);
  if ((DataBytes(mFrames, mChannels, mFormat) & 1) && !Write({0}, error))
    return false;
  // A regular file's header still holds zero sizes; an in-place file already has its final header.
  if (!mFile.InPlace())
  {
    const std::vector<std::uint8_t> header = Header(mChannels, mSampleRate, mFormat, mFrames, true);
    if (!mFile.WriteAtStart(header.data(), header.size(), error))
    {
      mOpen = false; // the file went with the failure
      return false;
    }
  }
  mOpen = false;
  // mOpen is cleared first, so a failed commit cannot be finished twice.
  return mFile.Commit(error);
}

bool WavFileWriter::Write(const std::vector<std::uint8_t>& bytes, std::string& error)
{
  if (mFile.Write(bytes.data(), bytes.size(), error))
    return true;
  mOpen = false; // the file went with the failure
  return false;
}

// Records the message, discards the partial file and marks the writer closed.
bool WavFileWriter::Failed(const std::string& what, std::string& error)
{
  error = what;
  mFile.Discard();
  mOpen = false;
  return false;
}

bool WriteWav(const std::filesystem::path& path, const std::vector<const std::vector<double>*>& channels,
              std::int64_t frames, std::uint32_t sampleRate, EWavFormat format, std::string& error)
{
  if (frames < 0)
  {
    error = "a negative frame count";
    return false;
  }
  for (const auto* channel : channels)
  {
    // Checked before the file is opened, so a bad input leaves nothing behind.
    if (channel == nullptr || static_cast<std::int64_t>(channel->size()) < frames)
    {
      error = "a channel has fewer samples than the frames to write";
      return false;
    }
  }
  WavFileWriter writer;
  // Passing the known frame count lets Open check the size and write a complete header to a pipe
  // or device.
  if (!writer.Open(path, channels.size(), sampleRate, format, frames, error))
    return false;
  // Written in slices of frames so a long file needs no full interleaved copy.
  constexpr std::int64_t kSliceFrames = 4096;
  std::vector<const double*> slice(channels.size());
  // Slices of 4096 frames: for example, 10000 frames go as 4096, 4096 and 1808.
  for (std::int64_t start = 0; start < frames; start += kSliceFrames)
  {
    for (std::size_t c = 0; c < channels.size(); ++c)
      slice[c] = channels[c]->data() + start;
    if (!writer.Append(slice, std::min(kSliceFrames, frames - start), error))
      return false;
  }
  return writer.Finish(error);
}

} // namespace krb::host
