#pragma once

// A file of the machine's that a test must use in place (the plug-in under test knows no other path),
// put aside for the life of the test and put back afterwards, in a way that no test can cost the
// machine its file, not even one killed midway, however many such runs come before the next whole one:
//  - the machine's file is moved, never copied, to a name beside it, and never over anything: what
//    lies under that name is always the machine's own;
//  - a machine without the file gets a marker beside it instead, so that a file found there later is
//    known to be a test's;
//  - whatever is found put aside is put back before anything else is done, by the next test too.
// Tests that use one file run one at a time (RUN_SERIAL).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#endif

namespace krbtest
{
class MachineFileAside
{
public:
  explicit MachineFileAside(std::filesystem::path file)
    : mFile(std::move(file))
    , mAside(WithSuffix(".before-test"))
    , mNone(WithSuffix(".none-before-test"))
  {
    PutBack();
    std::error_code error;
    if (std::filesystem::exists(mFile, error))
    {
      if (!MoveToFreeName(mFile, mAside))
        ADD_FAILURE() << "cannot put " << mFile << " aside; it is left as it is";
    }
    else
    {
      // The folder too may be missing; the plug-in makes it all the same.
      std::filesystem::create_directories(mFile.parent_path(), error);
      if (!std::ofstream(mNone))
        ADD_FAILURE() << "cannot mark that the machine has no " << mFile;
    }
  }
  ~MachineFileAside() { PutBack(); }
  MachineFileAside(const MachineFileAside&) = delete;
  MachineFileAside& operator=(const MachineFileAside&) = delete;

private:
  std::filesystem::path WithSuffix(const char* suffix) const
  {
    std::filesystem::path path = mFile;
    path += suffix;
    return path;
  }

  // The machine's state back: its file over the test's (one atomic replace), or no file.
  void PutBack() const
  {
    std::error_code error;
    if (std::filesystem::exists(mAside, error))
    {
      if (!MoveOver(mAside, mFile))
        ADD_FAILURE() << "cannot put the machine's file back from " << mAside;
    }
    else if (std::filesystem::exists(mNone, error))
      std::filesystem::remove(mFile, error);
    std::filesystem::remove(mNone, error);
  }

  // Moves the file to the other name, in place of a file there.
  static bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& to)
  {
#ifdef _WIN32
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    return rename(from.c_str(), to.c_str()) == 0;
#endif
  }
  // Moves the file to a name that nothing holds; never over another file.
  static bool MoveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to)
  {
#ifdef _WIN32
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
#else
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
#endif
  }

  std::filesystem::path mFile;
  std::filesystem::path mAside; // the machine's file, while a test runs
  std::filesystem::path mNone;  // the marker of a machine without one
};
} // namespace krbtest
