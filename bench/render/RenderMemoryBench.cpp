// Peak resident memory of `krbhost render` writing one bus of the demo kit (kitgen's kit and state:
// the groove in Run mode) to a WAV file, for 1 s, 60 s and 600 s of audio. Each render is a child
// process, so its peak is its own (wait4's ru_maxrss). The report ends with each render's peak as a
// ratio to the 1 s render's: a render that writes its file as it goes stays close to 1 however long
// it is.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TempFolder.h"

extern char** environ;

namespace
{
const int kSeconds[] = {1, 60, 600};

struct ChildRun
{
  int mExitCode = -1;
  double mPeakMiB = 0.0;
  std::string mErr;
};

// Runs a program of the build with its standard output thrown away and its standard error kept.
ChildRun RunChild(const std::vector<std::string>& args, const std::filesystem::path& errFile)
{
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ChildRun run;
  if (spawned != 0)
  {
    run.mErr = "cannot start " + args[0];
    return run;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status))
    run.mExitCode = WEXITSTATUS(status);
  run.mPeakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // Linux counts it in KiB
  std::ifstream err(errFile);
  run.mErr.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

// The demo kit and its state, made once by kitgen as scripts/demo.sh makes them.
std::unique_ptr<krbtest::TempFolder> gFolder;
std::string gKitError;

void MakeDemoState()
{
  gFolder = std::make_unique<krbtest::TempFolder>();
  const ChildRun run =
    RunChild({KRB_KITGEN_PROGRAM, "--out", (*gFolder / "kit").string(), "--state", (*gFolder / "demo.state").string()},
             *gFolder / "kitgen.err");
  if (run.mExitCode != 0)
    gKitError = "kitgen failed: " + run.mErr;
}

void BM_RenderOneBus(benchmark::State& state, int seconds)
{
  if (!gKitError.empty())
  {
    state.SkipWithError(gKitError.c_str());
    return;
  }
  const std::filesystem::path out = *gFolder / "out.wav";
  ChildRun run;
  for (auto _ : state)
  {
    run = RunChild({KRB_HOST_PROGRAM, "render", KRB_PLUGIN_BUNDLE, "--state-in", (*gFolder / "demo.state").string(),
                    "--seconds", std::to_string(seconds), "--buses", "0", "--out", out.string()},
                   *gFolder / "krbhost.err");
  }
  std::error_code ignored;
  std::filesystem::remove(out, ignored);
  if (run.mExitCode != 0)
  {
    state.SkipWithError(("krbhost failed: " + run.mErr).c_str());
    return;
  }
  state.counters["peak_MiB"] = run.mPeakMiB;
}

// Prints every render as usual, then each peak and its ratio to the 1 s render's.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
    {
      const auto peak = run.counters.find("peak_MiB");
      if (!run.error_occurred && peak != run.counters.end())
        mPeakMiB[run.run_name.function_name] = peak->second.value;
    }
  }
  void Finalize() override
  {
    ConsoleReporter::Finalize();
    const auto baseline = mPeakMiB.find(Name(kSeconds[0]));
    if (baseline == mPeakMiB.end())
      return;
    std::printf("\npeak resident memory of krbhost render --state-in demo.state --buses 0 --seconds S\n");
    for (const int seconds : kSeconds)
    {
      const auto peak = mPeakMiB.find(Name(seconds));
      if (peak != mPeakMiB.end())
        std::printf("  %4d s: %8.1f MiB, ratio %6.2f\n", seconds, peak->second, peak->second / baseline->second);
    }
    std::printf("(goal: every ratio close to 1)\n");
  }

  static std::string Name(int seconds) { return "BM_RenderOneBus/" + std::to_string(seconds) + "s"; }

private:
  std::map<std::string, double> mPeakMiB;
};
} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  MakeDemoState();
  for (const int seconds : kSeconds)
    benchmark::RegisterBenchmark(RatioReporter::Name(seconds).c_str(), BM_RenderOneBus, seconds)
      ->Iterations(1)
      ->Unit(benchmark::kSecond)
      ->UseRealTime();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  gFolder.reset();
  return 0;
}
