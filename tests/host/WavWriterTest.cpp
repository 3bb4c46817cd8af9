// WAV files: header layout for each format and channel count, sample values, clipping, the size
// limit, and files written as their frames come.

#include "HostTestSupport.h"
#include "TempFolder.h"
#include "WavWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

namespace krb::host
{
namespace
{

// The table shows how channel count and format pick the header: mono and stereo PCM16 use tag 1
// with a 16-byte fmt chunk, stereo float uses tag 3 with an 18-byte fmt and a fact chunk, and 24
// channels use tag 0xFFFE with a 40-byte fmt whose sub-format is 1 for PCM16 and 3 for float.
TEST(WavWriterTest, WritesTheHeaderForEachFormatAndChannelCount)
{
  struct HeaderCase
  {
    std::size_t mChannels;
    EWavFormat mFormat;
    std::uint16_t mTag;
    std::uint16_t mSubFormat;
    std::uint32_t mFmtSize;
    std::uint16_t mBits;
    bool mFact;
  };
  const HeaderCase kCases[] = {
    {1, EWavFormat::kPcm16, 1, 0, 16, 16, false},       {2, EWavFormat::kPcm16, 1, 0, 16, 16, false},
    {2, EWavFormat::kFloat32, 3, 0, 18, 32, true},      {24, EWavFormat::kFloat32, 0xFFFE, 3, 40, 32, true},
    {24, EWavFormat::kPcm16, 0xFFFE, 1, 40, 16, false},
  };
  krbtest::TempFolder dir;
  for (const HeaderCase& c : kCases)
  {
    SCOPED_TRACE(c.mChannels);
    constexpr std::int64_t kFrames = 5;
    // Sample (ch + 1) / 32 − 0.1·f stays inside [−1, 1] for every case, so no clipping affects the
    // comparison: channel 23, frame 0 is 0.75 and channel 0, frame 4 is −0.36875.
    std::vector<std::vector<double>> data(c.mChannels, std::vector<double>(kFrames));
    for (std::size_t ch = 0; ch < c.mChannels; ++ch)
      for (std::int64_t f = 0; f < kFrames; ++f)
        data[ch][static_cast<std::size_t>(f)] = (static_cast<double>(ch) + 1) / 32.0 - 0.1 * static_cast<double>(f);
    std::vector<const std::vector<double>*> channels;
    for (const auto& channel : data)
      channels.push_back(&channel);

    std::string error;
    // Each case writes to the same path, so each write replaces the file left by the case before.
    const auto path = dir / "test.wav";
    ASSERT_TRUE(WriteWav(path, channels, kFrames, 44100, c.mFormat, error)) << error;
    test::WavData wav;
    ASSERT_TRUE(test::ReadWav(path, wav));
    EXPECT_EQ(wav.mFormatTag, c.mTag);
    EXPECT_EQ(wav.mSubFormat, c.mSubFormat);
    EXPECT_EQ(wav.mFmtSize, c.mFmtSize);
    EXPECT_EQ(wav.mBits, c.mBits);
    EXPECT_EQ(wav.mHasFact, c.mFact);
    EXPECT_EQ(wav.mSampleRate, 44100u);
    ASSERT_EQ(wav.mChannels, c.mChannels);
    // PCM16 rounds to steps of 1/32767, so a read-back sample is off by at most half a step;
    // float32 keeps about seven significant digits.
    const double tolerance = c.mFormat == EWavFormat::kPcm16 ? 0.5 / 32767 : 1e-7;
    for (std::size_t ch = 0; ch < c.mChannels; ++ch)
      for (std::size_t f = 0; f < kFrames; ++f)
        EXPECT_NEAR(wav.mSamples[ch][f], data[ch][f], tolerance) << ch << ":" << f;
  }
}

TEST(WavWriterTest, Pcm16ClipsAndSilencesNonNumbers)
{
  const std::vector<double> samples = {1.5, -2.0, std::numeric_limits<double>::quiet_NaN(), -1.0, 0.5};
  krbtest::TempFolder dir;
  std::string error;
  ASSERT_TRUE(WriteWav(dir / "clip.wav", {&samples}, 5, 8000, EWavFormat::kPcm16, error)) << error;
  test::WavData wav;
  ASSERT_TRUE(test::ReadWav(dir / "clip.wav", wav));
  // The expected values show out-of-range samples clamped to ±1 and NaN written as 0; 0.5 × 32767
  // = 16383.5 rounds to 16384, which reads back as 16384/32767.
  const double kExpected[] = {1.0, -1.0, 0.0, -1.0, 16384.0 / 32767};
  for (std::size_t i = 0; i < 5; ++i)
    EXPECT_DOUBLE_EQ(wav.mSamples[0][i], kExpected[i]) << i;
}

// The three refusals are no channels, a 3-sample channel asked for 4 frames, and a folder that
// does not exist; only the last call's error text is checked, since each call can overwrite it.
TEST(WavWriterTest, RefusesWhatItCannotWrite)
{
  krbtest::TempFolder dir;
  const std::vector<double> shortChannel(3);
  std::string error;
  EXPECT_FALSE(WriteWav(dir / "a.wav", {}, 3, 44100, EWavFormat::kFloat32, error));
  EXPECT_FALSE(WriteWav(dir / "b.wav", {&shortChannel}, 4, 44100, EWavFormat::kFloat32, error));
  EXPECT_FALSE(WriteWav(dir / "missing" / "c.wav", {&shortChannel}, 3, 44100, EWavFormat::kFloat32, error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

using test::ReadBytes;

// directory_iterator lists a folder in no fixed order and does not descend into subfolders.
std::vector<std::filesystem::path> FilesIn(const krbtest::TempFolder& dir)
{
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    files.push_back(entry.path());
  return files;
}

// Reads a little-endian 32-bit value at byte offset at, so bytes 10 00 00 00 give 16; at() throws
// if fewer than four bytes remain.
std::uint32_t U32At(const std::string& bytes, std::size_t at)
{
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
  return value;
}

// Channel c, frame f: a value distinct for each, some out of the 16-bit range.
std::vector<std::vector<double>> Ramps(std::size_t channels, std::int64_t frames)
{
  // Each frame lowers the value by 0.0123, so channel 0 reaches 0.125 − 1.23 = −1.105 at frame 100
  // and PCM16 output must clip it.
  std::vector<std::vector<double>> data(channels, std::vector<double>(static_cast<std::size_t>(frames)));
  for (std::size_t c = 0; c < channels; ++c)
    for (std::size_t f = 0; f < data[c].size(); ++f)
      data[c][f] = (static_cast<double>(c) + 1) / 8.0 - 0.0123 * static_cast<double>(f);
  return data;
}

// Appended in pieces, the file is the one written at once; until it is finished no file stands at
// the path, and the one that is being written claims no audio.
TEST(WavWriterTest, WritesAsTheFramesComeAndFillsTheSizesAtTheEnd)
{
  struct StreamCase
  {
    std::size_t mChannels;
    EWavFormat mFormat;
    std::vector<std::int64_t> mPieces; // frames of each append
  };
  // The cases cover a zero-frame append in the middle and a writer given no appends at all, which
  // gives a file of zero frames.
  const StreamCase kCases[] = {
    {2, EWavFormat::kFloat32, {512, 512, 100}},
    {24, EWavFormat::kFloat32, {7, 1, 300}},
    {4, EWavFormat::kPcm16, {512, 0, 33}},
    {1, EWavFormat::kPcm16, {3, 4}}, // odd data size: a pad byte
    {2, EWavFormat::kPcm16, {}},
  };
  for (const StreamCase& c : kCases)
  {
    SCOPED_TRACE(testing::Message() << c.mChannels << " channels, " << c.mPieces.size() << " pieces");
    std::int64_t frames = 0;
    for (const std::int64_t piece : c.mPieces)
      frames += piece;
    const auto data = Ramps(c.mChannels, frames);
    krbtest::TempFolder dir;
    std::string error;
    std::vector<const std::vector<double>*> whole;
    for (const auto& channel : data)
      whole.push_back(&channel);
    // The reference file is written in one call so the streamed file can be compared with it byte
    // for byte.
    ASSERT_TRUE(WriteWav(dir / "whole.wav", whole, frames, 48000, c.mFormat, error)) << error;

    const auto path = dir / "streamed.wav";
    {
      WavFileWriter writer;
      ASSERT_TRUE(writer.Open(path, c.mChannels, 48000, c.mFormat, error)) << error;
      std::int64_t start = 0;
      for (const std::int64_t piece : c.mPieces)
      {
        std::vector<const double*> channels;
        // Moving each channel pointer forward by start makes every Append see the next piece of
        // the same ramps.
        for (const auto& channel : data)
          channels.push_back(channel.data() + start);
        ASSERT_TRUE(writer.Append(channels, piece, error)) << error;
        start += piece;
      }
      // While the writer is open, its data goes to a second file in the same folder, not to the
      // target path.
      EXPECT_FALSE(std::filesystem::exists(path));
      const auto files = FilesIn(dir);
      ASSERT_EQ(files.size(), 2u) << "the finished file and the one being written";
      // Because the listing order is not fixed, the partial file is whichever entry is not
      // whole.wav.
      const auto partial = files[0] == dir / "whole.wav" ? files[1] : files[0];
      const std::string written = ReadBytes(partial);
      // The RIFF size at offset 4 and the size after the first "data" tag both stay 0 until Finish
      // writes them.
      EXPECT_EQ(U32At(written, 4), 0u) << "RIFF size";
      EXPECT_EQ(U32At(written, written.find("data") + 4), 0u) << "data size";
      ASSERT_TRUE(writer.Finish(error)) << error;
      EXPECT_EQ(writer.Frames(), frames);
    }
    // Two files remain after Finish, so the partial file was not left beside the finished one.
    EXPECT_EQ(FilesIn(dir).size(), 2u);
    EXPECT_TRUE(ReadBytes(path) == ReadBytes(dir / "whole.wav"));
  }
}

// A writer that stops part-way removes what it wrote and leaves a file already at the path as it was.
TEST(WavWriterTest, AnUnfinishedFileLeavesNothingBehind)
{
  const auto data = Ramps(2, 64);
  const std::vector<const double*> channels = {data[0].data(), data[1].data()};
  for (const bool existing : {false, true})
  {
    SCOPED_TRACE(existing ? "a file at the path" : "no file at the path");
    krbtest::TempFolder dir;
    const auto path = dir / "out.wav";
    if (existing)
      std::ofstream(path, std::ios::binary) << "an earlier render";
    std::string error;
    {
      WavFileWriter writer;
      ASSERT_TRUE(writer.Open(path, 2, 44100, EWavFormat::kFloat32, error)) << error;
      ASSERT_TRUE(writer.Append(channels, 64, error)) << error;
    }
    EXPECT_EQ(FilesIn(dir).size(), existing ? 1u : 0u);
    EXPECT_EQ(ReadBytes(path), existing ? "an earlier render" : "");
  }
}

TEST(WavWriterTest, RefusesAudioPastTheSizeLimit)
{
  struct LimitCase
  {
    std::int64_t mFrames;
    std::size_t mChannels;
    EWavFormat mFormat;
    bool mFits;
  };
  // The data may take 4 GiB less the room for the largest header: 4294967167 bytes.
  const LimitCase kCases[] = {
    {1073741791, 2, EWavFormat::kPcm16, true},
    {1073741792, 2, EWavFormat::kPcm16, false},
    {536870895, 2, EWavFormat::kFloat32, true},
    {536870896, 2, EWavFormat::kFloat32, false},
    {3600 * 44100, 2, EWavFormat::kFloat32, true}, // an hour of one bus
    {3600 * 44100, 24, EWavFormat::kFloat32, false},
    {std::int64_t{1} << 32, 24, EWavFormat::kPcm16, false},
    {0, 24, EWavFormat::kFloat32, true},
    {-1, 1, EWavFormat::kPcm16, false},
  };
  for (const LimitCase& c : kCases)
    EXPECT_EQ(WavFits(c.mFrames, c.mChannels, c.mFormat), c.mFits) << c.mFrames << " frames of " << c.mChannels;

  // Appending past the limit is refused before a sample is read, and the file goes.
  krbtest::TempFolder dir;
  // Only one sample exists behind the pointer, but 2^31 float frames would be 8 GiB, so Append
  // must refuse from the frame count alone without reading past this value.
  const double sample = 0.5;
  std::string error;
  WavFileWriter writer;
  ASSERT_TRUE(writer.Open(dir / "long.wav", 1, 44100, EWavFormat::kFloat32, error)) << error;
  EXPECT_FALSE(writer.Append({&sample}, std::int64_t{1} << 31, error));
  EXPECT_NE(error.find("4 GiB"), std::string::npos) << error;
  // After a refused Append, Finish also fails and the writer removes what it had written, leaving
  // the folder empty.
  EXPECT_FALSE(writer.Finish(error));
  EXPECT_TRUE(FilesIn(dir).empty());
}

} // namespace
} // namespace krb::host
