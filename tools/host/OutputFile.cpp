/*
 * Gathers the platform-independent parts of OutputFile: failing, which discards what was opened,
 * and making temporary names.
 */
#include "OutputFile.h"

#include <random>

namespace krb::host
{

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Failed(const std::string& what, std::string& error)
{
  error = what;
  Discard();
  return false;
}

std::filesystem::path OutputFile::TemporaryName()
{
  static std::mt19937_64 random{std::random_device{}()};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = ".krb-";
  // Ten characters from 36, new on each call; Open tries again when a name is taken.
  for (int i = 0; i < 10; ++i)
    name += kDigits[random() % 36];
  return name + ".tmp";
}

} // namespace krb::host
