// Krellbinder's editor in a Linux host that calls the handlers the plug-in registers with its run loop
// from two threads at once: an engine thread of its own calls every timer and file-descriptor handler
// every 25 ms while the host's main thread pumps the loop as usual, and the host runs the handlers from
// inside the plug-in's calls to it too (registrations, resizeView, the component handler's calls).
// The editor opens, draws, takes a click, is resized by the host and by a corner drag, and closes,
// many times over, and keeps working; under the sanitizers nothing is reported.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EditorSettingsFile.h"
#include "EditorSize.h"
#include "Eventually.h"
#include "HostEditor.h"
#include "HostModule.h"
#include "HostPlugin.h"
#include "ViewInHostWindow.h"
#include "HostRunLoop.h"
#include "pluginterfaces/gui/iplugview.h"

using namespace Steinberg;
using krb::host::EditorWindow;
using krb::host::EFrameResize;
using krb::host::HostModule;
using krb::host::HostPlugin;
using krb::host::HostRunLoop;

using krbtest::Size;

namespace
{
constexpr int kCycles = 20;
// Generous for 2 x 20 cycles under a sanitizer; a deadlock ends the program here, not at CTest's limit.
constexpr auto kDeadline = std::chrono::seconds(240);
constexpr Vst::ParamID kFirstStepButton = 28;

// Ends the program when the test has not finished by the deadline: a deadlock fails, it does not hang.
class Watchdog
{
public:
  explicit Watchdog(std::chrono::seconds deadline)
    : mThread([this, deadline] {
      std::unique_lock lock(mMutex);
      if (!mDone.wait_for(lock, deadline, [this] { return mFinished; }))
      {
        std::fprintf(stderr, "the test did not finish within %lld s: deadlock\n",
                     static_cast<long long>(deadline.count()));
        std::abort();
      }
    })
  {
  }
  ~Watchdog()
  {
    {
      const std::lock_guard lock(mMutex);
      mFinished = true;
    }
    mDone.notify_all();
    mThread.join();
  }

private:
  std::mutex mMutex;
  std::condition_variable mDone;
  bool mFinished = false;
  std::thread mThread;
};

struct HostKind
{
  const char* name;
  // Whether the host context offers the run loop too, so that the plug-in's idle tick comes from it
  // for the plug-in's whole life rather than from a timer of the open editor's.
  bool offersRunLoop;
  EFrameResize resize;
};
void PrintTo(const HostKind& kind, std::ostream* out) { *out << kind.name; }
const HostKind kHostKinds[] = {
  {"EditorIdleTimer", false, EFrameResize::kAlways},
  {"ContextRunLoop", true, EFrameResize::kCompareFirst},
};

class EditorInTwoThreadHostTest : public ::testing::TestWithParam<HostKind>, protected krbtest::ViewInHostWindow
{
protected:
  void SetUp() override
  {
    std::string error;
    mModule = HostModule::Load(KRB_PLUGIN_BUNDLE, error);
    ASSERT_TRUE(mModule) << error;
    if (GetParam().offersRunLoop)
      mModule->HostContext()->OfferRunLoop(mLoop.get());
    const krb::host::ClassInfo* info = mModule->FindClass("", error);
    ASSERT_TRUE(info) << error;
    mPlugin = HostPlugin::Create(mModule, *info, error);
    ASSERT_TRUE(mPlugin) << error;
    ASSERT_TRUE(mPlugin->Initialize(error)) << error;
    ASSERT_NE(mPlugin->Controller(), nullptr);
    // As such a host does: the handlers run at the end of the plug-in's calls to it as well.
    mLoop->CallHandlersInsidePluginCalls(true);
    mPlugin->Handler().SetListener([this](const krb::host::HandlerCall&) { mLoop->CallEveryHandler(); });
    mLoop->StartEngineThread(25);
  }
  void TearDown() override
  {
    Close();
    // The plug-in goes while the engine thread goes on calling what the loop still holds; the module
    // stays loaded until the thread has stopped, as a host keeps it.
    if (mPlugin)
      mPlugin->Handler().SetListener(nullptr);
    mPlugin.reset();
    const int passes = mLoop->EnginePasses();
    EXPECT_TRUE(krbtest::WaitUntil([&] { return mLoop->EnginePasses() >= passes + 2; }));
    mLoop->StopEngineThread();
    EXPECT_EQ(mLoop->Registrations(), 0u);
    mModule.reset();
  }

  // One opening: draws, takes a click on step button 0 (which the host hears, on whichever thread the
  // host ran the editor) and a write of the host's to step button 1, grows with a corner drag, takes
  // its first size back from the host, then closes.
  void Cycle(int cycle)
  {
    mSettings.WriteScale("1.000000");
    mView = mPlugin->Controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(mView, nullptr);
    std::string error;
    mWindow = EditorWindow::Open(mView, error, mLoop.get(), GetParam().resize);
    ASSERT_NE(mWindow, nullptr) << error;
    ASSERT_TRUE(mWindow->RunUntil([&] { return mWindow->ViewHasDrawn(); })) << "cycle " << cycle << ": nothing drawn";
    // The engine thread has been at the editor's handlers meanwhile.
    const int passes = mLoop->EnginePasses();
    ASSERT_TRUE(mWindow->RunUntil([&] { return mLoop->EnginePasses() >= passes + 2; }));

    const double stepBefore = mPlugin->Controller()->getParamNormalized(kFirstStepButton);
    mWindow->Click(104 + 26, 455 + 20);
    EXPECT_TRUE(mWindow->RunUntil(
      [&] { return mPlugin->Controller()->getParamNormalized(kFirstStepButton) == 1.0 - stepBefore; }))
      << "cycle " << cycle << ": the click did not reach the core";
    EXPECT_EQ(mPlugin->Handler().LastPerformedValue(kFirstStepButton), 1.0 - stepBefore) << "cycle " << cycle;
    EXPECT_EQ(mPlugin->Controller()->setParamNormalized(kFirstStepButton + 1, cycle % 2 == 0 ? 1.0 : 0.0), kResultOk);

    const Size before = ViewSize();
    mWindow->Drag(before.width - 10, before.height - 10, before.width + 50, before.height + 20, 6);
    // Where the pointer was let go, once the editor has taken every event of the drag.
    EXPECT_TRUE(mWindow->RunUntil([&] {
      const int width = ViewSize().width;
      return std::abs(width - (before.width + 60)) <= 4 && mWindow->ViewWindowWidth() == width;
    }))
      << "cycle " << cycle << ": the drag left the editor " << ViewSize().width << " wide";

    // The host gives the editor its first size again.
    ViewRect first(0, 0, before.width, before.height);
    EXPECT_EQ(mView->onSize(&first), kResultOk);
    EXPECT_TRUE(mWindow->RunUntil([&] { return mWindow->ViewWindowWidth() == first.getWidth(); }))
      << "cycle " << cycle << ": the editor's window is " << mWindow->ViewWindowWidth() << " wide";
    // Drawn at that size, by whichever thread came next.
    EXPECT_TRUE(mWindow->RunUntil([&] { return mWindow->ViewHasDrawn(); })) << "cycle " << cycle << ": nothing drawn";

    // Closing with the engine thread at the handlers, maybe inside one of them.
    Close();
  }

  krbtest::EditorSettingsFile mSettings;
  std::shared_ptr<HostModule> mModule;
  IPtr<HostRunLoop> mLoop = owned(new HostRunLoop);
  std::unique_ptr<HostPlugin> mPlugin;
};

TEST_P(EditorInTwoThreadHostTest, OpensDrawsResizesAndClosesManyTimesWhileAnotherThreadRunsItsHandlers)
{
  const Watchdog watchdog(kDeadline);
  for (int cycle = 0; cycle < kCycles && !HasFailure(); ++cycle)
    ASSERT_NO_FATAL_FAILURE(Cycle(cycle));
  EXPECT_TRUE(mPlugin->Handler().EditsBalanced());
  // The editor did run on the engine thread: some of what it told the host came from there.
  size_t fromOtherThreads = 0;
  for (const krb::host::HandlerCall& call : mPlugin->Handler().Calls())
    fromOtherThreads += call.mThread != std::this_thread::get_id() ? 1 : 0;
  EXPECT_GT(fromOtherThreads, 0u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, EditorInTwoThreadHostTest, ::testing::ValuesIn(kHostKinds),
                         [](const ::testing::TestParamInfo<HostKind>& info) { return std::string(info.param.name); });
} // namespace
