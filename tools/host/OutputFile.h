#pragma once
// A file the host writes as it goes, such as a render's WAV file. A regular file (or none yet) is
// written under a short temporary name in its folder and renamed to its name when complete, so that a
// write that stops part-way leaves no file that claims to be complete and keeps the one already
// there. What cannot be replaced, a pipe, a device or a terminal, is written in place. A symbolic link
// is followed: its target is written by the same rules (a link to nothing makes its target, as the
// shell's `>` does).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace krb::host
{

class OutputFile
{
public:
  OutputFile() = default;
  // Unfinished, it removes its temporary file.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with error when the path cannot be written: a folder, a file the user may not write (a
  // regular file without a write permission bit is refused even for the superuser: it was meant to
  // stay as it is), or, for a regular file, a folder the user may not write in.
  bool Open(const std::filesystem::path& path, std::string& error);
  // Whether the file is written in place, where what is written cannot be gone back to.
  bool InPlace() const { return mInPlace; }
  // Whether the file is the program's standard output, so that the program says nothing more there.
  bool IsStandardOutput() const { return mStandardOutput; }

  bool Write(const std::uint8_t* bytes, std::size_t count, std::string& error);
  // Writes over the file's first bytes (not in place).
  bool WriteAtStart(const std::uint8_t* bytes, std::size_t count, std::string& error);
  // Closes the file and gives it its name.
  bool Commit(std::string& error);
  // Closes the file and removes the temporary one.
  void Discard();

private:
  bool Failed(const std::string& what, std::string& error);
  // A short name for a file being written beside the target, new for each call: it fits wherever the
  // target's name fits.
  static std::filesystem::path TemporaryName();

  std::filesystem::path mPath;      // as given, for messages
  std::filesystem::path mTarget;    // the file the temporary one replaces
  std::filesystem::path mTemporary; // empty in place
  std::intptr_t mHandle = -1;       // a descriptor, or a HANDLE on Windows (-1 is its invalid value too)
  bool mInPlace = false;
  bool mStandardOutput = false;
};

// From now on a program ended by an interrupt (Ctrl-C, a kill, a closed terminal) first removes the
// temporary file it is writing; it still ends as the interrupt would have ended it.
void RemoveTemporaryFilesOnInterrupt();

} // namespace krb::host
