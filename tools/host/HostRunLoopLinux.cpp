/*
 * Implements the Linux run loop. Registration calls take a reference and push onto lists guarded
 * by mMutex; the unregister calls release that reference. RunOnce snapshots the handlers, then
 * polls their descriptors with a timeout no longer than the wait for the nearest timer. It then
 * calls the ready handlers and the due timers, checking again that each is still registered and
 * holding a reference of its own across the call, so that plug-in code never runs under mMutex.
 * CallEveryHandler skips those checks, and the engine thread calls it on a period.
 */
#include "HostRunLoop.h"

#include <poll.h>

#include <algorithm>

using namespace Steinberg;

namespace krb::host
{

HostRunLoop::~HostRunLoop() { StopEngineThread(); }

tresult PLUGIN_API HostRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  if (!handler || fd < 0)
    return kInvalidArgument;
  // The reference is taken before the lock and is released only by unregisterEventHandler.
  handler->addRef();
  {
    const std::lock_guard lock(mMutex);
    mHandlers.push_back({handler, fd});
  }
  // Called after the lock's scope has ended: CallEveryHandler takes mMutex itself, and std::mutex
  // is not recursive, so calling it inside the block would deadlock.
  EndOfPluginCall();
  return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  {
    const std::lock_guard lock(mMutex);
    const auto it =
      std::find_if(mHandlers.begin(), mHandlers.end(), [&](const Handler& h) { return h.handler == handler; });
    if (it == mHandlers.end())
      return kInvalidArgument;
    // find_if removes only the first match, so a handler registered twice needs two unregister
    // calls.
    it->handler->release();
    mHandlers.erase(it);
  }
  EndOfPluginCall();
  return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  // A zero interval is refused: such a timer would be due on every pass and would make every poll
  // wait zero.
  if (!handler || milliseconds == 0)
    return kInvalidArgument;
  handler->addRef();
  {
    const std::lock_guard lock(mMutex);
    // The first call is due one interval from now, and calls starts at 0 for TimersCalledSince.
    mTimers.push_back({handler, milliseconds, Clock::now() + std::chrono::milliseconds(milliseconds), 0});
  }
  EndOfPluginCall();
  return kResultTrue;
}

tresult PLUGIN_API HostRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  {
    const std::lock_guard lock(mMutex);
    const auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; });
    if (it == mTimers.end())
      return kInvalidArgument;
    it->handler->release();
    mTimers.erase(it);
  }
  EndOfPluginCall();
  return kResultTrue;
}

void HostRunLoop::RunOnce(int extraFd, std::chrono::milliseconds maxWait)
{
  auto wait = maxWait;
  std::vector<Handler> handlers;
  {
    const std::lock_guard lock(mMutex);
    const auto now = Clock::now();
    // An overdue timer clamps to zero, so poll returns at once. duration_cast truncates, so a
    // timer due in 2.7 ms gives a 2 ms wait and may still not be due afterwards; it is then left
    // for the next pass.
    for (const Timer& timer : mTimers)
      wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::max(timer.due - now, Clock::duration::zero())));
    // The copy lets poll run without the lock; registrations made during the poll are seen only on
    // the next pass.
    handlers = mHandlers;
  }
  std::vector<pollfd> fds;
  for (const Handler& h : handlers)
    fds.push_back({h.fd, POLLIN, 0});
  if (extraFd >= 0)
    fds.push_back({extraFd, POLLIN, 0});
  // fds[i] matches handlers[i] because extraFd goes last; the extra descriptor only ends the wait
  // and is never dispatched.
  poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
  // Handlers may unregister themselves or others while called: each is looked up again first, and held
  // while it is called.
  for (size_t i = 0; i < handlers.size(); ++i)
  {
    // A hang-up or error also dispatches, so the handler sees its descriptor closed or failed.
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
      continue;
    Linux::IEventHandler* handler = nullptr;
    {
      const std::lock_guard lock(mMutex);
      // Only the pointer is matched, so a handler unregistered and registered again meanwhile is
      // still called, with the snapshot's fd.
      if (IsRegistered(handlers[i].handler))
      {
        handler = handlers[i].handler;
        handler->addRef();
      }
    }
    if (handler)
    {
      handler->onFDIsSet(handlers[i].fd);
      handler->release();
    }
  }
  std::vector<Linux::ITimerHandler*> due;
  {
    const std::lock_guard lock(mMutex);
    const auto after = Clock::now();
    for (Timer& timer : mTimers)
      if (timer.due <= after)
      {
        due.push_back(timer.handler);
        // Rearmed from the time of this check, not from the old due time, so a late pass makes one
        // call: a 10 ms timer checked 25 ms late is called once and is next due 10 ms later.
        timer.due = after + std::chrono::milliseconds(timer.interval);
      }
  }
  for (Linux::ITimerHandler* candidate : due)
  {
    Linux::ITimerHandler* handler = nullptr;
    {
      const std::lock_guard lock(mMutex);
      const auto timer =
        std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == candidate; });
      if (timer != mTimers.end())
      {
        // Counted only when the timer is still registered and is actually called.
        ++timer->calls;
        handler = candidate;
        handler->addRef();
      }
    }
    if (handler)
    {
      handler->onTimer();
      handler->release();
    }
  }
}

bool HostRunLoop::RunUntil(const std::function<bool()>& condition, int timeoutMs)
{
  // Each pass waits at most 5 ms unless a timer is due sooner.
  return RunPassesUntil(condition, timeoutMs, [this] { RunOnce(-1, std::chrono::milliseconds(5)); });
}

void HostRunLoop::RunFor(int milliseconds)
{
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  // do-while: RunFor(0) still makes one pass with a zero wait.
  do
  {
    // Once past the end, left is negative and is clamped to a zero wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    RunOnce(-1, std::max(std::chrono::milliseconds(0), left));
  } while (Clock::now() < end);
}

std::size_t HostRunLoop::Registrations() const
{
  const std::lock_guard lock(mMutex);
  return mHandlers.size() + mTimers.size();
}

std::vector<HostRunLoop::TimerInfo> HostRunLoop::Timers() const
{
  const std::lock_guard lock(mMutex);
  std::vector<TimerInfo> timers;
  for (const Timer& timer : mTimers)
    timers.push_back({timer.handler, timer.interval, timer.calls});
  return timers;
}

bool HostRunLoop::TimersCalledSince(const std::vector<TimerInfo>& before, std::uint64_t count) const
{
  const std::lock_guard lock(mMutex);
  return std::all_of(before.begin(), before.end(), [&](const TimerInfo& then) {
    const auto now =
      std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == then.mHandler; });
    // A timer no longer registered counts as done. Example: calls was 3 and count is 2, so this
    // holds once calls reaches 5; a count of 0 holds at once.
    return now == mTimers.end() || now->calls >= then.mCalls + count;
  });
}

void HostRunLoop::CallEveryHandler()
{
  std::vector<Handler> handlers;
  std::vector<Linux::ITimerHandler*> timers;
  {
    const std::lock_guard lock(mMutex);
    // References are taken under the lock, so a handler unregistered during the calls below stays
    // alive until its release here.
    handlers = mHandlers;
    for (const Handler& h : handlers)
      h.handler->addRef();
    for (const Timer& timer : mTimers)
    {
      timer.handler->addRef();
      timers.push_back(timer.handler);
    }
  }
  // As such a host does: from its own list as it was, without asking again whether each handler is
  // still registered.
  for (const Handler& h : handlers)
  {
    h.handler->onFDIsSet(h.fd);
    h.handler->release();
  }
  for (Linux::ITimerHandler* timer : timers)
  {
    timer->onTimer();
    timer->release();
  }
}

void HostRunLoop::StartEngineThread(int periodMs)
{
  // Any thread already running is stopped first, so at most one engine thread runs.
  StopEngineThread();
  mEngineStop = false;
  mEngine = std::thread([this, periodMs] {
    std::unique_lock lock(mEngineMutex);
    // The predicate returns true once mEngineStop is set; periodMs 0 waits zero, so passes run
    // back to back. The lock is dropped during the calls so that StopEngineThread can set the
    // flag.
    while (!mEngineWake.wait_for(lock, std::chrono::milliseconds(periodMs), [this] { return mEngineStop; }))
    {
      lock.unlock();
      CallEveryHandler();
      ++mEnginePasses;
      lock.lock();
    }
  });
}

void HostRunLoop::StopEngineThread()
{
  // Not started, or already joined: nothing to do. The destructor relies on this.
  if (!mEngine.joinable())
    return;
  {
    const std::lock_guard lock(mEngineMutex);
    mEngineStop = true;
  }
  mEngineWake.notify_all();
  mEngine.join();
}

void HostRunLoop::EndOfPluginCall()
{
  if (mCallInsidePluginCalls)
    CallEveryHandler();
}

bool HostRunLoop::IsRegistered(Linux::IEventHandler* handler) const
{
  // The caller must hold mMutex.
  return std::any_of(mHandlers.begin(), mHandlers.end(), [&](const Handler& h) { return h.handler == handler; });
}

} // namespace krb::host
