// Krellbinder's editor in the windows of hosts that answer its size requests in each of the ways that
// hosts do, on Linux (Xvfb) and on Windows (wine): the built bundle is loaded by the host library, the
// editor embedded in the host's window, dragged with real pointer events and sent real keys.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EditorSettingsFile.h"
#include "Eventually.h"
#include "EditorSize.h"
#include "HostEditor.h"
#include "HostPlugin.h"
#include "ViewInHostWindow.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

using namespace Steinberg;
using krb::host::EditorWindow;
using krb::host::EFrameResize;
using krb::host::HostPlugin;

using krbtest::Size;

namespace
{
struct HostKind
{
  const char* name;
  EFrameResize resize;
  bool grants; // whether the host lets the editor grow
};
void PrintTo(const HostKind& kind, std::ostream* out) { *out << kind.name; }
const HostKind kHostKinds[] = {
  {"ComparesFirst", EFrameResize::kCompareFirst, true},
  {"AlwaysResizes", EFrameResize::kAlways, true},
  {"ResizesItsOwnWindowOnly", EFrameResize::kOwnWindowOnly, true},
  {"Refuses", EFrameResize::kRefuse, false},
};

// The bundle's plug-in with its view in a host's window, for tests with and without parameters.
template <class TestBase>
class EditorHostFixture : public TestBase, protected krbtest::ViewInHostWindow
{
protected:
  void SetUp() override
  {
    std::string error;
    mPlugin = HostPlugin::Open(KRB_PLUGIN_BUNDLE, "", error);
    ASSERT_NE(mPlugin, nullptr) << error;
    ASSERT_NE(mPlugin->Controller(), nullptr);
  }
  void TearDown() override { Close(); }

  void MakeView()
  {
    mView = mPlugin->Controller()->createView(Vst::ViewType::kEditor);
    ASSERT_NE(mView, nullptr);
  }
  void Open(EFrameResize resize)
  {
    if (!mView)
    {
      ASSERT_NO_FATAL_FAILURE(MakeView());
    }
    std::string error;
    mWindow = EditorWindow::Open(mView, error, nullptr, resize);
    ASSERT_NE(mWindow, nullptr) << error;
    ASSERT_TRUE(mWindow->RunUntilShown());
  }
  // What the view says, the host's window and the view's own window: one size. The view's window
  // follows through the view's own connection, so it is looked at again until it agrees or the deadline
  // passes.
  ::testing::AssertionResult OneSize(Size& size)
  {
    return krbtest::Eventually([&] { return OneSizeNow(size); }, [&] { mWindow->RunFor(10); });
  }
  ::testing::AssertionResult OneSizeNow(Size& size) const
  {
    size = ViewSize();
    const Size host{mWindow->Width(), mWindow->Height()};
    const Size own{mWindow->ViewWindowWidth(), mWindow->ViewWindowHeight()};
    if (host == size && own == size)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "getSize " << size << ", host window " << host << ", view window " << own;
  }
  // The resizer is the view's bottom-right 20 x 20 square: it is dragged from its middle.
  void DragCorner(int dx, int dy)
  {
    const Size size = ViewSize();
    mWindow->Drag(size.width - 10, size.height - 10, size.width - 10 + dx, size.height - 10 + dy, 8);
    EXPECT_TRUE(mWindow->RunTicks(2));
  }

  krbtest::EditorSettingsFile mSettings;
  std::unique_ptr<HostPlugin> mPlugin;
};

using EditorInHostsTest = EditorHostFixture<::testing::TestWithParam<HostKind>>;
using EditorInAHostTest = EditorHostFixture<::testing::Test>;

// A saved scale other than 1: the view's first size already has it, so the host makes its window at
// that size and the editor asks for nothing. Dragging the corner ends with the view, the host's
// window and the view's window at one size in the editor's proportions, and that scale is saved and
// comes back. A host that refuses keeps the editor at its window's size.
TEST_P(EditorInHostsTest, SavedScaleAndCornerDragEndWithOneSize)
{
  const HostKind& host = GetParam();
  mSettings.WriteScale("1.250000");
  ASSERT_NO_FATAL_FAILURE(MakeView());
  EXPECT_EQ(ViewSize(), (Size{1508, 770}));
  ASSERT_NO_FATAL_FAILURE(Open(host.resize));
  Size opened;
  EXPECT_TRUE(OneSize(opened));
  EXPECT_EQ(opened, (Size{1508, 770}));
  EXPECT_EQ(mWindow->ResizeRequests(), 0);

  DragCorner(120, 60);
  Size dragged;
  EXPECT_TRUE(OneSize(dragged));
  if (host.grants)
  {
    EXPECT_NEAR(dragged.width, 1508 + 120, 4);
    EXPECT_GT(mWindow->ResizeRequests(), 0);
  }
  else
    EXPECT_EQ(dragged, opened);
  EXPECT_NEAR(dragged.height, kEditorHeight * dragged.width / static_cast<double>(kEditorWidth), 1.0);
  Close();
  const double saved = mSettings.ReadScale();
  EXPECT_NEAR(saved * kEditorWidth, dragged.width, 1.0);

  ASSERT_NO_FATAL_FAILURE(Open(host.resize));
  Size reopened;
  EXPECT_TRUE(OneSize(reopened));
  EXPECT_EQ(reopened, dragged);
  EXPECT_EQ(mWindow->ResizeRequests(), 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, EditorInHostsTest, ::testing::ValuesIn(kHostKinds),
                         [](const ::testing::TestParamInfo<HostKind>& info) { return std::string(info.param.name); });

// The host's content scale changes inside a request of the editor's (the host's window moved to a
// screen of another scale while it was resized), so that the editor asks again inside its first
// request: however the host answers the two, the view, the host's window and the editor's window end
// at one size, the last one the host gave, and stay so.
struct NestedRequestHost
{
  const char* name;
  EFrameResize resize;
};
void PrintTo(const NestedRequestHost& host, std::ostream* out) { *out << host.name; }
const NestedRequestHost kNestedRequestHosts[] = {
  {"ClampsAndRefusesTheInnerRequest", EFrameResize::kClamp},
  {"ComparesFirst", EFrameResize::kCompareFirst},
  {"AlwaysResizes", EFrameResize::kAlways},
};

using ContentScaleInsideARequestTest = EditorHostFixture<::testing::TestWithParam<NestedRequestHost>>;

TEST_P(ContentScaleInsideARequestTest, EndsWithTheSizeTheHostGaveLast)
{
  mSettings.WriteScale("1.000000");
  ASSERT_NO_FATAL_FAILURE(Open(GetParam().resize));
  const int requests = mWindow->ResizeRequests();
  mWindow->Resizer().mContentScaleInNextMove = 1.25f;
  const Size before = ViewSize();
  mWindow->Drag(before.width - 10, before.height - 10, before.width - 10 + 121, before.height - 10 + 61, 1);
  Size size;
  EXPECT_TRUE(mWindow->RunUntil([&] {
    return mWindow->ResizeRequests() > requests && mWindow->Resizer().mContentScaleInNextMove == 0.f &&
           OneSizeNow(size);
  }))
    << OneSizeNow(size).message();
  // And nothing moves it afterwards.
  EXPECT_TRUE(mWindow->RunTicks(5));
  EXPECT_TRUE(OneSizeNow(size));
  EXPECT_GT(size.width, before.width);
  Close();
  // The scale saved is the one the editor was drawn at in the size the host gave, on its new screen.
  EXPECT_NEAR(mSettings.ReadScale() * kEditorWidth * 1.25, size.width, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ContentScaleInsideARequestTest, ::testing::ValuesIn(kNestedRequestHosts),
                         [](const ::testing::TestParamInfo<NestedRequestHost>& info) {
                           return std::string(info.param.name);
                         });

// A size that the host imposes on its own window (a refused request, a content scale, a size given
// before attached) changes the scale the editor is drawn at, never the user's scale that the next
// editor opens at.
struct ImposedSize
{
  const char* name;
  EFrameResize resize;
  float contentScaleWhileOpen; // 0: none
  Size sizeBeforeAttached;     // 0 x 0: none
  Size opened;                 // what the host's window and the editor are then
};
void PrintTo(const ImposedSize& imposed, std::ostream* out) { *out << imposed.name; }
const ImposedSize kImposedSizes[] = {
  {"ContentScaleInAHostThatRefuses", EFrameResize::kRefuse, 2.f, {0, 0}, {1508, 770}},
  {"SizeBeforeAttachedInAHostThatRefuses", EFrameResize::kRefuse, 0.f, {800, 600}, {800, 600}},
  {"SizeBeforeAttachedInAHostThatGrants", EFrameResize::kCompareFirst, 0.f, {800, 600}, {1508, 770}},
  {"ContentScaleInAHostThatGrants", EFrameResize::kAlways, 2.f, {0, 0}, {3015, 1540}},
};

using ImposedSizeTest = EditorHostFixture<::testing::TestWithParam<ImposedSize>>;

TEST_P(ImposedSizeTest, IsDrawnButNotSavedAsTheUsersScale)
{
  const ImposedSize& imposed = GetParam();
  mSettings.WriteScale("1.250000");
  ASSERT_NO_FATAL_FAILURE(MakeView());
  if (imposed.sizeBeforeAttached.width > 0)
  {
    ViewRect rect(0, 0, imposed.sizeBeforeAttached.width, imposed.sizeBeforeAttached.height);
    EXPECT_EQ(mView->onSize(&rect), kResultOk);
  }
  ASSERT_NO_FATAL_FAILURE(Open(imposed.resize));
  if (imposed.contentScaleWhileOpen > 0.f)
  {
    IPlugViewContentScaleSupport* scaling = nullptr;
    ASSERT_EQ(mView->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
    EXPECT_EQ(scaling->setContentScaleFactor(imposed.contentScaleWhileOpen), kResultTrue);
    scaling->release();
  }
  Size size;
  EXPECT_TRUE(mWindow->RunUntil([&] { return OneSizeNow(size) && size == imposed.opened; }))
    << OneSizeNow(size).message() << ", expected " << imposed.opened;
  Close();
  EXPECT_DOUBLE_EQ(mSettings.ReadScale(), 1.25);

  // The next editor, in a host that grants, opens at the user's scale.
  ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kCompareFirst));
  EXPECT_TRUE(OneSize(size));
  EXPECT_EQ(size, (Size{1508, 770}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, ImposedSizeTest, ::testing::ValuesIn(kImposedSizes),
                         [](const ::testing::TestParamInfo<ImposedSize>& info) {
                           return std::string(info.param.name);
                         });

// A host that grants less than the user dragged to: the scale saved is the one it granted.
TEST_F(EditorInAHostTest, ACornerDragThatTheHostClampsSavesTheGrantedScale)
{
  mSettings.WriteScale("1.000000");
  ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kClamp));
  const int requests = mWindow->ResizeRequests();
  DragCorner(120, 60);
  Size size;
  EXPECT_TRUE(mWindow->RunUntil([&] { return mWindow->ResizeRequests() > requests && OneSizeNow(size); }))
    << OneSizeNow(size).message();
  // 40 x 20 less than the drag asked for, and the editor drawn whole inside it.
  EXPECT_NEAR(size.width, kEditorWidth + 120 - 40, 4);
  Close();
  const double saved = mSettings.ReadScale();
  EXPECT_NEAR(saved * kEditorWidth, size.width, 1.0);
  EXPECT_LE(saved * kEditorHeight, size.height + 0.5);
}

// Whatever scale the settings file holds, the size the view first tells is the size the editor opens
// at: the host makes its window at it and is asked for nothing.
using SavedScaleOutOfRangeTest = EditorHostFixture<::testing::TestWithParam<const char*>>;

TEST_P(SavedScaleOutOfRangeTest, OpensAtTheSizeFirstTold)
{
  mSettings.WriteScale(GetParam());
  ASSERT_NO_FATAL_FAILURE(MakeView());
  const Size told = ViewSize();
  ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kCompareFirst));
  Size opened;
  EXPECT_TRUE(OneSize(opened));
  EXPECT_EQ(opened, told);
  EXPECT_EQ(mWindow->ResizeRequests(), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, SavedScaleOutOfRangeTest,
                         ::testing::Values("0.000000", "-1.500000", "0.200000", "0.500000", "4.500000"));

// A host's content scale, given before it first asks for the size, is in that size.
TEST_F(EditorInAHostTest, ContentScaleGivenBeforeTheFirstSizeOpensAtIt)
{
  mSettings.WriteScale("1.000000");
  ASSERT_NO_FATAL_FAILURE(MakeView());
  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(mView->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
  EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultTrue);
  scaling->release();
  EXPECT_EQ(ViewSize(), (Size{1809, 924}));
  ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kCompareFirst));
  Size opened;
  EXPECT_TRUE(OneSize(opened));
  EXPECT_EQ(opened, (Size{1809, 924}));
  EXPECT_EQ(mWindow->ResizeRequests(), 0);
}

// A view that the host attaches again after removed (a host that moves the editor to another window)
// tells the size it will open at then, and opens at it: here after a drag that the host granted with
// onSize, and a content scale that came while the view was detached.
TEST_F(EditorInAHostTest, ViewAttachedAgainOpensAtTheSizeItTells)
{
  mSettings.WriteScale("1.000000");
  ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kCompareFirst));
  DragCorner(120, 60);
  Size dragged;
  ASSERT_TRUE(OneSize(dragged));
  ASSERT_GT(dragged.width, kEditorWidth);
  mWindow.reset();

  IPlugViewContentScaleSupport* scaling = nullptr;
  ASSERT_EQ(mView->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)), kResultOk);
  EXPECT_EQ(scaling->setContentScaleFactor(1.5f), kResultTrue);
  scaling->release();
  ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kCompareFirst));
  Size reopened;
  EXPECT_TRUE(OneSize(reopened));
  EXPECT_NEAR(reopened.width, dragged.width * 1.5, 1.0);
}

// The editor uses no key: it never takes the keyboard focus from the host, neither as it opens nor
// on a click, and keys pressed with the pointer over it reach the host's window. On Windows a key that
// still reaches the editor's window (a host put the focus there) goes on to the host's window.
TEST_F(EditorInAHostTest, KeysReachTheHostAndTheEditorNeverTakesTheFocus)
{
  ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kCompareFirst));
  EXPECT_FALSE(mWindow->ViewHasFocus());
  // A click on the background, away from every control.
  mWindow->Click(30, 600);
  EXPECT_TRUE(mWindow->RunTicks(2));
  EXPECT_FALSE(mWindow->ViewHasFocus());

  mWindow->MovePointer(600, 300);
  mWindow->PressSpace();
  EXPECT_TRUE(mWindow->RunUntil([&] { return mWindow->HostKeyPresses() == 1; }))
    << mWindow->HostKeyPresses() << " key presses reached the host";

#ifdef _WIN32
  mWindow->FocusView();
  ASSERT_TRUE(mWindow->ViewHasFocus());
  mWindow->PressSpace();
  EXPECT_TRUE(mWindow->RunUntil([&] { return mWindow->HostKeyPresses() == 2; }))
    << mWindow->HostKeyPresses() << " key presses reached the host";
#endif
}

// Hosts that give a plug-in the keyboard hand every key message that their window gets to the plug-in's
// window; others keep them. In both, a key pressed with the pointer over the editor and the focus on
// the host's window (and on Windows on the editor's) reaches the host's window procedure, and each key
// message at most twice: its own delivery and one that the editor sent on, never back and forth.
TEST_F(EditorInAHostTest, EachKeyMessageReachesTheHostAtMostTwiceWhetherItHandsKeysOnOrNot)
{
  struct KeyHost
  {
    const char* name;
    bool handsKeysOn;
  };
  const KeyHost kKeyHosts[] = {{"HandsKeysToTheEditor", true}, {"KeepsItsKeys", false}};
  for (const KeyHost& host : kKeyHosts)
  {
    SCOPED_TRACE(host.name);
    ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kCompareFirst));
    mWindow->HandKeysToView(host.handsKeysOn);
    mWindow->MovePointer(600, 300);
    int keys = 0;
    const auto pressSpace = [&](const char* focus) {
      SCOPED_TRACE(focus);
      mWindow->PressSpace();
      ++keys;
      // Every key: its press and its release.
      EXPECT_TRUE(
        mWindow->RunUntil([&] { return mWindow->HostKeyPresses() == keys && mWindow->HostKeyReleases() == keys; }))
        << mWindow->HostKeyPresses() << " presses and " << mWindow->HostKeyReleases() << " releases of " << keys
        << " keys reached the host";
      EXPECT_GE(mWindow->MostDeliveriesOfOneKeyMessage(), 1);
      EXPECT_LE(mWindow->MostDeliveriesOfOneKeyMessage(), 2)
        << "nested " << mWindow->DeepestKeyNesting() << " deep in the host's window procedure";
      EXPECT_LE(mWindow->DeepestKeyNesting(), 2);
    };
    ASSERT_FALSE(mWindow->ViewHasFocus());
    pressSpace("the focus on the host's window");
#ifdef _WIN32
    mWindow->FocusView();
    ASSERT_TRUE(mWindow->ViewHasFocus());
    pressSpace("the focus on the editor's window");
#endif
    Close();
  }
}

#ifndef _WIN32
// An XEmbed embedder reads the client's embedding information as soon as attached returns.
TEST_F(EditorInAHostTest, EditorWindowCarriesItsXEmbedInformationWhenAttachedReturns)
{
  ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kCompareFirst));
  uint32_t version = 99;
  uint32_t flags = 99;
  ASSERT_TRUE(mWindow->EmbedInfo(version, flags));
  EXPECT_EQ(version, 0u);
  EXPECT_EQ(flags, 1u); // mapped
  // And it is shown: the editor's pixels, not the host's black window.
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(mWindow->Capture(rgba, w, h));
  size_t lit = 0;
  for (size_t i = 0; i < rgba.size(); i += 4)
    lit += (rgba[i] | rgba[i + 1] | rgba[i + 2]) > 16 ? 1 : 0;
  EXPECT_GT(lit, rgba.size() / 4 / 2);
}
#endif

// removed takes the editor's window out of the host's, once.
TEST_F(EditorInAHostTest, RemovedTakesTheEditorsWindowAway)
{
  ASSERT_NO_FATAL_FAILURE(Open(EFrameResize::kCompareFirst));
  ASSERT_GT(mWindow->ViewWindowWidth(), 0);
  EXPECT_EQ(mWindow->Detach(), kResultOk);
  EXPECT_EQ(mWindow->ViewWindowWidth(), 0);
  EXPECT_EQ(mWindow->Detach(), kResultFalse);
}
} // namespace
