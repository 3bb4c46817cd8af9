// Offline rendering through the library and krbhost as a program: info listing, WAV output,
// state files, bus choices and error exits.

#include "HostCli.h"
#include "HostRender.h"
#include "HostTestSupport.h"
#include "TempFolder.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace Steinberg;

namespace krb::host
{
namespace
{

using test::ReadBytes;
using test::RunHost;

// Traced through the notes and the gain change, the expected samples fit velocity times the gain
// in force: frame 10 gives 1.0 × 0.5 = 0.5 before the change at 600, frame 700 gives 0.5 × 0.8 =
// 0.4, and frame 999 gives 1.0 × 0.8 = 0.8. With blocks of 256, the change lands at offset 88 of
// the third block. Frame 999 is the last frame of a short fourth block of 232 frames, so events on
// a block's last frame are tested too.
TEST(RenderTest, PlacesNotesAndChangesAtTheirFramesAcrossBlocks)
{
  auto plugin = test::OpenFixture();
  ASSERT_TRUE(plugin);
  RenderOptions options;
  options.mBlockSize = 256;
  options.mFrames = 1000;
  options.mNotes = {{10, 36, 1.0f, 5}, {700, 38, 0.5f, -1}, {999, 40, 1.0f, -1}};
  options.mParams = {{test::kGainId, 0.8, 600}};
  RenderResult result;
  std::string error;
  ASSERT_TRUE(Render(*plugin, options, result, error)) << error;
  ASSERT_EQ(result.mBuses.size(), 2u);
  EXPECT_EQ(result.mBuses[0].mName, "Main");
  EXPECT_EQ(result.AllChannels().size(), 4u);

  // Only the note-on frames are nonzero, even for the first note with a length of 5, so any frame
  // that is off by one lands on a zero and fails.
  const std::vector<double>& main = result.mBuses[0].mChannels[0];
  ASSERT_EQ(main.size(), 1000u);
  for (std::size_t f = 0; f < main.size(); ++f)
  {
    const double expected = f == 10 ? 0.5 : f == 700 ? 0.4 : f == 999 ? 0.8 : 0.0;
    ASSERT_NEAR(main[f], expected, 1e-6) << "frame " << f;
  }
  // The host keeps the controller in step with the changes it sent.
  EXPECT_NEAR(plugin->Controller()->getParamNormalized(test::kGainId), 0.8, 1e-12);
  // Render leaves the instance inactive when it returns, so a later render can activate it again.
  EXPECT_FALSE(plugin->IsActive());
}

TEST(RenderTest, ActivatesTheChosenOutputBuses)
{
  struct ActivationCase
  {
    EBusActivation mActivation;
    std::vector<int32> mList;
    bool mAuxActive;
  };
  // The aux bus is not active by default, so kDefault leaves it off. It is on only with kAll or a
  // list that names bus 1; a list of {0} turns on the main bus alone.
  const ActivationCase kCases[] = {{EBusActivation::kAll, {}, true},
                                   {EBusActivation::kDefault, {}, false},
                                   {EBusActivation::kList, {1}, true},
                                   {EBusActivation::kList, {0}, false}};
  // One instance serves every case, so each Render must set up the buses anew and not keep the
  // last case's choice.
  auto plugin = test::OpenFixture();
  ASSERT_TRUE(plugin);
  for (const ActivationCase& c : kCases)
  {
    RenderOptions options;
    options.mFrames = 64;
    options.mTempo = 150;
    options.mActivation = c.mActivation;
    options.mActiveBuses = c.mList;
    RenderResult result;
    std::string error;
    ASSERT_TRUE(Render(*plugin, options, result, error)) << error;
    EXPECT_EQ(result.mBuses[1].mActive, c.mAuxActive);
    // The aux bus carries tempo / 1000, so a tempo of 150 gives 0.15 on its last frame, 63. An
    // inactive bus must stay silent.
    EXPECT_NEAR(result.mBuses[1].mChannels[0][63], c.mAuxActive ? 0.15 : 0.0, 1e-6);
  }
  RenderOptions bad;
  bad.mFrames = 64;
  bad.mActivation = EBusActivation::kList;
  // Bus 7 does not exist, so Render must fail and name the bus in its error.
  bad.mActiveBuses = {7};
  RenderResult result;
  std::string error;
  EXPECT_FALSE(Render(*plugin, bad, result, error));
  EXPECT_NE(error.find("no audio output bus 7"), std::string::npos) << error;
}

TEST(HostProgramTest, InfoListsFactoryClassesBusesAndParameters)
{
  const auto run = RunHost({"info", test::FixtureBundle().string()});
  ASSERT_EQ(run.mExitCode, kExitOk) << run.mErr;
  const char* const kLines[] = {
    "  entry: " KRB_MODULE_ENTRY "\n",
    "  vendor: Krellbinder Tests\n",
    "  flags: 0x00000010 (Unicode)\n",
    "Classes: 3\n",
    "  cid: 4B52425453494E474C45000000000001\n",
    "  subcategories: Instrument|Drum\n",
    "  cardinality: many instances\n",
    "  sdk version: " kVstVersionString "\n",
    "  controller: single component\n",
    "  controller: separate class 4B52425453504C495443545200000003\n",
    "  process context requirements: 0x00000440 (Tempo, TransportState)\n",
    "  audio output 1: \"Aux\", 2 channels, aux, flags 0x0 (none), arrangement 0x03\n",
    "  event input 0: \"MIDI In\", 16 channels, main, flags 0x1 (default active)\n",
    ("  param 4: id 100, title \"Bypass\", short \"Byp\", units \"\", steps 1, default 0, unit 0, flags "
     "0x00010001 (automate, bypass)\n"),
    "  cc 7 -> param 1\n",
    "State: 32 bytes\n",
  };
  // Each line is looked for anywhere in the output, so order and the lines between them are not
  // checked.
  for (const char* line : kLines)
    EXPECT_NE(run.mOut.find(line), std::string::npos) << "missing: " << line;
  EXPECT_TRUE(run.mErr.empty()) << run.mErr;

  // With --class the listing has only the chosen class, so the first class's heading must be
  // absent.
  const auto one = RunHost({"info", test::FixtureBundle().string(), "--class", test::kSplitClass});
  ASSERT_EQ(one.mExitCode, kExitOk) << one.mErr;
  EXPECT_EQ(one.mOut.find("Instance of class 0"), std::string::npos);
  EXPECT_NE(one.mOut.find("Instance of class 1 \"Krb Test Split\""), std::string::npos);
}

TEST(HostProgramTest, RendersAllBusesOrOneToWav)
{
  krbtest::TempFolder dir;
  struct WavCase
  {
    std::vector<std::string> mExtra;
    std::uint16_t mChannels;
    std::uint16_t mBits;
    double mTolerance;
  };
  // A 16-bit sample is off by at most one step of 1/32767, hence that case's looser tolerance.
  // --buses 0 keeps only the main bus's two channels.
  const WavCase kCases[] = {
    {{}, 4, 32, 1e-7},
    {{"--buses", "0", "--format", "pcm16"}, 2, 16, 1.0 / 32767},
    {{"--sample-size", "64", "--block", "100"}, 4, 32, 1e-7},
  };
  for (const WavCase& c : kCases)
  {
    const auto wavPath = (dir / "out.wav").string();
    std::vector<std::string> args = {"render",   test::FixtureBundle().string(),
                                     "--out",    wavPath,
                                     "--frames", "2000",
                                     "--rate",   "48000",
                                     "--tempo",  "100",
                                     "--note",   "1500:36:127",
                                     "--note",   "20:37:64:10",
                                     "--param",  "Gain=1"};
    args.insert(args.end(), c.mExtra.begin(), c.mExtra.end());
    const auto run = RunHost(args);
    ASSERT_EQ(run.mExitCode, kExitOk) << run.mErr;
    EXPECT_NE(run.mOut.find("wrote 2000 frames of " + std::to_string(c.mChannels) + " channels"), std::string::npos)
      << run.mOut;

    test::WavData wav;
    ASSERT_TRUE(test::ReadWav(wavPath, wav));
    EXPECT_EQ(wav.mChannels, c.mChannels);
    EXPECT_EQ(wav.mBits, c.mBits);
    EXPECT_EQ(wav.mSampleRate, 48000u);
    ASSERT_EQ(wav.mSamples[0].size(), 2000u);
    // "1500:36:127" gives velocity 127/127 = 1.0 on the first channel with Gain=1. "20:37:64:10"
    // gives 64/127 on the second channel at frame 20, and frame 21 stays zero despite the length.
    EXPECT_NEAR(wav.mSamples[0][1500], 1.0, c.mTolerance);
    EXPECT_NEAR(wav.mSamples[1][20], 64.0 / 127.0, c.mTolerance);
    EXPECT_EQ(wav.mSamples[0][21], 0.0);
    // Bus 1 is written only when all buses are: channel 2 holds 100 / 1000 = 0.1 and channel 3
    // holds the transport state.
    if (c.mChannels == 4)
    {
      // Bus 1 ("Aux"): tempo / 1000 and the transport, on every frame.
      EXPECT_NEAR(wav.mSamples[2][0], 0.1, 1e-6);
      EXPECT_EQ(wav.mSamples[3][1999], 1.0);
    }
  }
}

// The program writes its file block by block as it renders; the library can also keep the whole
// render in memory and write it at once. Both give the same bytes.
TEST(HostProgramTest, StreamedFileIsTheInMemoryRendersByteForByte)
{
  struct StreamCase
  {
    EWavFormat mFormat;
    int mBus; // -1: all
    int32 mSampleSize;
    int32 mBlock;
  };
  // With 2000 frames, blocks of 512 make 3 full ones and a last of 464, and blocks of 256 make 7
  // and a last of 208. Blocks of 100 divide the frames exactly. 64-bit processing is checked
  // against the same float output.
  const StreamCase kCases[] = {
    {EWavFormat::kFloat32, -1, Vst::kSample32, 512}, {EWavFormat::kFloat32, 1, Vst::kSample32, 512},
    {EWavFormat::kPcm16, -1, Vst::kSample32, 256},   {EWavFormat::kPcm16, 0, Vst::kSample32, 512},
    {EWavFormat::kFloat32, -1, Vst::kSample64, 100},
  };
  krbtest::TempFolder dir;
  for (const StreamCase& c : kCases)
  {
    const bool isFloat = c.mFormat == EWavFormat::kFloat32;
    SCOPED_TRACE(testing::Message() << (isFloat ? "float" : "pcm16") << ", bus " << c.mBus << ", block " << c.mBlock);
    // 2000 frames: blocks of the size given and a shorter last one.
    const auto streamed = (dir / "streamed.wav").string();
    const auto run = RunHost({"render",        test::FixtureBundle().string(),
                              "--out",         streamed,
                              "--frames",      "2000",
                              "--rate",        "48000",
                              "--tempo",       "100",
                              "--note",        "1500:36:127",
                              "--note",        "20:37:64:10",
                              "--param",       "Gain=0.7@900",
                              "--block",       std::to_string(c.mBlock),
                              "--sample-size", c.mSampleSize == Vst::kSample64 ? "64" : "32",
                              "--format",      isFloat ? "float" : "pcm16",
                              "--buses",       c.mBus < 0 ? "all" : std::to_string(c.mBus)});
    ASSERT_EQ(run.mExitCode, kExitOk) << run.mErr;

    // A fresh instance, as the program's: the last render's gain change would stay.
    auto plugin = test::OpenFixture();
    ASSERT_TRUE(plugin);
    RenderOptions options;
    options.mSampleRate = 48000;
    options.mBlockSize = c.mBlock;
    options.mSampleSize = c.mSampleSize;
    options.mFrames = 2000;
    options.mTempo = 100;
    // The velocity is converted to float as the program does with "64", so the two renders get the
    // same bits.
    options.mNotes = {{1500, 36, 1.0f, -1}, {20, 37, static_cast<float>(64 / 127.0), 10}};
    options.mParams = {{test::kGainId, 0.7, 900}};
    RenderResult result;
    std::string error;
    ASSERT_TRUE(Render(*plugin, options, result, error)) << error;
    std::vector<const std::vector<double>*> channels = result.AllChannels();
    // For one bus, only that bus's channels go to the file, in the bus's own order.
    if (c.mBus >= 0)
    {
      channels.clear();
      for (const auto& channel : result.mBuses[static_cast<std::size_t>(c.mBus)].mChannels)
        channels.push_back(&channel);
    }
    const auto inMemory = dir / "in-memory.wav";
    ASSERT_TRUE(WriteWav(inMemory, channels, result.mFrames, 48000, c.mFormat, error)) << error;

    const std::string expected = ReadBytes(inMemory);
    // The file must hold more than the bare samples: with all buses as float that is 2000 × 4 × 4
    // = 32000 bytes, and the header adds to it.
    EXPECT_GT(expected.size(), 2000u * channels.size() * (isFloat ? 4 : 2));
    // The whole files are compared, header included, so a streamed header whose sizes were patched
    // differently would fail.
    EXPECT_TRUE(ReadBytes(streamed) == expected);
  }
}

// A file that would pass the WAV format's 4 GiB is refused before the render starts (which would
// take hours), as a wrong command line, and no file is made.
TEST(HostProgramTest, RefusesAFileOverTheWavLimitBeforeRendering)
{
  struct LimitCase
  {
    std::vector<std::string> mExtra;
    const char* mMessage;
  };
  // 4294967296 frames × 4 channels × 4 bytes = 64 GiB, and × 2 channels × 2 bytes = 16 GiB. An
  // hour at 768000 Hz is 2764800000 frames, which also passes 4 GiB.
  const LimitCase kCases[] = {
    {{"--frames", "4294967296"}, "4294967296 frames of 4 channels of 32-bit float samples take 64.0 GiB"},
    {{"--frames", "4294967296", "--buses", "0", "--format", "pcm16"}, "of 2 channels of 16-bit samples take 16.0 GiB"},
    {{"--seconds", "3600", "--rate", "768000"}, "over the format's limit of 4 GiB"},
  };
  krbtest::TempFolder dir;
  for (const LimitCase& c : kCases)
  {
    SCOPED_TRACE(c.mMessage);
    std::vector<std::string> args = {"render", test::FixtureBundle().string(), "--out", (dir / "long.wav").string()};
    args.insert(args.end(), c.mExtra.begin(), c.mExtra.end());
    const auto run = RunHost(args);
    EXPECT_EQ(run.mExitCode, kExitUsage);
    EXPECT_NE(run.mErr.find(c.mMessage), std::string::npos) << run.mErr;
    // The check is made after each case in the same folder, so a file left by an earlier case also
    // fails a later one.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  }
}

TEST(HostProgramTest, StateFilesRoundTrip)
{
  krbtest::TempFolder dir;
  const auto state = (dir / "state.bin").string();
  const auto wavPath = (dir / "out.wav").string();
  // With zero frames no block is processed, so the saved gain stays at its default even though a
  // change was asked for.
  const auto save =
    RunHost({"render", test::FixtureBundle().string(), "--seconds", "0", "--param", "1=0.3", "--state-out", state});
  ASSERT_EQ(save.mExitCode, kExitOk) << save.mErr;
  std::ifstream file(state, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, test::FixtureState(0.5, 0.0, 0.0)) << "no frames: the change never reached the processor";

  // The second run overwrites the same state file, now with 10 frames so that the gain of 0.3 and
  // the Mode change at frame 5 are both processed.
  const auto change = RunHost({"render", test::FixtureBundle().string(), "--frames", "10", "--param", "1=0.3",
                               "--param", "Mode=1@5", "--state-out", state});
  ASSERT_EQ(change.mExitCode, kExitOk) << change.mErr;
  // Loading the state and playing a full-velocity note at frame 0 gives 1.0 × 0.3 on the main
  // bus's first sample, so the gain must have come back from the file.
  const auto load = RunHost({"render", test::FixtureBundle().string(), "--frames", "10", "--state-in", state, "--note",
                             "0:36:127", "--out", wavPath, "--buses", "0"});
  ASSERT_EQ(load.mExitCode, kExitOk) << load.mErr;
  test::WavData wav;
  ASSERT_TRUE(test::ReadWav(wavPath, wav));
  EXPECT_NEAR(wav.mSamples[0][0], 0.3, 1e-6) << "the gain came back from the state file";
}

TEST(HostProgramTest, FailsWithAClearMessageAndExitCode)
{
  krbtest::TempFolder dir;
  const auto corrupt = (dir / "corrupt.bin").string();
  std::ofstream(corrupt) << "garbage";
  const std::string bundle = test::FixtureBundle().string();
  struct ErrorCase
  {
    std::vector<std::string> mArgs;
    int mExit;
    const char* mMessage;
  };
  // Command-line mistakes give kExitUsage. Failures of the bundle, state or output give
  // kExitFailure, even when the request itself is well formed.
  const ErrorCase kCases[] = {
    {{}, kExitUsage, "no command given"},
    {{"play"}, kExitUsage, "unknown command"},
    {{"info"}, kExitUsage, "needs a BUNDLE"},
    {{"info", (dir / "None.vst3").string()}, kExitFailure, "no module binary"},
    {{"info", test::NoFactoryBundle().string()}, kExitFailure, "does not export GetPluginFactory"},
    {{"info", bundle, "--class", "7"}, kExitFailure, "no class with index 7"},
    {{"render", bundle, "--bogus", "1"}, kExitUsage, "unknown option --bogus"},
    {{"render", bundle, "--note", "1:200:100"}, kExitUsage, "--note NOTE needs a whole number from 0 to 127"},
    {{"render", bundle, "--param", "Gain=2"}, kExitUsage, "--param VALUE needs a number"},
    {{"render", bundle, "--param", "Volume=0.5"}, kExitFailure, "no parameter \"Volume\""},
    {{"render", bundle, "--sample-size", "16"}, kExitUsage, "--sample-size needs 32 or 64"},
    {{"render", bundle, "--seconds", "1", "--frames", "5"}, kExitUsage, "not both"},
    {{"render", bundle, "--state-in", corrupt}, kExitFailure, "rejected the state"},
    {{"render", bundle, "--state-in", (dir / "none.bin").string()}, kExitFailure, "cannot open"},
    {{"render", bundle, "--frames", "8", "--out", (dir / "x.wav").string(), "--buses", "5"},
     kExitFailure,
     "no audio output bus 5"},
    {{"render", bundle, "--frames", "8", "--out", (dir / "no" / "x.wav").string()}, kExitFailure, "cannot create"},
    {{"render", bundle, "--class", test::kSplitControllerClass}, kExitFailure, "as IComponent failed"},
  };
  for (const ErrorCase& c : kCases)
  {
    std::ostringstream out;
    std::ostringstream err;
    // RunCli runs in the test's own process with string streams for output, so these cases need no
    // program started.
    const int code = RunCli(c.mArgs, out, err);
    SCOPED_TRACE(c.mMessage);
    EXPECT_EQ(code, c.mExit);
    EXPECT_NE(err.str().find(c.mMessage), std::string::npos) << err.str();
  }
  // The same through the program.
  const auto run = RunHost({"render", bundle, "--state-in", corrupt});
  EXPECT_EQ(run.mExitCode, kExitFailure);
  EXPECT_NE(run.mErr.find("rejected the state"), std::string::npos) << run.mErr;
}

TEST(HostProgramTest, HelpDescribesTheCommands)
{
  const auto run = RunHost({"--help"});
  ASSERT_EQ(run.mExitCode, kExitOk);
  const auto inCommand = RunHost({"render", "--help"});
  EXPECT_EQ(inCommand.mExitCode, kExitOk);
  // "render --help" must print exactly the general help text, not help for one command.
  EXPECT_EQ(inCommand.mOut, run.mOut);
  for (const char* text : {"krbhost info BUNDLE", "krbhost render BUNDLE", "--note FRAME:NOTE:VEL[:LEN]",
                           "--state-in FILE", "--buses all|N", "--sample-size 32|64", "Exit status"})
    EXPECT_NE(run.mOut.find(text), std::string::npos) << text;
}

} // namespace
} // namespace krb::host
