#pragma once

// The host's main thread at rest, as a test drives it, so that the plug-in's idle tick runs (needs
// krb_hostlib). On Linux the host context offers the plug-in the run loop that RunUntil and RunTicks pump, as several
// Linux hosts do; on Windows the plug-in's own timer ticks on the thread that made the plug-in, and RunUntil and
// RunTicks pump that thread's messages.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Eventually.h"

#include "HostModule.h"
#include "HostPlugin.h"

#ifdef _WIN32
#include "WinMessages.h"
#else
#include "HostRunLoop.h"
#endif

namespace krbtest
{
class HostIdle
{
public:
  // Loads the bundle, its host context offering the idle's run loop (Linux), and finds its one class;
  // a failure fails the test (and gives null).
  std::shared_ptr<krb::host::HostModule> Load(const std::filesystem::path& bundle, const krb::host::ClassInfo*& info)
  {
    std::string error;
    auto module = krb::host::HostModule::Load(bundle, error);
    EXPECT_TRUE(module) << error;
    if (!module)
      return nullptr;
#ifndef _WIN32
    module->HostContext()->OfferRunLoop(mLoop.get());
#endif
    info = module->FindClass("", error);
    EXPECT_TRUE(info) << error;
    return info ? module : nullptr;
  }

  // The bundle's one class, created and initialized on this thread with the idle tick of this thread;
  // a failure fails the test (and gives null).
  std::unique_ptr<krb::host::HostPlugin> Open(const std::filesystem::path& bundle)
  {
    const krb::host::ClassInfo* info = nullptr;
    auto module = Load(bundle, info);
    if (!module)
      return nullptr;
    std::string error;
    auto plugin = krb::host::HostPlugin::Create(module, *info, error);
    EXPECT_TRUE(plugin) << error;
    if (plugin && !plugin->Initialize(error))
    {
      ADD_FAILURE() << error;
      return nullptr;
    }
    return plugin;
  }

  // The host's main thread idles until the condition holds (true) or the time is up (false): the
  // plug-in's idle tick runs on it meanwhile.
  bool RunUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs)
  {
#ifdef _WIN32
    return PumpMessagesUntil(condition, static_cast<DWORD>(timeoutMs));
#else
    return mLoop->RunUntil(condition, timeoutMs);
#endif
  }

  // The host's main thread idles until the plug-in's idle timer (every timer of the thread) has ticked
  // `count` more times: what a test waits for before it shows that a tick did nothing more. A failure
  // fails the test.
  void RunTicks(int count, int timeoutMs = kWaitMs)
  {
#ifdef _WIN32
    EXPECT_TRUE(PumpTimerMessages(static_cast<unsigned long long>(count), static_cast<DWORD>(timeoutMs)))
      << "the idle timer did not tick " << count << " times in " << timeoutMs << " ms";
#else
    const std::vector<krb::host::HostRunLoop::TimerInfo> before = mLoop->Timers();
    EXPECT_TRUE(
      mLoop->RunUntil([&] { return mLoop->TimersCalledSince(before, static_cast<std::uint64_t>(count)); }, timeoutMs))
      << "the idle timer did not tick " << count << " times in " << timeoutMs << " ms";
#endif
  }

#ifndef _WIN32
  // The run loop of the host's main thread that the context offers.
  krb::host::HostRunLoop& Loop() const { return *mLoop; }

private:
  Steinberg::IPtr<krb::host::HostRunLoop> mLoop = Steinberg::owned(new krb::host::HostRunLoop);
#endif
};
} // namespace krbtest
