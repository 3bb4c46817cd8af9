/*
 * Checks on Windows that the settings functions use the fixture's file path, write an exact byte
 * sequence for scale 1.0, and load back a saved scale; Bytes reads that file raw for comparison.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "EditorSettings.h"
#include "EditorSettingsFile.h"

namespace
{
namespace fs = std::filesystem;

// The machine's one settings file: put aside for the test and put back afterwards.
class EditorSettingsWinTest : public ::testing::Test
{
protected:
  std::string Bytes() const
  {
    // Binary mode keeps line endings as stored; text mode on Windows would alter them before
    // comparison.
    std::ifstream file(mFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }

  krbtest::EditorSettingsFile mSettings;
  // Initialised from mSettings, so it must stay declared after mSettings.
  const fs::path mFile = mSettings.Path();
};

TEST_F(EditorSettingsWinTest, FileLivesInTheCommonApplicationDataFolder)
{
  EXPECT_EQ(GetSettingsFilePath(), mFile);
  EXPECT_TRUE(fs::is_directory(mFile.parent_path()));
}

TEST_F(EditorSettingsWinTest, ScaleOneIsTheTwentyEightBytesWithCrLf)
{
  SaveEditorSettings(1.0);
  const unsigned char kExpected[28] = {0x7B, 0x0D, 0x0A, 0x09, 0x22, 0x67, 0x75, 0x69, 0x53, 0x69,
                                       0x7A, 0x65, 0x22, 0x3A, 0x20, 0x22, 0x31, 0x2E, 0x30, 0x30,
                                       0x30, 0x30, 0x30, 0x30, 0x22, 0x0D, 0x0A, 0x7D};
  // Whole-content comparison: any extra, missing or changed byte fails.
  EXPECT_EQ(Bytes(), std::string(reinterpret_cast<const char*>(kExpected), sizeof(kExpected)));
}

TEST_F(EditorSettingsWinTest, ScaleReadsBack)
{
  SaveEditorSettings(1.25);
  // Starting at 1.0 shows that the load replaced the value.
  double scale = 1.0;
  LoadEditorSettings(&scale);
  EXPECT_DOUBLE_EQ(scale, 1.25);
}
} // namespace
