/*
 * Windows OutputFile. Open refuses folders and read-only files and writes pipes, NUL or the
 * console in place. Otherwise it creates a temporary beside the target, following a reparse point
 * to its final path, and Publish records it for the console control handler. Commit closes the
 * handle and moves the temporary over the target; Discard closes and deletes it. gTemporaryLock
 * orders the handler's deletion against those two.
 */
#include "OutputFile.h"

#include "HostStrings.h"

#include <mutex>
#include <system_error>
#include <vector>

#include <windows.h>

namespace krb::host
{

namespace
{

namespace fs = std::filesystem;

// The temporary file being written, for the console control handler, which runs on a thread of its
// own.
std::mutex gTemporaryLock;
// Empty when there is nothing to remove.
std::wstring gTemporary;

void Publish(const fs::path& path)
{
  const std::lock_guard<std::mutex> lock(gTemporaryLock);
  // Made absolute, so the handler's deletion does not depend on the working folder when it runs.
  gTemporary = fs::absolute(path).wstring();
}

BOOL WINAPI RemoveTemporaryAndEnd(DWORD)
{
  {
    const std::lock_guard<std::mutex> lock(gTemporaryLock);
    // Opened to share deletion, the file goes when the program's handle to it closes.
    if (!gTemporary.empty())
      DeleteFileW(gTemporary.c_str());
  }
  // FALSE passes the event on to the next handler, ending with the system's default one.
  return FALSE; // the system's handler ends the program as it would have
}

std::string Reason(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The file a link (a reparse point) leads to.
fs::path FinalPath(HANDLE file, const fs::path& path)
{
  // The first call, with no buffer, returns the size needed. The second returns the characters
  // copied; 0, or more than length (the path changed meanwhile), falls back to the given path.
  const DWORD length = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
  if (length == 0)
    return path;
  std::vector<wchar_t> buffer(length + 1);
  const DWORD got = GetFinalPathNameByHandleW(file, buffer.data(), length + 1, FILE_NAME_NORMALIZED);
  return got == 0 || got > length ? path : fs::path(std::wstring(buffer.data(), got));
}

bool WriteAll(HANDLE file, const std::uint8_t* bytes, std::size_t count, DWORD& failure)
{
  while (count > 0)
  {
    // WriteFile takes a DWORD count, so larger writes go in bounded pieces; a short write leaves
    // the rest for the next turn.
    const DWORD piece = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
    DWORD written = 0;
    if (!WriteFile(file, bytes, piece, &written, nullptr))
    {
      failure = GetLastError();
      return false;
    }
    bytes += written;
    count -= written;
  }
  return true;
}

} // namespace

bool OutputFile::Open(const fs::path& path, std::string& error)
{
  Discard();
  mPath = path;
  mInPlace = false;
  mStandardOutput = false;
  const std::string name = PathToUtf8(path);
  // INVALID_FILE_ATTRIBUTES (no such path, or one that cannot be queried) skips both checks and
  // leaves the decision to CreateFileW.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return Failed("cannot write " + name + ": it is a folder", error);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    return Failed("cannot write " + name + ": it is read-only; it was left as it was", error);

  // Opening for writing changes nothing yet; it tells what the path is.
  const HANDLE existing = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  mTarget = path;
  // OPEN_EXISTING fails with ERROR_FILE_NOT_FOUND for a new path, which goes on to the temporary.
  // Any other failure, such as access denied, stops here.
  if (existing != INVALID_HANDLE_VALUE)
  {
    // What cannot be replaced (a pipe, NUL, the console) is written where it is.
    if (GetFileType(existing) != FILE_TYPE_DISK)
    {
      // The handle stays open with no temporary, so Commit only closes it.
      mHandle = reinterpret_cast<std::intptr_t>(existing);
      mInPlace = true;
      return true;
    }
    // attributes is valid here, since the path opened.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
      mTarget = FinalPath(existing, path);
    // Closed before the temporary is made, so the program holds no handle to the target when the
    // move replaces it.
    CloseHandle(existing);
  }
  else if (const DWORD code = GetLastError(); code != ERROR_FILE_NOT_FOUND)
    return Failed((code == ERROR_PATH_NOT_FOUND ? "cannot create " : "cannot write ") + name + ": " + Reason(code),
                  error);

  // A bare file name gives an empty parent, so the temporary goes in the current folder, on the
  // target's volume, where MoveFileExW can rename it.
  fs::path folder = mTarget.parent_path();
  if (folder.empty())
    folder = ".";
  for (int attempt = 0; attempt < 100 && mHandle == -1; ++attempt)
  {
    const fs::path temporary = folder / TemporaryName();
    // CREATE_NEW fails with ERROR_FILE_EXISTS on a taken name, which is retried with a new name up
    // to 100 times.
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
      continue;
    if (file == INVALID_HANDLE_VALUE)
      return Failed("cannot create " + name + ": " + Reason(GetLastError()), error);
    mHandle = reinterpret_cast<std::intptr_t>(file);
    mTemporary = temporary;
    Publish(temporary);
  }
  return mHandle != -1 ? true : Failed("cannot create " + name + ": no temporary name was free", error);
}

bool OutputFile::Write(const std::uint8_t* bytes, std::size_t count, std::string& error)
{
  if (mHandle == -1)
    return Failed("no file is open", error);
  DWORD failure = 0;
  // failure is set only when WriteAll returns false, and Failed then closes and deletes the
  // temporary.
  return WriteAll(Handle(mHandle), bytes, count, failure) ||
         Failed("write to " + PathToUtf8(mPath) + " failed: " + Reason(failure), error);
}

bool OutputFile::WriteAtStart(const std::uint8_t* bytes, std::size_t count, std::string& error)
{
  if (mHandle == -1 || mInPlace)
    return Failed("cannot go back in " + PathToUtf8(mPath), error);
  DWORD failure = 0;
  LARGE_INTEGER start{};
  // Moves to offset 0 and writes count bytes there, leaving the file pointer just after them.
  if (!SetFilePointerEx(Handle(mHandle), start, nullptr, FILE_BEGIN))
    failure = GetLastError();
  return (failure == 0 && WriteAll(Handle(mHandle), bytes, count, failure)) ||
         Failed("write to " + PathToUtf8(mPath) + " failed: " + Reason(failure), error);
}

bool OutputFile::Commit(std::string& error)
{
  if (mHandle == -1)
    return Failed("no file is open", error);
  const HANDLE file = Handle(mHandle);
  // Cleared before closing, so the Discard inside Failed does not close the handle a second time.
  mHandle = -1;
  if (!CloseHandle(file))
    return Failed("write to " + PathToUtf8(mPath) + " failed: " + Reason(GetLastError()), error);
  if (mTemporary.empty())
    return true;
  DWORD failure = 0;
  {
    // Under the lock: the control handler finds the temporary file or the finished one's name gone.
    const std::lock_guard<std::mutex> lock(gTemporaryLock);
    // MOVEFILE_WRITE_THROUGH returns only once the move is on disk; MOVEFILE_REPLACE_EXISTING
    // overwrites the target.
    if (MoveFileExW(mTemporary.c_str(), mTarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      gTemporary.clear();
    else
      failure = GetLastError();
  }
  // On failure mTemporary is still set, so the Discard inside Failed deletes the temporary.
  if (failure != 0)
    return Failed("cannot write " + PathToUtf8(mPath) + ": " + Reason(failure), error);
  mTemporary.clear();
  return true;
}

void OutputFile::Discard()
{
  if (mHandle != -1)
    CloseHandle(Handle(mHandle));
  mHandle = -1;
  if (!mTemporary.empty())
  {
    const std::lock_guard<std::mutex> lock(gTemporaryLock);
    DeleteFileW(mTemporary.c_str());
    gTemporary.clear();
    mTemporary.clear();
  }
}

// TRUE adds the handler; Ctrl-C or closing the console calls it on a thread of the system's.
void RemoveTemporaryFilesOnInterrupt() { SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE); }

} // namespace krb::host
