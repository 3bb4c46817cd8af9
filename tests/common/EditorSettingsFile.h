#pragma once

// The editor's settings file, the one that every instance on the machine shares, for the life of a
// test: on Linux in a settings folder of the test's own (TempConfigHome), on Windows in the common
// application data folder, where a file that was there before is put aside and put back afterwards in
// a way that a test killed midway cannot lose (MachineFileAside).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <shlobj.h>

#include "MachineFileAside.h"
#else
#include "TempConfigHome.h"
#endif

namespace krbtest
{
class EditorSettingsFile
{
public:
#ifdef _WIN32
  const std::filesystem::path& Path() const { return mFile; }
#else
  std::filesystem::path Path() const { return mHome.SettingsFile(); }
#endif

  // Writes the file as the plug-in does, with the scale in it.
  void WriteScale(const std::string& scale) const
  {
    std::filesystem::create_directories(Path().parent_path());
    std::ofstream(Path()) << "{\n\t\"guiSize\": \"" << scale << "\"\n}";
  }
  // The scale the file holds, or -1 when it holds none.
  double ReadScale() const
  {
    std::ifstream file(Path(), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t start = content.find(": \"");
    return start == std::string::npos ? -1.0 : std::stod(content.substr(start + 3));
  }

private:
#ifdef _WIN32
  static std::filesystem::path MachinesFile()
  {
    wchar_t folder[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, folder, CSIDL_COMMON_APPDATA, FALSE);
    return std::filesystem::path(folder) / L"Ombrix" / L"Krellbinder" / L"settings.json";
  }
  std::filesystem::path mFile = MachinesFile();
  MachineFileAside mAside{mFile};
#else
  TempConfigHome mHome;
#endif
};
} // namespace krbtest
