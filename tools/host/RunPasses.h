#pragma once
// How the host's loops wait for something to happen: pass after pass until it has, within a deadline.

#include <chrono>
#include <functional>

namespace krb::host
{
// How long a host waits by default for something that should happen at once, even on a busy machine.
constexpr int kWaitMs = 10000;

// Runs passes until the condition holds or the time is up; true when it held.
inline bool RunPassesUntil(const std::function<bool()>& condition, int timeoutMs, const std::function<void()>& pass)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition())
  {
    if (std::chrono::steady_clock::now() >= end)
      return condition();
    pass();
  }
  return true;
}
} // namespace krb::host
