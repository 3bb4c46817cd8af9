// The tests' way of using a file of the machine's in place (the editor's settings file on Windows): a
// test that dies between putting the file aside and putting it back, killed as a test program that
// hangs is killed, never costs the machine its file, however many such runs come before the next
// whole one.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "MachineFileAside.h"
#include "TempFolder.h"

namespace
{
namespace fs = std::filesystem;

std::optional<std::string> Content(const fs::path& path)
{
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Write(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Ends this process at once, as a kill does: no destructor runs.
[[noreturn]] void Killed()
{
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 9);
#else
  std::raise(SIGKILL);
#endif
  std::abort();
}

#ifdef _WIN32
const auto kWasKilled = ::testing::ExitedWithCode(9);
#else
const auto kWasKilled = ::testing::KilledBySignal(SIGKILL);
#endif

struct Case
{
  const char* what;
  std::optional<std::string> machines; // the machine's file before any test, or none
  int deadRuns;                        // test runs killed midway before a whole one
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.what; }

class MachineFileAsideTest : public ::testing::TestWithParam<Case>
{};

// The killed runs are child processes (death tests). Where the child runs the test anew from its start
// (Windows), it finds the parent's folder in the environment and leaves the files as the parent had them.
constexpr const char* kFolderVariable = "KRB_TEST_MACHINE_FOLDER";

void SetFolderVariable(const std::string& value)
{
#ifdef _WIN32
  _putenv_s(kFolderVariable, value.c_str());
#else
  setenv(kFolderVariable, value.c_str(), 1);
#endif
}

TEST_P(MachineFileAsideTest, KilledTestRunsNeverCostTheMachineItsFile)
{
  const Case& c = GetParam();
  const char* given = std::getenv(kFolderVariable);
  const char* parents = given && *given ? given : nullptr;
  std::optional<krbtest::TempFolder> machine;
  if (!parents)
    machine.emplace();
  const fs::path folder = parents ? fs::path(parents) : machine->Path();
  const fs::path file = folder / "settings.json";
  if (!parents && c.machines)
    Write(file, *c.machines);
  SetFolderVariable(folder.string());

  for (int run = 0; run < c.deadRuns; ++run)
  {
    SCOPED_TRACE("killed run " + std::to_string(run + 1));
    EXPECT_EXIT(
      {
        krbtest::MachineFileAside aside(file);
        Write(file, "the test's " + std::to_string(run));
        Killed();
      },
      kWasKilled, "");
    // Killed midway: the test's file is where the machine's was.
    EXPECT_EQ(Content(file), "the test's " + std::to_string(run));
  }
  SetFolderVariable(""); // unset
  {
    krbtest::MachineFileAside aside(file);
    EXPECT_EQ(Content(file), std::nullopt) << "a test starts without the machine's file";
    Write(file, "the whole run's");
  }
  EXPECT_EQ(Content(file), c.machines);
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), c.machines ? 1 : 0);
}

const Case kCases[] = {
  {"AFileAndNoDeadRun", std::string("{\"guiSize\": \"1.750000\"}"), 0},
  {"AFileAndOneDeadRun", std::string("{\"guiSize\": \"1.750000\"}"), 1},
  {"AFileAndTwoDeadRuns", std::string("{\"guiSize\": \"1.750000\"}"), 2},
  {"NoFileAndNoDeadRun", std::nullopt, 0},
  {"NoFileAndOneDeadRun", std::nullopt, 1},
  {"NoFileAndTwoDeadRuns", std::nullopt, 2},
};
INSTANTIATE_TEST_SUITE_P(Machines, MachineFileAsideTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });
} // namespace
