#include "OutputFile.h"

#include "HostStrings.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace krb::host
{

namespace
{

namespace fs = std::filesystem;

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file being written, for the interrupt handler to remove. A new path is copied into the
// buffer not published, then published in one store, so that a handler (on whatever thread) reads a
// whole path or none.
char gTemporaryPaths[2][PATH_MAX];
std::atomic<const char*> gTemporary{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

void Publish(const fs::path& path)
{
  const std::string text = fs::absolute(path).string();
  if (text.size() >= PATH_MAX)
    return;
  char* const slot = gTemporary.load() == gTemporaryPaths[0] ? gTemporaryPaths[1] : gTemporaryPaths[0];
  std::memcpy(slot, text.c_str(), text.size() + 1);
  gTemporary.store(slot);
}

void RemoveTemporaryAndEnd(int signal)
{
  const int saved = errno;
  if (const char* path = gTemporary.load())
    unlink(path);
  // The action is the default again (SA_RESETHAND): the signal, raised again, ends the program as it
  // would have when this handler returns.
  raise(signal);
  errno = saved;
}

// Holds the interrupts back on this thread while a temporary file is made and published.
class InterruptsHeld
{
public:
  InterruptsHeld()
  {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kInterrupts)
      sigaddset(&held, signal);
    pthread_sigmask(SIG_BLOCK, &held, &mPrevious);
  }
  ~InterruptsHeld() { pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr); }
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
  sigset_t mPrevious;
};

std::string Reason(int code) { return std::system_category().message(code); }

// Why the user may not write the file or folder, or nothing when it may. The superuser may write
// anything, so for it one without any write permission bit counts as read-only: it was made so to stay
// as it is.
std::string WhyNotWritable(const fs::path& path, const struct stat& status)
{
  const bool noWriteBit = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    return errno == EROFS || noWriteBit ? "read-only" : Reason(errno);
  return noWriteBit && geteuid() == 0 ? "read-only" : "";
}

// The path at the end of the symbolic links from this one (no more than the system follows).
fs::path EndOfLinks(fs::path path)
{
  for (int hop = 0; hop < 40; ++hop)
  {
    std::error_code notLink;
    const fs::path target = fs::read_symlink(path, notLink);
    if (notLink)
      break;
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return path;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

} // namespace

bool OutputFile::Open(const fs::path& path, std::string& error)
{
  Discard();
  mPath = path;
  mInPlace = false;
  const std::string name = PathToUtf8(path);
  struct stat status
  {};
  const bool exists = stat(path.c_str(), &status) == 0;
  if (!exists && errno != ENOENT)
    return Failed("cannot write " + name + ": " + Reason(errno), error);
  struct stat standardOutput
  {};
  mStandardOutput = exists && fstat(STDOUT_FILENO, &standardOutput) == 0 && SameFile(status, standardOutput);
  if (exists && S_ISDIR(status.st_mode))
    return Failed("cannot write " + name + ": it is a folder", error);
  if (const std::string why = exists ? WhyNotWritable(path, status) : ""; !why.empty())
    return Failed("cannot write " + name + ": " + (why == "read-only" ? "it is read-only" : why) +
                    "; it was left as it was",
                  error);

  // What cannot be replaced is written where it is; so is a file reached through a link that names
  // no file (as /proc/self/fd/N does for a pipe or a deleted file).
  mTarget = EndOfLinks(path);
  struct stat target
  {};
  if (exists && (!S_ISREG(status.st_mode) || stat(mTarget.c_str(), &target) != 0 || !SameFile(status, target)))
  {
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | (S_ISREG(status.st_mode) ? O_TRUNC : 0));
    if (fd < 0)
      return Failed("cannot write " + name + ": " + Reason(errno), error);
    mHandle = fd;
    mInPlace = true;
    return true;
  }

  fs::path folder = mTarget.parent_path();
  if (folder.empty())
    folder = ".";
  struct stat folderStatus
  {};
  if (const std::string why = stat(folder.c_str(), &folderStatus) == 0 ? WhyNotWritable(folder, folderStatus) : "";
      !why.empty())
    return Failed("cannot create " + name + ": " +
                    (why == "read-only" ? "its folder " + PathToUtf8(folder) + " is read-only" : why),
                  error);
  InterruptsHeld held;
  for (int attempt = 0; attempt < 100 && mHandle < 0; ++attempt)
  {
    const fs::path temporary = folder / TemporaryName();
    // Made as a new file at the path would be (the umask applies); a replaced file's mode and owner
    // are kept, as writing it in place kept them.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      return Failed("cannot create " + name + ": " + Reason(errno), error);
    mHandle = fd;
    mTemporary = temporary;
    Publish(temporary);
    if (exists)
    {
      fchmod(fd, status.st_mode & 07777);
      if (fchown(fd, status.st_uid, status.st_gid) != 0)
      {
        // Another owner's group is not ours to give: the file keeps ours.
      }
    }
  }
  return mHandle >= 0 ? true : Failed("cannot create " + name + ": no temporary name was free", error);
}

bool OutputFile::Write(const std::uint8_t* bytes, std::size_t count, std::string& error)
{
  if (mHandle < 0)
    return Failed("no file is open", error);
  // A pipe whose reader has gone fails the write (EPIPE) rather than ending the program unexplained:
  // SIGPIPE is held back on this thread during the write, and the one the failure raised taken.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe, &previous);
  int failure = 0;
  while (count > 0)
  {
    const ssize_t written = write(static_cast<int>(mHandle), bytes, count);
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
    {
      failure = errno;
      break;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  if (failure == EPIPE && !sigismember(&previous, SIGPIPE))
  {
    const timespec none{};
    sigtimedwait(&pipe, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return failure == 0 || Failed("write to " + PathToUtf8(mPath) + " failed: " + Reason(failure), error);
}

bool OutputFile::WriteAtStart(const std::uint8_t* bytes, std::size_t count, std::string& error)
{
  if (mHandle < 0 || mInPlace)
    return Failed("cannot go back in " + PathToUtf8(mPath), error);
  for (off_t at = 0; count > 0;)
  {
    const ssize_t written = pwrite(static_cast<int>(mHandle), bytes, count, at);
    if (written < 0 && errno == EINTR)
      continue;
    if (written < 0)
      return Failed("write to " + PathToUtf8(mPath) + " failed: " + Reason(errno), error);
    bytes += written;
    at += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool OutputFile::Commit(std::string& error)
{
  if (mHandle < 0)
    return Failed("no file is open", error);
  const int fd = static_cast<int>(mHandle);
  mHandle = -1;
  if (close(fd) != 0)
    return Failed("write to " + PathToUtf8(mPath) + " failed: " + Reason(errno), error);
  if (mTemporary.empty())
    return true;
  if (rename(mTemporary.c_str(), mTarget.c_str()) != 0)
    return Failed("cannot write " + PathToUtf8(mPath) + ": " + Reason(errno), error);
  // Only now: an interrupt before the rename still finds the temporary file to remove.
  gTemporary.store(nullptr);
  mTemporary.clear();
  return true;
}

void OutputFile::Discard()
{
  if (mHandle >= 0)
    close(static_cast<int>(mHandle));
  mHandle = -1;
  if (!mTemporary.empty())
  {
    unlink(mTemporary.c_str());
    gTemporary.store(nullptr);
    mTemporary.clear();
  }
}

void RemoveTemporaryFilesOnInterrupt()
{
  struct sigaction action
  {};
  action.sa_handler = RemoveTemporaryAndEnd;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kInterrupts)
    sigaddset(&action.sa_mask, signal);
  for (const int signal : kInterrupts)
  {
    // One the program was started to ignore (nohup, a background job) stays ignored.
    struct sigaction previous
    {};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
      sigaction(signal, &action, nullptr);
  }
}

} // namespace krb::host
