/*
 * Implements the krbhost command line: RunCli picks help, version, info or render from the first
 * argument, and turns every CliError thrown by Usage or Fail, or any std::exception, into a
 * message on err and an exit status. info loads a module, prints its factory and class list, then
 * creates and initializes an instance of each audio module class, or only the selected one, to
 * print its processor, buses, parameters, MIDI mapping and state size. render parses its options
 * into a RenderCommand, opens the plug-in, resolves --param against the plug-in's parameters,
 * loads any state, and renders into a WAV sink or a discarding sink. After rendering it may save
 * the state and an editor screenshot.
 */
#include "HostCli.h"
#include "HostEditor.h"

#include "HostModule.h"
#include "HostPlugin.h"
#include "HostRender.h"
#include "HostStrings.h"
#include "WavRenderSink.h"
#include "WavWriter.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <optional>
#include <sstream>

using namespace Steinberg;

namespace krb::host
{

namespace
{

// Printed verbatim for --help and returned by CliHelpText, so the defaults, ranges and exit
// statuses it states have to be kept in step with ParseRender and RunCli by hand.
const char* const kHelp = R"(krbhost - a small VST3 host

Usage:
  krbhost info BUNDLE [--class SEL]
  krbhost render BUNDLE [--out FILE.wav] [options]
  krbhost --help | --version

BUNDLE is a .vst3 bundle folder (or the module binary itself).

info: prints the module's entry point, the factory (vendor, url, email, flags) and every class
(cid, category, name, cardinality, class flags, subcategories, vendor, version, sdk version).
For each audio module class (or only the one chosen with --class) it creates an instance and
prints its controller kind, latency, tail, sample sizes, process context requirements, buses
(name, channels, type, flags, arrangement), parameters (id, title, short title, units, step
count, normalised default, unit, flags), MIDI controller mapping and state size.

render options:
  --class SEL            class: index, 32-digit hex class id or name (default: the first
                         audio module class)
  --out FILE             WAV file to write (none: render only, e.g. for --state-out)
  --rate HZ              sample rate (default 44100)
  --block N              block size, the maximum given to setupProcessing (default 512)
  --seconds S            length in seconds (default 2)
  --frames N             length in frames (instead of --seconds)
  --tempo BPM            tempo in the process context (default 120)
  --time-sig N/D         time signature (default 4/4)
  --transport on|off     transport playing (default on)
  --param ID=VALUE[@FRAME]
                         normalised parameter change (0..1) at a frame (default 0); ID is the
                         parameter id or its exact title; repeatable
  --note FRAME:NOTE:VEL[:LEN]
                         MIDI note (0..127) at a frame with velocity 0..127; LEN in frames
                         until the note-off (default: held to the last frame); repeatable
  --state-in FILE        component state to load (setState, then setComponentState on the
                         controller) before rendering
  --state-out FILE       component state (getState) to save after rendering
  --activate all|default|LIST
                         active audio output buses: all (default), those flagged default
                         active, or a comma-separated list of bus indices
  --buses all|N          buses written to the WAV file: all output channels of every bus,
                         interleaved in bus order (default), or bus N only
  --sample-size 32|64    process with 32-bit (default) or 64-bit samples
  --format float|pcm16   WAV samples: 32-bit float (default) or 16-bit PCM
  --realtime             process mode realtime (default offline)
  --screenshot FILE      after rendering, open the plug-in's editor in a window of the host's
                         own (X11 with the host's run loop on Linux; needs a display), let it
                         draw its first frames and save the window as a PNG file

The WAV file is written as the render goes, under a temporary name beside FILE until it is complete;
a render that fails part-way or is interrupted leaves no file at FILE (nor changes one already there).
A FILE that is a pipe, a device or a terminal (e.g. /dev/stdout) is written in place; a symbolic
link's target is written; a read-only FILE is refused.

Exit status: 0 on success, 1 when loading, a plug-in call or a file fails, 2 on a wrong command
line or a WAV file that would pass the format's 4 GiB; the reason goes to standard error.
)";

// Thrown rather than returned, so a parser deep in the call chain can end the command at once;
// RunCli catches it and returns mCode as the exit status.
struct CliError
{
  int mCode;
  std::string mMessage;
};

// Usage marks a mistake on the command line (kExitUsage, and RunCli adds the help hint); Fail
// marks a load, plug-in or file failure (kExitFailure, no hint).
[[noreturn]] void Usage(const std::string& message) { throw CliError{kExitUsage, message}; }

[[noreturn]] void Fail(const std::string& message) { throw CliError{kExitFailure, message}; }

// The whole text must be a base-10 number: "12" gives 12, while "12x" and "" give nullopt. A value
// outside long long sets errno, so it is rejected rather than clamped; strtoll still takes a
// leading sign or whitespace, so "+5" gives 5.
std::optional<long long> ToInteger(const std::string& text)
{
  if (text.empty())
    return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != 0)
    return std::nullopt;
  return value;
}

// Same rule as ToInteger, and non-finite results are also rejected, so "inf", "nan" and "1e999"
// all give nullopt.
std::optional<double> ToNumber(const std::string& text)
{
  if (text.empty())
    return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (errno != 0 || end == nullptr || *end != 0 || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Both bounds are inclusive, for example IntegerOption("--block", "0", 1, 65536) throws the usage
// error "--block needs a whole number from 1 to 65536, not "0"".
long long IntegerOption(const std::string& name, const std::string& text, long long min, long long max)
{
  const auto value = ToInteger(text);
  if (!value || *value < min || *value > max)
    Usage(name + " needs a whole number from " + std::to_string(min) + " to " + std::to_string(max) + ", not \"" +
          text + "\"");
  return *value;
}

double NumberOption(const std::string& name, const std::string& text, double min, double max)
{
  const auto value = ToNumber(text);
  if (!value || *value < min || *value > max)
  {
    std::ostringstream range;
    range << min << " to " << max;
    Usage(name + " needs a number from " + range.str() + ", not \"" + text + "\"");
  }
  return *value;
}

// getline drops an empty last field, so it is added back: "1,2," gives {"1","2",""} and "a::b"
// gives {"a","","b"}, while "" gives no parts at all. The callers then reject the empty part
// through IntegerOption or through a count check.
std::vector<std::string> Split(const std::string& text, char separator)
{
  std::vector<std::string> parts;
  std::string part;
  std::istringstream stream(text);
  while (std::getline(stream, part, separator))
    parts.push_back(part);
  if (!text.empty() && text.back() == separator)
    parts.emplace_back();
  return parts;
}

// setw only pads, it does not cut: Hex(255, 2) gives "0xFF", but Hex(0x1234, 2) gives "0x1234".
std::string Hex(std::uint64_t value, int digits = 8)
{
  std::ostringstream text;
  text << "0x" << std::uppercase << std::hex << std::setw(digits) << std::setfill('0') << value;
  return text.str();
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Reads the whole file into memory; failing to open it and a stream error while reading both end
// the command through Fail.
std::vector<std::uint8_t> ReadFile(const std::string& name)
{
  std::ifstream file(PathFromUtf8(name), std::ios::binary);
  if (!file)
    Fail("cannot open " + name);
  std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad())
    Fail("cannot read " + name);
  return data;
}

// trunc replaces any earlier contents; the flush comes before the check so that a buffered write
// error is also caught.
void WriteFile(const std::string& name, const std::vector<std::uint8_t>& data)
{
  std::ofstream file(PathFromUtf8(name), std::ios::binary | std::ios::trunc);
  if (!file)
    Fail("cannot create " + name);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  file.flush();
  if (!file)
    Fail("cannot write " + name);
}

// ----- info -----

std::string ContextRequirementsText(uint32 flags)
{
  // Entry n names bit n, so flags 0xC0 (bits 6 and 7) print as "Tempo, TimeSignature". Bits from
  // 11 up are not printed, and no known bit prints "none".
  static const char* const kNames[] = {"SystemTime",
                                       "ContinousTimeSamples",
                                       "ProjectTimeMusic",
                                       "BarPositionMusic",
                                       "CycleMusic",
                                       "SamplesToNextClock",
                                       "Tempo",
                                       "TimeSignature",
                                       "Chord",
                                       "FrameRate",
                                       "TransportState"};
  std::string text;
  for (std::size_t bit = 0; bit < std::size(kNames); ++bit)
  {
    if (flags & (1u << bit))
    {
      if (!text.empty())
        text += ", ";
      text += kNames[bit];
    }
  }
  return text.empty() ? "none" : text;
}

std::string ArrangementText(const BusDesc& bus) { return bus.mHasArrangement ? Hex(bus.mArrangement, 2) : "unknown"; }

void PrintBuses(HostPlugin& plugin, std::ostream& out)
{
  out << "Buses\n";
  // The order of kKinds is the order of the printed groups; a kind with no buses still gets one
  // "none" line.
  const struct
  {
    Vst::MediaType mType;
    Vst::BusDirection mDir;
    const char* mName;
  } kKinds[] = {{Vst::kAudio, Vst::kInput, "audio input"},
                {Vst::kAudio, Vst::kOutput, "audio output"},
                {Vst::kEvent, Vst::kInput, "event input"},
                {Vst::kEvent, Vst::kOutput, "event output"}};
  for (const auto& kind : kKinds)
  {
    const std::vector<BusDesc> buses = plugin.Buses(kind.mType, kind.mDir);
    if (buses.empty())
      out << "  " << kind.mName << ": none\n";
    for (const BusDesc& bus : buses)
    {
      out << "  " << kind.mName << " " << bus.mIndex << ": " << Quoted(bus.mName) << ", " << bus.mChannelCount
          << " channels, " << (bus.mBusType == Vst::kMain ? "main" : "aux") << ", flags " << Hex(bus.mFlags, 1) << " ("
          << BusFlagsText(bus.mFlags) << ")";
      // Only audio buses carry a speaker arrangement, so event buses print none.
      if (kind.mType == Vst::kAudio)
        out << ", arrangement " << ArrangementText(bus);
      out << "\n";
    }
  }
}

void PrintParameters(HostPlugin& plugin, std::ostream& out)
{
  const std::vector<ParamDesc> params = plugin.Parameters();
  out << "Parameters: " << params.size() << "\n";
  for (const ParamDesc& p : params)
  {
    std::ostringstream value;
    // Six significant digits: 0.5 prints as "0.5" and 0.123456789 as "0.123457".
    value << std::setprecision(6) << p.mDefaultNormalized;
    out << "  param " << p.mIndex << ": id " << p.mId << ", title " << Quoted(p.mTitle) << ", short "
        << Quoted(p.mShortTitle) << ", units " << Quoted(p.mUnits) << ", steps " << p.mStepCount << ", default "
        << value.str() << ", unit " << p.mUnitId << ", flags " << Hex(static_cast<uint32>(p.mFlags)) << " ("
        << ParamFlagsText(p.mFlags) << ")\n";
  }
}

void PrintMidiMapping(HostPlugin& plugin, std::ostream& out)
{
  // Empty when the controller does not implement IMidiMapping, which is reported rather than
  // treated as an error.
  auto mapping = plugin.QueryController<Vst::IMidiMapping>();
  if (!mapping)
  {
    out << "MIDI mapping: not implemented\n";
    return;
  }
  const int32 eventBuses = plugin.BusCount(Vst::kEvent, Vst::kInput);
  out << "MIDI mapping (bus 0, channel 0):";
  if (eventBuses == 0)
  {
    out << " no event input\n";
    return;
  }
  std::ostringstream lines;
  int count = 0;
  // Only event bus 0 and MIDI channel 0 are asked, for every controller number. The lines are
  // gathered first so that the header can end in "none" when no assignment was found.
  for (int32 cc = 0; cc < Vst::kCountCtrlNumber; ++cc)
  {
    Vst::ParamID id = 0;
    if (mapping->getMidiControllerAssignment(0, 0, static_cast<Vst::CtrlNumber>(cc), id) == kResultOk)
    {
      lines << "  cc " << cc << " -> param " << id << "\n";
      ++count;
    }
  }
  out << (count == 0 ? " none\n" : "\n") << lines.str();
}

void PrintInstance(HostPlugin& plugin, std::ostream& out)
{
  out << "Instance of class " << plugin.Class().mIndex << " " << Quoted(plugin.Class().mName) << "\n";
  out << "  controller: ";
  // Three cases: no controller at all, one object serving as both component and controller, or a
  // separate controller class whose id is printed.
  if (plugin.Controller() == nullptr)
    out << "none\n";
  else if (plugin.IsSingleComponent())
    out << "single component\n";
  else
  {
    alignas(8) TUID cid = {};
    plugin.Component()->getControllerClassId(cid);
    out << "separate class " << CidToHex(cid) << "\n";
  }
  out << "  latency: " << plugin.Processor()->getLatencySamples() << " samples\n";
  const uint32 tail = plugin.Processor()->getTailSamples();
  // kInfiniteTail is printed as a word, because as a sample count it would be misleading.
  out << "  tail: " << (tail == Vst::kInfiniteTail ? std::string("infinite") : std::to_string(tail) + " samples")
      << "\n";
  out << "  sample sizes:";
  if (plugin.Processor()->canProcessSampleSize(Vst::kSample32) == kResultOk)
    out << " 32";
  if (plugin.Processor()->canProcessSampleSize(Vst::kSample64) == kResultOk)
    out << " 64";
  out << "\n";
  auto requirements = plugin.QueryComponent<Vst::IProcessContextRequirements>();
  out << "  process context requirements: ";
  if (requirements)
  {
    const uint32 flags = requirements->getProcessContextRequirements();
    out << Hex(flags) << " (" << ContextRequirementsText(flags) << ")\n";
  }
  else
    out << "not implemented\n";
  PrintBuses(plugin, out);
  PrintParameters(plugin, out);
  PrintMidiMapping(plugin, out);
  std::vector<std::uint8_t> state;
  // A failing getState is printed with its result instead of ending the command, so the rest of
  // the info output stands.
  const tresult stateResult = plugin.GetState(state);
  out << "State: ";
  if (stateResult == kResultOk)
    out << state.size() << " bytes\n";
  else
    out << "getState failed (result " << stateResult << ")\n";
}

int RunInfo(const std::vector<std::string>& args, std::ostream& out)
{
  std::string bundle;
  std::optional<std::string> classSelector;
  // args[0] is the command itself. A "--class" with no following value fails the first test and is
  // reported as an unknown or incomplete option.
  for (std::size_t i = 1; i < args.size(); ++i)
  {
    if (args[i] == "--class" && i + 1 < args.size())
      classSelector = args[++i];
    else if (args[i].rfind("--", 0) == 0)
      Usage("unknown or incomplete option " + args[i] + " for info");
    else if (bundle.empty())
      bundle = args[i];
    else
      Usage("info takes one bundle, got another: " + args[i]);
  }
  if (bundle.empty())
    Usage("info needs a BUNDLE");

  std::string error;
  std::shared_ptr<HostModule> module = HostModule::Load(PathFromUtf8(bundle), error);
  if (!module)
    Fail(error);
  const ClassInfo* chosen = nullptr;
  if (classSelector)
  {
    chosen = module->FindClass(*classSelector, error);
    if (chosen == nullptr)
      Fail(error);
  }

  out << "Module\n";
  out << "  bundle: " << PathToUtf8(module->BundlePath()) << "\n";
  out << "  binary: " << PathToUtf8(module->BinaryPath()) << "\n";
  out << "  entry: " << (module->EntryName().empty() ? "none" : module->EntryName()) << "\n";
  const FactoryInfo& factory = module->Info();
  out << "Factory\n";
  out << "  vendor: " << factory.mVendor << "\n";
  out << "  url: " << factory.mUrl << "\n";
  out << "  email: " << factory.mEmail << "\n";
  out << "  flags: " << Hex(static_cast<uint32>(factory.mFlags)) << " (" << FactoryFlagsText(factory.mFlags) << ")\n";
  out << "Classes: " << module->Classes().size() << "\n";
  for (const ClassInfo& info : module->Classes())
  {
    out << "Class " << info.mIndex << "\n";
    out << "  cid: " << info.mCidHex << "\n";
    out << "  category: " << info.mCategory << "\n";
    out << "  name: " << info.mName << "\n";
    out << "  cardinality: " << CardinalityText(info.mCardinality) << "\n";
    // Class flags, subcategories, vendor and versions are printed only for info version 2 or
    // later, where the module has them.
    if (info.mInfoVersion >= 2)
    {
      out << "  class flags: " << Hex(info.mClassFlags) << "\n";
      out << "  subcategories: " << info.mSubCategories << "\n";
      out << "  vendor: " << info.mVendor << "\n";
      out << "  version: " << info.mVersion << "\n";
      out << "  sdk version: " << info.mSdkVersion << "\n";
    }
  }

  // A second pass, so all classes are listed before any instance is made. With --class only the
  // chosen entry matches, compared by address, so FindClass has to return a pointer into
  // Classes(); without it every class of category kVstAudioEffectClass matches.
  for (const ClassInfo& info : module->Classes())
  {
    if (chosen != nullptr ? &info != chosen : info.mCategory != kVstAudioEffectClass)
      continue;
    std::unique_ptr<HostPlugin> plugin = HostPlugin::Create(module, info, error);
    // The first class that cannot be created or initialized ends the command with kExitFailure;
    // what earlier classes printed stays on out.
    if (!plugin || !plugin->Initialize(error))
      Fail("class " + std::to_string(info.mIndex) + " " + Quoted(info.mName) + ": " + error);
    PrintInstance(*plugin, out);
  }
  return kExitOk;
}

// ----- render -----

struct RenderCommand
{
  std::string mBundle;
  std::string mClass;
  std::string mOut;
  std::string mStateIn;
  std::string mStateOut;
  std::string mScreenshot;
  std::optional<double> mSeconds;
  std::optional<std::int64_t> mFrames;
  std::vector<std::string> mParams;
  std::string mBuses = "all";
  EWavFormat mFormat = EWavFormat::kFloat32;
  RenderOptions mOptions;
};

// "100:60:127" gives frame 100, pitch 60, velocity 1.0 and no length (held to the end);
// "100:60:64:480" gives velocity 64/127, about 0.504, and 480 frames. The velocity may be
// fractional, because NumberOption parses it.
NoteSpec ParseNote(const std::string& text)
{
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.size() < 3 || parts.size() > 4)
    Usage("--note needs FRAME:NOTE:VEL[:LEN], not \"" + text + "\"");
  NoteSpec note;
  note.mFrame = IntegerOption("--note FRAME", parts[0], 0, std::int64_t{1} << 40);
  note.mPitch = static_cast<int16>(IntegerOption("--note NOTE", parts[1], 0, 127));
  note.mVelocity = static_cast<float>(NumberOption("--note VEL", parts[2], 0, 127) / 127.0);
  if (parts.size() == 4)
    note.mLength = IntegerOption("--note LEN", parts[3], 1, std::int64_t{1} << 40);
  return note;
}

// Split at the last '=', so "Gain=0.5@1000" gives name "Gain", value 0.5 and frame 1000, and
// "=0.5" is refused. A name that reads as a 32-bit id is tried as an id first, and its exact title
// only if no parameter has that id.
ParamSpec ParseParam(const std::string& text, const HostPlugin& plugin)
{
  const std::size_t equals = text.rfind('=');
  if (equals == std::string::npos || equals == 0)
    Usage("--param needs ID=VALUE[@FRAME], not \"" + text + "\"");
  const std::string name = text.substr(0, equals);
  std::string value = text.substr(equals + 1);
  ParamSpec param;
  const std::size_t at = value.find('@');
  if (at != std::string::npos)
  {
    param.mFrame = IntegerOption("--param FRAME", value.substr(at + 1), 0, std::int64_t{1} << 40);
    value = value.substr(0, at);
  }
  param.mValue = NumberOption("--param VALUE", value, 0.0, 1.0);
  std::optional<ParamDesc> desc;
  if (const auto id = ToInteger(name); id && *id >= 0 && *id <= 0xFFFFFFFFll)
    desc = plugin.FindParameter(static_cast<Vst::ParamID>(*id));
  if (!desc)
    desc = plugin.FindParameter(name);
  if (!desc)
    Fail("the plug-in has no parameter " + Quoted(name));
  param.mId = desc->mId;
  return param;
}

// Only --realtime takes no value; for any other option the next argument is taken as the value
// whatever it looks like. The bundle is the one argument without a leading "--".
RenderCommand ParseRender(const std::vector<std::string>& args)
{
  RenderCommand command;
  RenderOptions& options = command.mOptions;
  for (std::size_t i = 1; i < args.size(); ++i)
  {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0)
    {
      if (!command.mBundle.empty())
        Usage("render takes one bundle, got another: " + arg);
      command.mBundle = arg;
      continue;
    }
    if (arg == "--realtime")
    {
      options.mProcessMode = Vst::kRealtime;
      continue;
    }
    if (i + 1 >= args.size())
      Usage(arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--class")
      command.mClass = value;
    else if (arg == "--out")
      command.mOut = value;
    else if (arg == "--rate")
      options.mSampleRate = NumberOption(arg, value, 1000, 768000);
    else if (arg == "--block")
      options.mBlockSize = static_cast<int32>(IntegerOption(arg, value, 1, 1 << 16));
    else if (arg == "--seconds")
      command.mSeconds = NumberOption(arg, value, 0, 3600);
    else if (arg == "--frames")
      command.mFrames = IntegerOption(arg, value, 0, std::int64_t{1} << 32);
    else if (arg == "--tempo")
      options.mTempo = NumberOption(arg, value, 1, 999);
    else if (arg == "--time-sig")
    {
      const std::vector<std::string> parts = Split(value, '/');
      if (parts.size() != 2)
        Usage("--time-sig needs N/D, not \"" + value + "\"");
      options.mTimeSigNumerator = static_cast<int32>(IntegerOption(arg, parts[0], 1, 64));
      options.mTimeSigDenominator = static_cast<int32>(IntegerOption(arg, parts[1], 1, 64));
    }
    else if (arg == "--transport")
    {
      if (value != "on" && value != "off")
        Usage("--transport needs on or off, not \"" + value + "\"");
      options.mPlaying = value == "on";
    }
    else if (arg == "--param")
      command.mParams.push_back(value);
    else if (arg == "--note")
      options.mNotes.push_back(ParseNote(value));
    else if (arg == "--state-in")
      command.mStateIn = value;
    else if (arg == "--state-out")
      command.mStateOut = value;
    else if (arg == "--screenshot")
      command.mScreenshot = value;
    else if (arg == "--activate")
    {
      if (value == "all")
        options.mActivation = EBusActivation::kAll;
      else if (value == "default")
        options.mActivation = EBusActivation::kDefault;
      else
      {
        options.mActivation = EBusActivation::kList;
        options.mActiveBuses.clear();
        // "0,2" activates buses 0 and 2; "0,,2" fails because the empty part is not a number.
        for (const std::string& part : Split(value, ','))
          options.mActiveBuses.push_back(static_cast<int32>(IntegerOption(arg, part, 0, 1023)));
      }
    }
    else if (arg == "--buses")
    {
      // Checked here but kept as text; RunRender converts it again with ToInteger, which cannot
      // fail for a value that passed here.
      if (value != "all")
        IntegerOption(arg, value, 0, 1023);
      command.mBuses = value;
    }
    else if (arg == "--sample-size")
    {
      if (value == "32")
        options.mSampleSize = Vst::kSample32;
      else if (value == "64")
        options.mSampleSize = Vst::kSample64;
      else
        Usage("--sample-size needs 32 or 64, not \"" + value + "\"");
    }
    else if (arg == "--format")
    {
      if (value == "float")
        command.mFormat = EWavFormat::kFloat32;
      else if (value == "pcm16")
        command.mFormat = EWavFormat::kPcm16;
      else
        Usage("--format needs float or pcm16, not \"" + value + "\"");
    }
    else
      Usage("unknown option " + arg + " for render");
  }
  if (command.mBundle.empty())
    Usage("render needs a BUNDLE");
  if (command.mSeconds && command.mFrames)
    Usage("give --seconds or --frames, not both");
  // Worked out after the whole loop, so --rate counts wherever it appears: --seconds 1.5 at 44100
  // Hz gives llround(66150.0) = 66150 frames, and no length option gives 2 s, 88200 frames.
  if (command.mFrames)
    options.mFrames = *command.mFrames;
  else
    options.mFrames = std::llround(command.mSeconds.value_or(2.0) * options.mSampleRate);
  return command;
}

// What a render that failed after its file was begun left of it.
std::string LeftBehind(const WavRenderSink& sink, const std::string& path)
{
  // InPlace means a pipe, device or terminal that could not be replaced, so it holds a partial WAV
  // file; otherwise the temporary file was deleted.
  return sink.InPlace() ? "; " + path + " got only part of the WAV file"
                        : "; the unfinished file was removed (" + path + " was not written)";
}

// A render for the plug-in's sake alone (before --state-out or --screenshot): its output goes nowhere.
class DiscardSink final : public IRenderSink
{
public:
  bool Begin(const std::vector<OutputBusInfo>&, std::int64_t, std::string&) override { return true; }
  bool Block(const HostProcessing&, int32, std::string&) override { return true; }
};

int RunRender(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
  RenderCommand command = ParseRender(args);
  std::string error;
  // An empty mClass (no --class given) is passed on as is, leaving the default choice to
  // HostPlugin::Open.
  std::unique_ptr<HostPlugin> plugin = HostPlugin::Open(PathFromUtf8(command.mBundle), command.mClass, error);
  if (!plugin)
    Fail(error);

  // Parameters can only be resolved once the plug-in is open, since titles come from its parameter
  // list, so --param mistakes show up after loading.
  for (const std::string& text : command.mParams)
    command.mOptions.mParams.push_back(ParseParam(text, *plugin));

  // Loaded before rendering, so the render starts from this state and the --param changes apply on
  // top of it.
  if (!command.mStateIn.empty())
  {
    const tresult result = plugin->SetState(ReadFile(command.mStateIn));
    if (result != kResultOk)
      Fail("the plug-in rejected the state in " + command.mStateIn + " (result " + std::to_string(result) + ")");
  }

  if (command.mOut.empty())
  {
    DiscardSink discard;
    if (!Render(*plugin, command.mOptions, discard, error))
      Fail(error);
  }
  else
  {
    const int32 bus =
      command.mBuses == "all" ? WavRenderSink::kAllBuses : static_cast<int32>(*ToInteger(command.mBuses));
    WavRenderSink sink(PathFromUtf8(command.mOut), bus,
                       static_cast<std::uint32_t>(std::lround(command.mOptions.mSampleRate)), command.mFormat);
    if (!Render(*plugin, command.mOptions, sink, error))
    {
      // Passing the WAV size limit is a usage error (exit 2), and the advice offers only the
      // changes that would still help: one bus if all are written, 16-bit samples if floats are
      // written.
      if (sink.TooLong())
        Usage(error + "; render fewer frames" + (bus == WavRenderSink::kAllBuses ? ", one bus (--buses N)" : "") +
              (command.mFormat == EWavFormat::kFloat32 ? " or 16-bit samples (--format pcm16)" : ""));
      // Started separates failures before any file was begun, which leave nothing to report, from
      // those after.
      Fail(sink.Started() ? error + LeftBehind(sink, command.mOut) : error);
    }
    // The file is complete only after Finish; a failure here is reported with what it left behind,
    // like a failure during the render.
    if (!sink.Finish(error))
      Fail(error + LeftBehind(sink, command.mOut));
    // Written to the standard output, the WAV file is all that goes there.
    (sink.IsStandardOutput() ? err : out) << "wrote " << command.mOptions.mFrames << " frames of " << sink.Channels()
                                          << " channels to " << command.mOut << "\n";
  }

  // Saved after the render, so the state includes what the --param changes and the audio
  // processing did to it.
  if (!command.mStateOut.empty())
  {
    std::vector<std::uint8_t> state;
    const tresult result = plugin->GetState(state);
    if (result != kResultOk)
      Fail("getState failed (result " + std::to_string(result) + ")");
    WriteFile(command.mStateOut, state);
    out << "wrote " << state.size() << " bytes of state to " << command.mStateOut << "\n";
  }

  if (!command.mScreenshot.empty())
  {
    Vst::IEditController* controller = plugin->Controller();
    // A missing controller and a controller that returns no editor view lead to the same message.
    IPlugView* view = controller ? controller->createView(Vst::ViewType::kEditor) : nullptr;
    if (!view)
      Fail("the plug-in has no editor view");
    const bool saved = SaveEditorScreenshot(view, command.mScreenshot, error);
    // Released before the result is checked, because Fail throws and the view would otherwise
    // never be released.
    view->release();
    if (!saved)
      Fail(error);
    out << "wrote the editor's screenshot to " << command.mScreenshot << "\n";
  }
  return kExitOk;
}

} // namespace

const char* CliHelpText() { return kHelp; }

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
  try
  {
    if (args.empty())
      Usage("no command given");
    const std::string& command = args[0];
    // --help or -h anywhere wins over everything else, so "render x --rate bad --help" prints the
    // help and exits 0 without parsing anything.
    const bool help = std::find_if(args.begin(), args.end(),
                                   [](const std::string& arg) { return arg == "--help" || arg == "-h"; }) != args.end();
    if (help || command == "help")
    {
      out << kHelp;
      return kExitOk;
    }
    if (command == "--version")
    {
      // kVstVersionString is a string literal macro joined into this literal at compile time.
      out << "krbhost 0.0.0 (VST3 SDK interfaces " kVstVersionString ")\n";
      return kExitOk;
    }
    if (command == "info")
      return RunInfo(args, out);
    if (command == "render")
      return RunRender(args, out, err);
    Usage("unknown command " + Quoted(command));
  }
  catch (const CliError& e)
  {
    err << "krbhost: " << e.mMessage << "\n";
    if (e.mCode == kExitUsage)
      err << "Try 'krbhost --help'.\n";
    return e.mCode;
  }
  catch (const std::exception& e)
  {
    err << "krbhost: " << e.what() << "\n";
    return kExitFailure;
  }
}

} // namespace krb::host
