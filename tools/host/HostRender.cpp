/*
 * Renders a plug-in offline. Render checks the settings, sets which output buses are active, sets
 * up processing and transport, and tells the sink the bus layout before activating the plug-in. It
 * then processes block by block, scheduling each parameter change and note that falls in the
 * block, and hands every block's output to the sink. ResultSink is the sink that keeps the whole
 * render in a RenderResult. Whatever the outcome of the loop, processing and activation are
 * switched off before returning.
 */
#include "HostRender.h"

#include <algorithm>

using namespace Steinberg;

namespace krb::host
{

// Pointers into mBuses, bus by bus and channel by channel, so they stay valid only while mBuses is
// left unchanged.
std::vector<const std::vector<double>*> RenderResult::AllChannels() const
{
  std::vector<const std::vector<double>*> channels;
  for (const RenderedBus& bus : mBuses)
    for (const auto& channel : bus.mChannels)
      channels.push_back(&channel);
  return channels;
}

namespace
{

bool ActivateForRender(HostPlugin& plugin, const RenderOptions& options, std::string& error)
{
  // kList starts from every bus active, just as kAll does, and then narrows that down below.
  EBusSelection selection =
    options.mActivation == EBusActivation::kDefault ? EBusSelection::kDefault : EBusSelection::kAll;
  plugin.ActivateBuses(selection);
  if (options.mActivation == EBusActivation::kList)
  {
    const int32 count = plugin.BusCount(Vst::kAudio, Vst::kOutput);
    // Every index is checked before any single bus is switched, so a bad index in the list
    // switches none.
    for (int32 bus : options.mActiveBuses)
    {
      if (bus < 0 || bus >= count)
      {
        error = "no audio output bus " + std::to_string(bus) + " (the plug-in has " + std::to_string(count) + ")";
        return false;
      }
    }
    // Any output bus that is not listed is switched off.
    for (int32 bus = 0; bus < count; ++bus)
    {
      const bool state =
        std::find(options.mActiveBuses.begin(), options.mActiveBuses.end(), bus) != options.mActiveBuses.end();
      plugin.ActivateBus(Vst::kAudio, Vst::kOutput, bus, state);
    }
  }
  return true;
}

std::string ResultText(tresult result) { return " (result " + std::to_string(result) + ")"; }

// Keeps every channel of every bus for the whole render.
class ResultSink final : public IRenderSink
{
public:
  explicit ResultSink(RenderResult& result)
    : mResult(result)
  {
  }

  // Zeroed buffers for the whole render are made up front, one set per bus, inactive buses
  // included, so Block only writes into them.
  bool Begin(const std::vector<OutputBusInfo>& buses, std::int64_t frames, std::string&) override
  {
    mResult.mFrames = frames;
    for (const OutputBusInfo& bus : buses)
    {
      RenderedBus rendered;
      rendered.mName = bus.mName;
      rendered.mActive = bus.mActive;
      rendered.mChannels.assign(static_cast<std::size_t>(bus.mChannels),
                                std::vector<double>(static_cast<std::size_t>(frames), 0.0));
      mResult.mBuses.push_back(std::move(rendered));
    }
    return true;
  }

  // Blocks must arrive in order and add up to the frame count given to Begin, since mPosition is
  // the only write offset.
  bool Block(const HostProcessing& processing, int32 frames, std::string&) override
  {
    for (std::size_t bus = 0; bus < mResult.mBuses.size(); ++bus)
    {
      auto& channels = mResult.mBuses[bus].mChannels;
      for (std::size_t c = 0; c < channels.size(); ++c)
        for (int32 f = 0; f < frames; ++f)
          channels[c][static_cast<std::size_t>(mPosition + f)] =
            processing.OutputSample(static_cast<int32>(bus), static_cast<int32>(c), f);
    }
    mPosition += frames;
    return true;
  }

private:
  RenderResult& mResult;
  std::int64_t mPosition = 0;
};

} // namespace

bool Render(HostPlugin& plugin, const RenderOptions& options, RenderResult& result, std::string& error)
{
  result = RenderResult{};
  ResultSink sink(result);
  return Render(plugin, options, sink, error);
}

bool Render(HostPlugin& plugin, const RenderOptions& options, IRenderSink& sink, std::string& error)
{
  // Zero frames is allowed: Begin gets 0 and the plug-in is activated and then deactivated without
  // processing anything.
  if (options.mBlockSize <= 0 || options.mSampleRate <= 0 || options.mFrames < 0)
  {
    error = "invalid render settings: block size and sample rate must be positive";
    return false;
  }
  if (plugin.Processor()->canProcessSampleSize(options.mSampleSize) != kResultOk)
  {
    error = std::string("the plug-in cannot process ") + (options.mSampleSize == Vst::kSample64 ? "64" : "32") +
            "-bit samples";
    return false;
  }
  if (!ActivateForRender(plugin, options, error))
    return false;

  HostProcessing processing(plugin);
  tresult status = processing.Setup(options.mSampleRate, options.mBlockSize, options.mSampleSize, options.mProcessMode);
  if (status != kResultOk)
  {
    error = "setupProcessing failed" + ResultText(status);
    return false;
  }
  processing.SetTempo(options.mTempo);
  processing.SetTimeSignature(options.mTimeSigNumerator, options.mTimeSigDenominator);
  processing.SetPlaying(options.mPlaying);

  std::vector<OutputBusInfo> buses;
  for (const BusDesc& bus : plugin.Buses(Vst::kAudio, Vst::kOutput))
    buses.push_back(
      {bus.mName, plugin.IsBusActive(Vst::kAudio, Vst::kOutput, bus.mIndex), processing.OutputChannels(bus.mIndex)});
  if (!sink.Begin(buses, options.mFrames, error))
    return false;

  // Activation comes after the sink's Begin, so a sink that refuses the render leaves the plug-in
  // inactive.
  status = plugin.SetActive(true);
  if (status != kResultOk)
  {
    error = "setActive(true) failed" + ResultText(status);
    return false;
  }
  status = plugin.SetProcessing(true);
  // kNotImplemented counts as success; any other failure undoes the activation.
  if (status != kResultOk && status != kNotImplemented)
  {
    error = "setProcessing(true) failed" + ResultText(status);
    plugin.SetActive(false);
    return false;
  }

  // Parameter changes also go to the controller, as a host keeps its view of the values.
  Vst::IEditController* controller = plugin.Controller();
  // Parameter frames are clamped into the render: with 1000 frames, a change at 5000 lands at 999
  // and one at -3 lands at 0.
  const std::int64_t lastFrame = options.mFrames > 0 ? options.mFrames - 1 : 0;
  bool ok = true;
  for (std::int64_t position = 0; position < options.mFrames && ok; position += options.mBlockSize)
  {
    // The last block may be shorter: 1000 frames in blocks of 256 ends with 232 frames at position
    // 768.
    const auto frames = static_cast<int32>(std::min<std::int64_t>(options.mBlockSize, options.mFrames - position));
    const std::int64_t end = position + frames;
    for (const ParamSpec& param : options.mParams)
    {
      const std::int64_t frame = std::clamp<std::int64_t>(param.mFrame, 0, lastFrame);
      if (frame >= position && frame < end)
      {
        processing.InputChanges().AddChange(param.mId, static_cast<int32>(frame - position), param.mValue);
        if (controller != nullptr)
          controller->setParamNormalized(param.mId, param.mValue);
      }
    }
    // Note-offs first, so a note-off and a new note-on at one frame retrigger.
    for (const NoteSpec& note : options.mNotes)
    {
      // A negative length holds the note until the last frame (999 of 1000), or one frame past its
      // start if that is later; a length of 0 counts as 1, so a note at 100 ends at 101.
      const std::int64_t off =
        note.mLength < 0 ? std::max(lastFrame, note.mFrame + 1) : note.mFrame + std::max<std::int64_t>(note.mLength, 1);
      if (off >= position && off < end)
        processing.InputEvents().AddNoteOff(static_cast<int32>(off - position), note.mPitch, 0.0f, note.mChannel);
    }
    for (const NoteSpec& note : options.mNotes)
    {
      if (note.mFrame >= position && note.mFrame < end)
        processing.InputEvents().AddNoteOn(static_cast<int32>(note.mFrame - position), note.mPitch, note.mVelocity,
                                           note.mChannel, -1, note.mLength < 0 ? 0 : static_cast<int32>(note.mLength));
    }
    // The offs were added before the ons, so this puts the whole block's events in ascending
    // offset order.
    processing.InputEvents().SortByOffset();

    status = processing.Process(frames);
    if (status != kResultOk)
    {
      error = "process failed at frame " + std::to_string(position) + ResultText(status);
      ok = false;
      break;
    }
    if (!sink.Block(processing, frames, error))
    {
      ok = false;
      break;
    }
  }

  // This runs after a failed block too, so the plug-in never stays active.
  plugin.SetProcessing(false);
  plugin.SetActive(false);
  return ok;
}

} // namespace krb::host
