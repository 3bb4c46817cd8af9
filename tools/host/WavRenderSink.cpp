/*
 * Streams a render's output into a WAV file, one processed block at a time. Begin turns the
 * plug-in's output buses into a flat list of file channels, checks the WAV size limit and opens
 * the writer. Block copies each listed channel out of the processing object into per-channel
 * buffers and hands them on as pointers. Finish completes the file.
 */
#include "WavRenderSink.h"

#include <iomanip>
#include <sstream>
#include <utility>

using namespace Steinberg;

namespace krb::host
{

WavRenderSink::WavRenderSink(std::filesystem::path path, int32 bus, std::uint32_t sampleRate, EWavFormat format)
  : mPath(std::move(path))
  , mBus(bus)
  , mSampleRate(sampleRate)
  , mFormat(format)
{
}

bool WavRenderSink::Begin(const std::vector<OutputBusInfo>& buses, std::int64_t frames, std::string& error)
{
  // Reset first, so a sink whose Begin is called again keeps none of an earlier call's channels or
  // flags.
  mSources.clear();
  mTooLong = false;
  mStarted = false;
  if (mBus != kAllBuses && (mBus < 0 || static_cast<std::size_t>(mBus) >= buses.size()))
  {
    error = "no audio output bus " + std::to_string(mBus) + " (the plug-in has " + std::to_string(buses.size()) + ")";
    return false;
  }
  for (std::size_t bus = 0; bus < buses.size(); ++bus)
  {
    if (mBus != kAllBuses && static_cast<int32>(bus) != mBus)
      continue;
    for (int32 channel = 0; channel < buses[bus].mChannels; ++channel)
      mSources.push_back({static_cast<int32>(bus), channel});
  }
  if (mSources.empty())
  {
    error = "the plug-in has no audio output channels to write";
    return false;
  }
  // For example, 2 channels of float take 8 bytes a frame; the limit of 4294967167 data bytes then
  // allows 536870895 frames, about 3.1 hours at 48 kHz.
  if (!WavFits(frames, mSources.size(), mFormat))
  {
    const bool isFloat = mFormat == EWavFormat::kFloat32;
    // Computed only for the message; mTooLong lets the caller tell this refusal apart from the
    // others.
    const double gib = static_cast<double>(frames) * static_cast<double>(mSources.size()) * (isFloat ? 4 : 2) /
                       (1024.0 * 1024.0 * 1024.0);
    std::ostringstream text;
    text << "the render is too long for a WAV file: " << frames << " frames of " << mSources.size() << " channels of "
         << (isFloat ? "32-bit float" : "16-bit") << " samples take " << std::fixed << std::setprecision(1) << gib
         << " GiB, over the format's limit of 4 GiB";
    error = text.str();
    mTooLong = true;
    return false;
  }
  // Sized once per render, so Block only resizes the inner vectors.
  mBlock.assign(mSources.size(), {});
  mPointers.assign(mSources.size(), nullptr);
  mStarted = mWriter.Open(mPath, mSources.size(), mSampleRate, mFormat, frames, error);
  return mStarted;
}

bool WavRenderSink::Block(const HostProcessing& processing, int32 frames, std::string& error)
{
  for (std::size_t i = 0; i < mSources.size(); ++i)
  {
    std::vector<double>& samples = mBlock[i];
    // Resizing keeps the vector's capacity from block to block. The pointer is taken again every
    // block because a larger block can reallocate the vector.
    samples.resize(static_cast<std::size_t>(frames));
    for (int32 f = 0; f < frames; ++f)
      samples[static_cast<std::size_t>(f)] = processing.OutputSample(mSources[i].mBus, mSources[i].mChannel, f);
    mPointers[i] = samples.data();
  }
  return mWriter.Append(mPointers, frames, error);
}

bool WavRenderSink::Finish(std::string& error) { return mWriter.Finish(error); }

} // namespace krb::host
