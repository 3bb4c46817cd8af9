/*
 * Supplies the host tests' helpers: build-time paths of the test bundles and the host program,
 * running the host through RunProgram, a short reference render, opening the fixture plug-in,
 * building its state bytes, and reading files and WAVs. ReadWav walks the RIFF chunks in order,
 * checking the header and each chunk's size and the fmt fields before decoding the data chunk into
 * per-channel doubles. Problems are reported as non-fatal gtest failures, so the calling test goes
 * on and sees false, an empty string or a null plug-in.
 */
#include "HostTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace krb::host::test
{

std::filesystem::path FixtureBundle() { return KRB_FIXTURE_BUNDLE; }

std::filesystem::path NoFactoryBundle() { return KRB_NOFACTORY_BUNDLE; }

std::filesystem::path HostProgram() { return KRB_HOST_PROGRAM; }

ProgramResult RunHost(const std::vector<std::string>& args, bool captureDebugOutput)
{
  return RunProgram(HostProgram(), args, captureDebugOutput);
}

std::vector<std::string> ShortRenderArgs(const std::string& out)
{
  // Longer than a pipe holds, so that a reader of one takes it in several reads.
  return {
    "render",      FixtureBundle().string(), "--out", out, "--frames", "20000", "--note", "1500:36:127", "--param",
    "Gain=0.7@900"};
}

std::string ShortRenderBytes()
{
  krbtest::TempFolder dir;
  const auto path = dir / "reference.wav";
  const ProgramResult run = RunHost(ShortRenderArgs(path.string()));
  EXPECT_EQ(run.mExitCode, 0) << run.mErr;
  // The file is read before `dir` goes out of scope; if the render wrote nothing, the bytes are
  // empty.
  return ReadBytes(path);
}

std::unique_ptr<HostPlugin> OpenFixture(const std::string& classSelector)
{
  std::string error;
  std::unique_ptr<HostPlugin> plugin = HostPlugin::Open(FixtureBundle(), classSelector, error);
  EXPECT_TRUE(plugin) << error;
  return plugin;
}

std::vector<std::uint8_t> FixtureState(double gain, double mode, double bypass)
{
  // Four tag bytes, then 1 as a little-endian 32-bit value, then three 8-byte doubles: 32 bytes in
  // all.
  std::vector<std::uint8_t> data = {'K', 'R', 'B', 'T', 1, 0, 0, 0};
  for (double value : {gain, mode, bypass})
  {
    std::uint8_t bytes[8];
    // The double's in-memory bytes are copied, so their order is that of the machine running the
    // test.
    std::memcpy(bytes, &value, 8);
    data.insert(data.end(), bytes, bytes + 8);
  }
  return data;
}

namespace
{
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at)
{
  // Little-endian: bytes 0x34, 0x12 give 0x1234.
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at)
{
  // Low half first: bytes 01 00 00 00 give 1.
  return static_cast<std::uint32_t>(U16(b, at)) | (static_cast<std::uint32_t>(U16(b, at + 2)) << 16);
}
} // namespace

std::string ReadBytes(const std::filesystem::path& path)
{
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool ReadWav(const std::filesystem::path& path, WavData& wav)
{
  std::ifstream file(path, std::ios::binary);
  std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
  {
    ADD_FAILURE() << path << " is not a RIFF/WAVE file";
    return false;
  }
  // The RIFF size counts everything after its own 8 bytes, so a 44-byte file must hold 36.
  if (U32(b, 4) != b.size() - 8)
  {
    ADD_FAILURE() << "RIFF size " << U32(b, 4) << " does not match the file size " << b.size();
    return false;
  }
  std::size_t at = 12;
  bool haveFmt = false;
  while (at + 8 <= b.size())
  {
    const std::string id(reinterpret_cast<const char*>(b.data() + at), 4);
    const std::uint32_t size = U32(b, at + 4);
    const std::size_t body = at + 8;
    if (body + size > b.size())
    {
      ADD_FAILURE() << "chunk " << id << " runs past the end";
      return false;
    }
    if (id == "fmt ")
    {
      haveFmt = true;
      wav.mFmtSize = size;
      wav.mFormatTag = U16(b, body);
      wav.mChannels = U16(b, body + 2);
      wav.mSampleRate = U32(b, body + 4);
      wav.mBits = U16(b, body + 14);
      // Format tag 0xFFFE is WAVE_FORMAT_EXTENSIBLE; its sub-format starts at body offset 24,
      // present only in an fmt of 40 bytes or more.
      if (wav.mFormatTag == 0xFFFE && size >= 40)
        wav.mSubFormat = U16(b, body + 24);
      const std::uint32_t blockAlign = U16(b, body + 12);
      // Stereo 16-bit needs block align 4 and, at 48000 Hz, byte rate 192000.
      if (blockAlign != wav.mChannels * wav.mBits / 8u || U32(b, body + 8) != wav.mSampleRate * blockAlign)
      {
        ADD_FAILURE() << "inconsistent block align or byte rate";
        return false;
      }
    }
    else if (id == "fact")
      wav.mHasFact = true;
    else if (id == "data")
    {
      if (!haveFmt)
      {
        ADD_FAILURE() << "data before fmt";
        return false;
      }
      const bool isFloat = wav.mFormatTag == 3 || (wav.mFormatTag == 0xFFFE && wav.mSubFormat == 3);
      const std::size_t bytes = wav.mBits / 8u;
      // A 1024-byte chunk of stereo 32-bit samples gives 128 frames; a trailing partial frame is
      // not read.
      const std::size_t frames = size / (bytes * wav.mChannels);
      wav.mSamples.assign(wav.mChannels, std::vector<double>(frames));
      for (std::size_t f = 0; f < frames; ++f)
      {
        for (std::size_t c = 0; c < wav.mChannels; ++c)
        {
          const std::size_t p = body + (f * wav.mChannels + c) * bytes;
          if (isFloat)
          {
            const std::uint32_t bits = U32(b, p);
            float value;
            std::memcpy(&value, &bits, 4);
            wav.mSamples[c][f] = value;
          }
          else
            wav.mSamples[c][f] = static_cast<std::int16_t>(U16(b, p)) / 32767.0;
        }
      }
    }
    // Chunk bodies are padded to an even length, so an odd size skips one more byte.
    at = body + size + (size & 1);
  }
  if (!haveFmt)
    ADD_FAILURE() << "no fmt chunk";
  // A file with fmt but no data chunk still succeeds, leaving mSamples as it was.
  return haveFmt;
}

} // namespace krb::host::test
