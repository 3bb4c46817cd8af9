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
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

using namespace Steinberg;
using krb::host::EditorWindow;
using krb::host::EFrameResize;
using krb::host::HostPlugin;

namespace
{
struct Size
{
  int width, height;
  bool operator==(const Size& other) const { return width == other.width && height == other.height; }
};
std::ostream& operator<<(std::ostream& out, const Size& size) { return out << size.width << "x" << size.height; }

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

class EditorInHostsTest : public ::testing::TestWithParam<HostKind>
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
  void Close()
  {
    mWindow.reset();
    if (mView)
      mView->release();
    mView = nullptr;
  }

  Size ViewSize() const
  {
    ViewRect rect;
    EXPECT_EQ(mView->getSize(&rect), kResultOk);
    return {rect.getWidth(), rect.getHeight()};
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
  IPlugView* mView = nullptr;
  std::unique_ptr<EditorWindow> mWindow;
};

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

using EditorInAHostTest = EditorInHostsTest;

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
