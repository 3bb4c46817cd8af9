// A Linux host whose context offers the run loop of its main thread: the plug-in's idle tick runs from
// that loop with no editor open, and the plug-in leaves nothing of its own in the loop once the host is
// done with it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Eventually.h"
#include "HostIdle.h"
#include "HostModule.h"
#include "HostPlugin.h"
#include "HostRunLoop.h"

using namespace krb::host;
using namespace Steinberg;

namespace
{
constexpr Vst::ParamID kModeButton = 80;
constexpr Vst::ParamID kHostSyncButton = kModeButton + 2;

// A component of the bundle's class, initialized with the module's host context, as a host that will
// let it go without terminating it makes one; null (and a failure) when that fails.
Vst::IComponent* InitializedComponent(HostModule& module, const ClassInfo& info)
{
  void* obj = nullptr;
  EXPECT_EQ(module.Factory()->createInstance(reinterpret_cast<const char*>(info.mCid),
                                             reinterpret_cast<const char*>(Vst::IComponent::iid.toTUID()), &obj),
            kResultOk);
  auto* component = static_cast<Vst::IComponent*>(obj);
  if (component && component->initialize(module.HostContext()) != kResultOk)
  {
    ADD_FAILURE() << "initialize failed";
    component->release();
    return nullptr;
  }
  return component;
}

class HostRunLoopTest : public testing::Test
{
protected:
  krbtest::HostIdle mIdle;
  HostRunLoop* mLoop = &mIdle.Loop();
};
} // namespace

// The host hears of the other mode buttons that its own write moved, not inside that write but at the
// next tick of its run loop, on the thread that runs the loop, although no editor was ever opened.
TEST_F(HostRunLoopTest, HostWriteIsAnnouncedFromTheContextsRunLoopWithoutAnEditor)
{
  auto plugin = mIdle.Open(KRB_PLUGIN_BUNDLE);
  ASSERT_TRUE(plugin);
  plugin->Handler().Clear();
  bool inside = false;
  std::vector<std::string> callsInside;
  plugin->Handler().SetListener([&](const HandlerCall& call) {
    if (inside)
      callsInside.push_back(HandlerCallName(call.mCall));
  });
  inside = true;
  ASSERT_EQ(plugin->Controller()->setParamNormalized(kHostSyncButton, 1.0), kResultOk);
  inside = false;
  plugin->Handler().SetListener(nullptr);
  EXPECT_TRUE(callsInside.empty()) << callsInside.front();
  EXPECT_EQ(plugin->Controller()->getParamNormalized(kModeButton), 0.0);

  EXPECT_TRUE(mIdle.RunUntil([&] { return plugin->Handler().Count(EHandlerCall::kRestartComponent) > 0; }));
  const std::vector<HandlerCall> calls = plugin->Handler().Calls();
  ASSERT_EQ(plugin->Handler().Count(EHandlerCall::kRestartComponent), 1u);
  for (const HandlerCall& call : calls)
  {
    EXPECT_EQ(call.mThread, std::this_thread::get_id()) << HandlerCallName(call.mCall);
    if (call.mCall == EHandlerCall::kRestartComponent)
    {
      EXPECT_EQ(call.mFlags, Vst::kParamValuesChanged);
    }
  }
  // Told once; the following ticks have nothing more to say.
  mIdle.RunTicks(2);
  EXPECT_EQ(plugin->Handler().Count(EHandlerCall::kRestartComponent), 1u);
}

// Whichever way the host lets the plug-in go, the loop keeps no handler of it, so it never calls into
// a plug-in that is done or gone; initialised again, the plug-in ticks from the loop again.
TEST_F(HostRunLoopTest, TerminateAndReleaseLeaveNoHandlerInTheLoop)
{
  {
    auto plugin = mIdle.Open(KRB_PLUGIN_BUNDLE);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(mLoop->Registrations(), 1u);
    plugin->Terminate();
    EXPECT_EQ(mLoop->Registrations(), 0u);

    std::string error;
    ASSERT_TRUE(plugin->Initialize(error)) << error;
    EXPECT_EQ(mLoop->Registrations(), 1u);
    plugin->Handler().Clear();
    ASSERT_EQ(plugin->Controller()->setParamNormalized(kHostSyncButton, 1.0), kResultOk);
    EXPECT_TRUE(mIdle.RunUntil([&] { return plugin->Handler().Count(EHandlerCall::kRestartComponent) > 0; }));
    mIdle.RunTicks(2);
    EXPECT_EQ(plugin->Handler().Count(EHandlerCall::kRestartComponent), 1u);
    plugin->Terminate();
    EXPECT_EQ(mLoop->Registrations(), 0u);
  }

  // A host that releases the component without terminating it.
  const ClassInfo* info = nullptr;
  auto module = mIdle.Load(KRB_PLUGIN_BUNDLE, info);
  ASSERT_TRUE(module);
  Vst::IComponent* component = InitializedComponent(*module, *info);
  ASSERT_TRUE(component);
  EXPECT_EQ(mLoop->Registrations(), 1u);
  component->release();
  EXPECT_EQ(mLoop->Registrations(), 0u);
  // The loop runs on with nothing of the plug-in's in it (a few passes; there is nothing to wait for).
  mLoop->RunFor(50);
}

// A host whose engine thread runs the handlers of its loop without a pause beside its main thread, and
// that lets each plug-in go without terminating it: the tick that the engine thread may be running
// ends before any part of the plug-in goes, and none reaches it after (run under the sanitizers).
TEST(HostRunLoopThreadsTest, APluginLetGoWhileAnotherThreadTicksIsNotReachedAfter)
{
  krbtest::HostIdle idle;
  HostRunLoop& loop = idle.Loop();
  const ClassInfo* info = nullptr;
  auto module = idle.Load(KRB_PLUGIN_BUNDLE, info);
  ASSERT_TRUE(module);
  loop.StartEngineThread(0);
  for (int i = 0; i < 30; ++i)
  {
    Vst::IComponent* component = InitializedComponent(*module, *info);
    ASSERT_TRUE(component);
    // The engine thread is at the plug-in's tick.
    const int passes = loop.EnginePasses();
    EXPECT_TRUE(krbtest::WaitUntil([&] { return loop.EnginePasses() >= passes + 3; }));
    component->release();
  }
  loop.StopEngineThread();
  EXPECT_EQ(loop.Registrations(), 0u);
}
