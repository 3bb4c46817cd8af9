// `krbhost render --out FILE` where FILE is a regular file, none, or a symbolic link to one: the file
// is made or replaced whole (its link kept, its permissions kept), and a FILE or folder the user may
// not write is refused and left as it was. Pipes, devices and interruptions: RenderOutLinuxTest.cpp.

#include "HostCli.h"
#include "HostTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace krb::host
{
namespace
{

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr bool kPosix = false;
#else
constexpr bool kPosix = true;
#endif

constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Everything under the folder: each entry's link target, or its size, a hash of its bytes and its
// permissions.
std::map<fs::path, std::string> Snapshot(const krbtest::TempFolder& dir)
{
  std::map<fs::path, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
  {
    const fs::path name = entry.path().lexically_relative(dir.Path());
    if (entry.is_symlink())
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    else
    {
      const std::string bytes = entry.is_directory() ? std::string() : test::ReadBytes(entry.path());
      entries[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes)) +
                      ", mode " + std::to_string(static_cast<unsigned>(entry.symlink_status().permissions()));
    }
  }
  return entries;
}

std::string Earlier(const fs::path& path)
{
  std::ofstream(path, std::ios::binary) << "an earlier render";
  return "an earlier render";
}

// Where --out points (a file, a link to one, a link to a link, a link to nothing): the file at the end
// of the links gets the render, the links stay, and nothing else is left in the folder.
TEST(HostOutputTest, WritesTheFileAtTheEndOfItsLinksWhole)
{
  struct RegularCase
  {
    const char* mName;
    std::function<void(const krbtest::TempFolder&)> mMake;
    std::string mOut;     // the --out path in the folder
    std::string mWritten; // where the render lands
    bool mPosixOnly;
  };
  const std::string longName(255, 'n'); // the longest name Linux and Windows file systems take
  const RegularCase kCases[] = {
    {"no file", [](const krbtest::TempFolder&) {}, "out.wav", "out.wav", false},
    {"a file of mode 0640",
     [](const krbtest::TempFolder& dir) {
       Earlier(dir / "out.wav");
       fs::permissions(dir / "out.wav", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     },
     "out.wav", "out.wav", false},
    {"a link to a file",
     [](const krbtest::TempFolder& dir) {
       Earlier(dir / "target.wav");
       fs::create_symlink("target.wav", dir / "link.wav");
     },
     "link.wav", "target.wav", true},
    {"a link to a link to a file in another folder",
     [](const krbtest::TempFolder& dir) {
       fs::create_directory(dir / "sub");
       Earlier(dir / "sub" / "target.wav");
       fs::create_symlink(fs::path("sub") / "target.wav", dir / "hop");
       fs::create_symlink("hop", dir / "link.wav");
     },
     "link.wav", "sub/target.wav", true},
    // As the shell's `>` does: the link's target is made.
    {"a link to nothing", [](const krbtest::TempFolder& dir) { fs::create_symlink("made.wav", dir / "link.wav"); },
     "link.wav", "made.wav", true},
    {"a name as long as the system allows", [](const krbtest::TempFolder&) {}, longName, longName, true},
  };
  const std::string expected = test::ShortRenderBytes();
  ASSERT_FALSE(expected.empty());
  for (const RegularCase& c : kCases)
  {
    if (c.mPosixOnly && !kPosix)
      continue;
    SCOPED_TRACE(c.mName);
    krbtest::TempFolder dir;
    c.mMake(dir);
    const fs::path out = dir / c.mOut;
    const fs::path written = dir / c.mWritten;
    const bool link = fs::is_symlink(out);
    const fs::file_status before = fs::status(written);
    std::map<fs::path, std::string> entries = Snapshot(dir);

    const auto run = test::RunHost(test::ShortRenderArgs(out.string()));
    ASSERT_EQ(run.mExitCode, kExitOk) << run.mErr;
    EXPECT_TRUE(test::ReadBytes(written) == expected);
    EXPECT_EQ(fs::is_symlink(out), link);
    if (kPosix && fs::exists(before))
    {
      EXPECT_EQ(fs::status(written).permissions(), before.permissions());
    }
    // Nothing else: the temporary file went.
    entries[written.lexically_relative(dir.Path())] = Snapshot(dir)[written.lexically_relative(dir.Path())];
    EXPECT_EQ(Snapshot(dir), entries);
  }
}

// A file the user may not write is not replaced, even by the superuser (who may write anything but
// did not mean a read-only file to be replaced), nor is a file made in a folder the user may not write.
TEST(HostOutputTest, RefusesAFileOrFolderItMayNotWrite)
{
  struct RefusalCase
  {
    const char* mName;
    std::function<void(const krbtest::TempFolder&)> mMake;
    std::string mOut;
    const char* mMessage;
    bool mPosixOnly; // Windows has no read-only folders
  };
  const RefusalCase kCases[] = {
    {"a read-only file",
     [](const krbtest::TempFolder& dir) {
       Earlier(dir / "out.wav");
       fs::permissions(dir / "out.wav", kReadOnly);
     },
     "out.wav", "is read-only", false},
    {"a link to a read-only file",
     [](const krbtest::TempFolder& dir) {
       Earlier(dir / "target.wav");
       fs::permissions(dir / "target.wav", kReadOnly);
       fs::create_symlink("target.wav", dir / "link.wav");
     },
     "link.wav", "is read-only", true},
    {"a read-only folder",
     [](const krbtest::TempFolder& dir) {
       fs::create_directory(dir / "sub");
       fs::permissions(dir / "sub", kReadOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
     },
     "sub/out.wav", "cannot create", true},
    {"a file in a read-only folder",
     [](const krbtest::TempFolder& dir) {
       fs::create_directory(dir / "sub");
       Earlier(dir / "sub" / "out.wav");
       fs::permissions(dir / "sub", kReadOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
     },
     "sub/out.wav", "cannot create", true},
  };
  for (const RefusalCase& c : kCases)
  {
    if (c.mPosixOnly && !kPosix)
      continue;
    SCOPED_TRACE(c.mName);
    krbtest::TempFolder dir;
    c.mMake(dir);
    const auto entries = Snapshot(dir);
    const auto run = test::RunHost(test::ShortRenderArgs((dir / c.mOut).string()));
    EXPECT_EQ(run.mExitCode, kExitFailure) << run.mOut;
    EXPECT_NE(run.mErr.find(c.mMessage), std::string::npos) << run.mErr;
    EXPECT_EQ(Snapshot(dir), entries);
    // Write permission back, so that the folder can go.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
      if (!entry.is_symlink())
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
  }
}

} // namespace
} // namespace krb::host
