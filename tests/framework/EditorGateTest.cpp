// The editor gate between a host's run-loop callbacks and its calls into the editor, across threads
// (run under ThreadSanitizer too): a callback never waits and does nothing while anyone is inside, a
// host call enters again on its own thread and waits for a callback on another, and a disconnected
// run-loop handler calls nothing, even after its plug-in is gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vst3/EditorGate.h"
#ifndef _WIN32
#include "vst3/RunLoopHandlerLinux.h"
#endif

namespace
{
constexpr auto kDeadline = std::chrono::seconds(10);

// Whether a callback on a thread of its own gets in now.
bool CallbackEntersOnAnotherThread(EditorGate& gate)
{
  return std::async(std::launch::async, [&gate] { return static_cast<bool>(EditorGate::TryScope(gate)); }).get();
}

// Events in the order the threads saw them.
class Log
{
public:
  void Add(const std::string& event)
  {
    const std::lock_guard lock(mMutex);
    mEvents.push_back(event);
  }
  std::vector<std::string> Events() const
  {
    const std::lock_guard lock(mMutex);
    return mEvents;
  }

private:
  mutable std::mutex mMutex;
  std::vector<std::string> mEvents;
};
} // namespace

TEST(EditorGateTest, ACallbackGetsInOnlyWhileNobodyIsInside)
{
  EditorGate gate;
  EXPECT_TRUE(CallbackEntersOnAnotherThread(gate));
  {
    const EditorGate::Scope hostCall(gate);
    // Neither on another thread nor on the host call's own (a host running its loop inside the call).
    EXPECT_FALSE(CallbackEntersOnAnotherThread(gate));
    EXPECT_FALSE(EditorGate::TryScope(gate));
    {
      // The host call enters again on its own thread (onSize inside resizeView).
      const EditorGate::Scope nested(gate);
      EXPECT_FALSE(CallbackEntersOnAnotherThread(gate));
    }
    // Host calls do not wait for each other: only against the callbacks does the gate order them.
    std::async(std::launch::async, [&gate] { const EditorGate::Scope other(gate); }).get();
    EXPECT_FALSE(CallbackEntersOnAnotherThread(gate));
  }
  {
    const EditorGate::TryScope callback(gate);
    ASSERT_TRUE(callback);
    // A second callback, on this thread or another, does nothing while the first runs.
    EXPECT_FALSE(EditorGate::TryScope(gate));
    EXPECT_FALSE(CallbackEntersOnAnotherThread(gate));
    // The view's calls that the callback leads to (resizeView answered with onSize) get in.
    const EditorGate::Scope hostCallInside(gate);
  }
  EXPECT_TRUE(CallbackEntersOnAnotherThread(gate));
}

// A host call on one thread waits until a callback on another is done, then runs.
TEST(EditorGateTest, AHostCallWaitsForACallbackOnAnotherThread)
{
  EditorGate gate;
  Log log;
  std::promise<void> callbackInside;
  std::promise<void> hostCallStarted;
  std::thread callback([&] {
    const EditorGate::TryScope scope(gate);
    ASSERT_TRUE(scope);
    log.Add("callback in");
    callbackInside.set_value();
    ASSERT_EQ(hostCallStarted.get_future().wait_for(kDeadline), std::future_status::ready);
    // The host call has started: it stays out as long as the callback runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log.Add("callback out");
  });
  ASSERT_EQ(callbackInside.get_future().wait_for(kDeadline), std::future_status::ready);
  std::thread hostCall([&] {
    hostCallStarted.set_value();
    const EditorGate::Scope scope(gate);
    log.Add("host call in");
  });
  callback.join();
  hostCall.join();
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"callback in", "callback out", "host call in"}));
}

#ifndef _WIN32
using namespace Steinberg;

TEST(EditorGateTest, ADisconnectedHandlerCallsNothingEvenAfterItsPluginIsGone)
{
  auto gate = std::make_shared<EditorGate>();
  std::atomic<int> calls{0};
  auto* handler = new RunLoopTimerHandler(gate, [&calls] { ++calls; });
  handler->onTimer();
  EXPECT_EQ(calls.load(), 1);
  {
    // Refused while a host call is inside, on this thread or any other.
    const EditorGate::Scope hostCall(*gate);
    handler->onTimer();
    std::thread([handler] { handler->onTimer(); }).join();
  }
  EXPECT_EQ(calls.load(), 1);

  handler->Disconnect();
  // The plug-in goes; the host still holds the handler and calls it.
  gate.reset();
  handler->onTimer();
  std::thread([handler] { handler->onTimer(); }).join();
  EXPECT_EQ(calls.load(), 1);
  handler->release();
}

// Disconnect on one thread waits for a call of the handler on another to end; nothing is called after.
TEST(EditorGateTest, DisconnectWaitsForACallOnAnotherThread)
{
  auto gate = std::make_shared<EditorGate>();
  Log log;
  std::promise<void> callInside;
  std::promise<void> disconnectStarted;
  std::shared_future<void> started = disconnectStarted.get_future().share();
  std::atomic<int> calls{0};
  auto* handler = new RunLoopEventHandler(gate, [&] {
    if (++calls > 1)
      return;
    log.Add("call in");
    callInside.set_value();
    ASSERT_EQ(started.wait_for(kDeadline), std::future_status::ready);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    log.Add("call out");
  });
  std::thread host([handler] { handler->onFDIsSet(0); });
  ASSERT_EQ(callInside.get_future().wait_for(kDeadline), std::future_status::ready);
  std::thread closing([&] {
    disconnectStarted.set_value();
    handler->Disconnect();
    log.Add("disconnected");
  });
  host.join();
  closing.join();
  handler->onFDIsSet(0);
  EXPECT_EQ(calls.load(), 1);
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"call in", "call out", "disconnected"}));
  handler->release();
}
#endif
