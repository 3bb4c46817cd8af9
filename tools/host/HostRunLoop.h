#pragma once
// The host's run loop on Linux (Linux::IRunLoop): the file descriptors and timers that a plug-in
// registers, called on the thread that pumps the loop. One loop stands for the host's main thread:
// the editor window's frame lends it to a view, and the host context offers it to the plug-ins of
// its module when the host turns that on (HostApplication::OfferRunLoop).
//
// A loop can also behave as some hosts do that break the rule that a plug-in's handlers run on the
// host's UI thread only: an engine thread of its own calls every registered handler every few
// milliseconds beside the thread that pumps the loop, and the loop runs the handlers from inside the
// plug-in's calls to it. Its own lists are safe from any thread: handlers are called without its
// lock held and with a reference of the loop's own.

#include "HostObject.h"
#include "RunPasses.h"

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace krb::host
{

class HostRunLoop : public HostObject<Steinberg::Linux::IRunLoop>
{
public:
  using Clock = std::chrono::steady_clock;

  ~HostRunLoop() override;

  // A registered timer as the loop sees it: mCalls counts the loop's calls of it since it was registered.
  struct TimerInfo
  {
    Steinberg::Linux::ITimerHandler* mHandler;
    Steinberg::Linux::TimerInterval mInterval;
    std::uint64_t mCalls;
  };

  // IRunLoop. The loop holds a reference to each registered handler until it is unregistered.
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  // One pass: waits for the registered file descriptors (and extraFd, when not negative) at most
  // until the next timer is due or maxWait has passed, then calls the handlers whose descriptor is
  // ready and the timers that are due.
  void RunOnce(int extraFd, std::chrono::milliseconds maxWait);
  // Passes until the time is up.
  void RunFor(int milliseconds);
  // Passes until the condition holds or the time is up; true when it held.
  bool RunUntil(const std::function<bool()>& condition, int timeoutMs);

  // What is registered: file-descriptor handlers and timers together, and the timers in the order
  // they were registered.
  std::size_t Registrations() const;
  std::vector<TimerInfo> Timers() const;
  // Whether every timer of `before` that is still registered has been called `count` more times since;
  // true when none is. What a test waits for to know that the loop has ticked.
  bool TimersCalledSince(const std::vector<TimerInfo>& before, std::uint64_t count) const;

  // Calls every registered file-descriptor handler and timer once, on the calling thread, whether
  // its descriptor is ready or its time has come or not, as a host's engine thread does.
  void CallEveryHandler();
  // Starts an engine thread that calls every handler (CallEveryHandler) every periodMs milliseconds
  // (0: one pass after the other), until StopEngineThread or the loop's end. A handler that the
  // plug-in unregisters meanwhile may still be called once, through the reference the pass holds.
  void StartEngineThread(int periodMs = 25);
  void StopEngineThread();
  // How many passes the engine thread has made.
  int EnginePasses() const { return mEnginePasses.load(); }
  // When on, the host also calls every handler at the end of the plug-in's calls to it, on the
  // plug-in's calling thread: the loop inside registrations, the editor window's frame inside
  // resizeView (a test may add the component handler's calls with its listener).
  void CallHandlersInsidePluginCalls(bool on) { mCallInsidePluginCalls = on; }
  bool CallsHandlersInsidePluginCalls() const { return mCallInsidePluginCalls; }

private:
  struct Handler
  {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };
  struct Timer
  {
    Steinberg::Linux::ITimerHandler* handler;
    Steinberg::Linux::TimerInterval interval;
    Clock::time_point due;
    std::uint64_t calls;
  };
  // With the lock held.
  bool IsRegistered(Steinberg::Linux::IEventHandler* handler) const;

  // After one of the plug-in's calls to the loop.
  void EndOfPluginCall();

  mutable std::mutex mMutex; // the lists
  std::vector<Handler> mHandlers;
  std::vector<Timer> mTimers;

  std::thread mEngine;
  std::mutex mEngineMutex;
  std::condition_variable mEngineWake;
  bool mEngineStop = false;
  std::atomic<int> mEnginePasses{0};
  std::atomic<bool> mCallInsidePluginCalls{false};
};

} // namespace krb::host
