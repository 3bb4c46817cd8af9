#pragma once
// A render's output written to a WAV file as it is made: every channel of every output bus in bus
// order, or one bus's. Only a block of samples is held at a time, so a long render needs no more
// memory than a short one.

#include "HostRender.h"
#include "WavWriter.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace krb::host
{

class WavRenderSink final : public IRenderSink
{
public:
  static constexpr Steinberg::int32 kAllBuses = -1;

  WavRenderSink(std::filesystem::path path, Steinberg::int32 bus, std::uint32_t sampleRate, EWavFormat format);

  // Refuses a bus the plug-in does not have, no channels, and a file over the WAV format's 4 GiB;
  // then creates the file (under a temporary name until Finish, or in place: see WavFileWriter).
  bool Begin(const std::vector<OutputBusInfo>& buses, std::int64_t frames, std::string& error) override;
  bool Block(const HostProcessing& processing, Steinberg::int32 frames, std::string& error) override;
  // After a render that succeeded: fills in the header's sizes and gives the file its name. A sink
  // destroyed unfinished leaves no file behind.
  bool Finish(std::string& error);

  std::size_t Channels() const { return mSources.size(); }
  std::int64_t Frames() const { return mWriter.Frames(); }
  // Whether Begin created the file, so that a failure after it has a file to remove.
  bool Started() const { return mStarted; }
  // Whether Begin refused because the file would pass the WAV format's size limit.
  bool TooLong() const { return mTooLong; }
  // Whether the file is written in place (a pipe, a device), so that a failure leaves part of it.
  bool InPlace() const { return mWriter.InPlace(); }
  // Whether the file is the program's standard output.
  bool IsStandardOutput() const { return mWriter.IsStandardOutput(); }

private:
  struct Source
  {
    Steinberg::int32 mBus;
    Steinberg::int32 mChannel;
  };

  std::filesystem::path mPath;
  Steinberg::int32 mBus;
  std::uint32_t mSampleRate;
  EWavFormat mFormat;
  bool mTooLong = false;
  bool mStarted = false;
  std::vector<Source> mSources;            // the written channels, in file order
  std::vector<std::vector<double>> mBlock; // one block of each written channel
  std::vector<const double*> mPointers;
  WavFileWriter mWriter;
};

} // namespace krb::host
