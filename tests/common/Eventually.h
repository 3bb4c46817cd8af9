#pragma once

// How a test waits for something to happen: it checks again and again, with a pass of whatever makes
// it happen in between (a host's loop, or nothing but time while another thread works), until it
// holds or a deadline of seconds has passed. A busy machine only makes the wait longer.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace krbtest
{
// The deadline of a wait for something that should happen at once.
constexpr int kWaitMs = 10000;

// Checks (a check gives a bool or an AssertionResult) until it holds, with a pass between checks; the
// last result, which on failure says what the check saw last.
template <class Check, class Pass>
::testing::AssertionResult Eventually(Check check, Pass pass, int timeoutMs = kWaitMs)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;)
  {
    const auto result = ::testing::AssertionResult(check());
    if (result)
      return result;
    if (std::chrono::steady_clock::now() >= end)
      return ::testing::AssertionResult(result) << " (still so after " << timeoutMs << " ms)";
    pass();
  }
}

// Until a condition that another thread brings about holds.
template <class Condition>
::testing::AssertionResult WaitUntil(Condition condition, int timeoutMs = kWaitMs)
{
  return Eventually(
    condition, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, timeoutMs);
}
} // namespace krbtest
