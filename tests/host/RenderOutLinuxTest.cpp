// `krbhost render --out FILE` where FILE is not a regular file: a named pipe (or a link to one) and a
// device are written in place and keep what they are; the standard output as a pipe gets the WAV file
// alone; a reader that goes away fails the render with a message; and a render interrupted by a signal
// removes its temporary file and dies of the signal.

#include "HostCli.h"
#include "HostTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace krb::host
{
namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<fs::path> FilesIn(const krbtest::TempFolder& dir)
{
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  return files;
}

// The other end of a named pipe while a program writes it: opened at once (without waiting for a
// writer) and read until the writer closes its end, or, once the writer has ended, until nothing more
// comes. With `keep`, it closes its end after that many bytes.
class FifoReader
{
public:
  explicit FifoReader(const fs::path& path, std::size_t keep = std::string::npos)
    : mFd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    , mKeep(keep)
  {
    mThread = std::thread([this] { Read(); });
  }
  ~FifoReader() { Stop(); }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // After the writer has ended: everything the reader got.
  std::string Bytes()
  {
    Stop();
    return mBytes;
  }

private:
  void Stop()
  {
    mWriterEnded = true;
    if (mThread.joinable())
      mThread.join();
  }

  void Read()
  {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    char buffer[1 << 16];
    while (mFd >= 0 && std::chrono::steady_clock::now() < deadline)
    {
      // Read before polling: whatever an ended writer wrote is in the pipe by then.
      const bool ended = mWriterEnded;
      pollfd ready{mFd, POLLIN, 0};
      if (poll(&ready, 1, 20) > 0)
      {
        const ssize_t n = read(mFd, buffer, sizeof(buffer));
        if (n > 0)
        {
          mBytes.append(buffer, static_cast<std::size_t>(n));
          if (mBytes.size() >= mKeep)
            break;
          continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
          break; // the writer closed its end
      }
      else if (ended)
        break; // the writer never came, or is gone
    }
    if (mFd >= 0)
      close(mFd);
    mFd = -1;
  }

  int mFd;
  std::size_t mKeep;
  std::atomic<bool> mWriterEnded{false};
  std::string mBytes;
  std::thread mThread;
};

// A pipe (or a link to one) is written in place, as a reader of it expects: it gets the bytes that a
// regular file gets, and the pipe stays a pipe.
TEST(HostOutputTest, WritesANamedPipeInPlace)
{
  struct PipeCase
  {
    const char* mName;
    bool mLink;
  };
  const PipeCase kCases[] = {{"a named pipe", false}, {"a link to a named pipe", true}};
  const std::string expected = test::ShortRenderBytes();
  ASSERT_FALSE(expected.empty());
  for (const PipeCase& c : kCases)
  {
    SCOPED_TRACE(c.mName);
    krbtest::TempFolder dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
    const fs::path out = c.mLink ? dir / "link.wav" : fifo;
    if (c.mLink)
      fs::create_symlink("pipe", out);
    const auto files = FilesIn(dir);

    FifoReader reader(fifo);
    const auto run = test::RunHost(test::ShortRenderArgs(out.string()));
    const std::string got = reader.Bytes();
    EXPECT_EQ(run.mExitCode, kExitOk) << run.mErr;
    EXPECT_NE(run.mOut.find("wrote 20000 frames of 4 channels"), std::string::npos) << run.mOut;
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(fs::is_symlink(out), c.mLink);
    EXPECT_EQ(FilesIn(dir), files);
  }
}

// A device node of the test's own, one that discards what it is given as /dev/null does.
TEST(HostOutputTest, WritesADeviceInPlace)
{
  krbtest::TempFolder dir;
  const fs::path device = dir / "null";
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  const int fd = open(device.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    GTEST_SKIP() << "the temporary folder's file system does not open device nodes: " << std::strerror(errno);
  close(fd);

  const auto run = test::RunHost(test::ShortRenderArgs(device.string()));
  EXPECT_EQ(run.mExitCode, kExitOk) << run.mErr;
  EXPECT_NE(run.mOut.find("wrote 20000 frames"), std::string::npos) << run.mOut;
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_EQ(FilesIn(dir), std::vector<fs::path>{"null"});
}

// --out /dev/stdout with the standard output a pipe (through a link of the test's own to what
// /dev/stdout links to): the pipe carries the WAV file and nothing else, the report goes to standard
// error.
TEST(HostOutputTest, WritesTheStandardOutputAsAPipeWithTheReportOnStandardError)
{
  krbtest::TempFolder dir;
  const fs::path link = dir / "stdout";
  fs::create_symlink("/proc/self/fd/1", link);
  const fs::path got = dir / "got.wav";
  std::vector<std::string> args = {"-c", "got=$1; shift; { \"$@\"; echo \"exit $?\" >&2; } | cat >\"$got\"", "sh",
                                   got.string(), test::HostProgram().string()};
  const auto render = test::ShortRenderArgs(link.string());
  args.insert(args.end(), render.begin(), render.end());
  const auto run = test::RunProgram("/bin/sh", args);
  EXPECT_NE(run.mErr.find("exit 0"), std::string::npos) << run.mErr;
  EXPECT_NE(run.mErr.find("wrote 20000 frames of 4 channels to " + link.string()), std::string::npos) << run.mErr;
  EXPECT_TRUE(test::ReadBytes(got) == test::ShortRenderBytes());
  EXPECT_TRUE(fs::is_symlink(link));
}

// A reader that stops reading part-way fails the render with the reason, rather than a silent death.
TEST(HostOutputTest, StopsWithAMessageWhenThePipesReaderGoesAway)
{
  krbtest::TempFolder dir;
  const fs::path fifo = dir / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << std::strerror(errno);
  FifoReader reader(fifo, 1);
  const auto run = test::RunHost(test::ShortRenderArgs(fifo.string()));
  EXPECT_FALSE(reader.Bytes().empty());
  EXPECT_EQ(run.mExitCode, kExitFailure) << run.mOut;
  EXPECT_NE(run.mErr.find("Broken pipe"), std::string::npos) << run.mErr;
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// Starts krbhost with the signals at their default actions, its output in files.
pid_t StartHost(const std::vector<std::string>& args, const fs::path& out, const fs::path& err)
{
  std::vector<std::string> all = {test::HostProgram().string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    sigaddset(&defaults, signal);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0)
    pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Ctrl-C, a kill or a closed terminal during a long render: the file being written goes, one already
// at FILE stays as it was, and the program ends by the signal (which a shell reports as 128 + signal).
TEST(HostOutputTest, AnInterruptedRenderRemovesItsTemporaryFile)
{
  struct SignalCase
  {
    int mSignal;
    bool mExisting;
  };
  const SignalCase kCases[] = {{SIGINT, true}, {SIGTERM, false}, {SIGHUP, true}};
  for (const SignalCase& c : kCases)
  {
    SCOPED_TRACE(strsignal(c.mSignal));
    krbtest::TempFolder dir;
    krbtest::TempFolder logs;
    const fs::path out = dir / "out.wav";
    if (c.mExisting)
      std::ofstream(out, std::ios::binary) << "an earlier render";
    // An hour: far longer than the test lets it run.
    const pid_t pid = StartHost({"render", test::FixtureBundle().string(), "--out", out.string(), "--seconds", "3600"},
                                logs / "out.txt", logs / "err.txt");
    ASSERT_GT(pid, 0);
    struct Reaper
    {
      pid_t mPid;
      int mStatus = 0;
      bool mReaped = false;
      bool Ended()
      {
        mReaped = mReaped || waitpid(mPid, &mStatus, WNOHANG) == mPid;
        return mReaped;
      }
      ~Reaper()
      {
        if (!Ended())
        {
          kill(mPid, SIGKILL);
          waitpid(mPid, &mStatus, 0);
        }
      }
    } reaper{pid};

    // Under way: a file beside FILE that has grown past a megabyte.
    bool growing = false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!growing && !reaper.Ended() && std::chrono::steady_clock::now() < deadline)
    {
      std::error_code ignored;
      for (const auto& entry : fs::directory_iterator(dir.Path()))
        growing = growing || (entry.path() != out && entry.file_size(ignored) > (1u << 20));
      if (!growing)
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(growing) << test::ReadBytes(logs / "err.txt");

    ASSERT_EQ(kill(pid, c.mSignal), 0);
    ASSERT_EQ(waitpid(pid, &reaper.mStatus, 0), pid);
    reaper.mReaped = true;
    EXPECT_TRUE(WIFSIGNALED(reaper.mStatus) && WTERMSIG(reaper.mStatus) == c.mSignal) << reaper.mStatus;
    EXPECT_EQ(FilesIn(dir), c.mExisting ? std::vector<fs::path>{"out.wav"} : std::vector<fs::path>{});
    if (c.mExisting)
    {
      EXPECT_EQ(test::ReadBytes(out), "an earlier render");
    }
  }
}

} // namespace
} // namespace krb::host
