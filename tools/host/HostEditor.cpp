/*
 * Answers a plug-in view's resize requests for the host's frame and supplies the
 * platform-independent parts of the editor window: waiting on the loop, screenshots, and clicks
 * and drags built from pointer primitives. FrameResizer::Answer counts each request, then acts by
 * mKind. The clamp and compare-first paths set mBusy around the window resize, so a request made
 * from inside that resize is refused. SaveEditorScreenshot opens a window, waits until it is
 * shown, captures it and writes a PNG.
 */
#include "HostEditor.h"
#include "RunPasses.h"

#include <algorithm>
#include <chrono>

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace krb::host
{

Steinberg::tresult FrameResizer::Answer(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize)
{
  using namespace Steinberg;
  // Counted before the argument check, so invalid calls also show in Requests().
  ++mRequests;
  if (!view || !newSize)
    return kInvalidArgument;
  const auto sameSize = [](const ViewRect& a, const ViewRect& b) {
    return a.getWidth() == b.getWidth() && a.getHeight() == b.getHeight();
  };
  switch (mKind)
  {
    case EFrameResize::kRefuse:
      return kResultFalse;
    case EFrameResize::kOwnWindowOnly:
      ResizeWindow(view, newSize->getWidth(), newSize->getHeight());
      return kResultTrue;
    case EFrameResize::kAlways:
      ResizeWindow(view, newSize->getWidth(), newSize->getHeight());
      view->onSize(newSize);
      return kResultTrue;
    case EFrameResize::kClamp:
    {
      if (mBusy)
        return kResultFalse;
      // Example: 800 x 600 asked gives 760 x 580, and 30 x 10 gives 1 x 1 because std::max keeps
      // each side at least 1.
      ViewRect granted(0, 0, std::max(newSize->getWidth() - 40, 1), std::max(newSize->getHeight() - 20, 1));
      // mBusy covers only the window resize, so onSize runs after it is cleared.
      mBusy = true;
      ResizeWindow(view, granted.getWidth(), granted.getHeight());
      mBusy = false;
      view->onSize(&granted);
      return kResultTrue;
    }
    case EFrameResize::kCompareFirst:
      break;
  }
  if (mBusy)
    return kResultFalse;
  ViewRect current;
  // The view's current size decides: an equal size answers true with no resize.
  if (view->getSize(&current) != kResultTrue)
    return kInternalError;
  if (sameSize(current, *newSize))
    return kResultTrue;
  mBusy = true;
  ResizeWindow(view, newSize->getWidth(), newSize->getHeight());
  mBusy = false;
  // Read again after the resize, so onSize is sent only when the window resize did not already
  // bring the view to the new size.
  if (view->getSize(&current) != kResultTrue)
    return kInternalError;
  if (!sameSize(current, *newSize))
    view->onSize(newSize);
  return kResultTrue;
}

void FrameResizer::ResizeWindow(Steinberg::IPlugView* view, int width, int height)
{
  using namespace Steinberg;
  if (mContentScaleInNextMove > 0.f)
  {
    const float factor = mContentScaleInNextMove;
    // Cleared before the view is told, so a move started from inside setContentScaleFactor does
    // not apply the scale again.
    mContentScaleInNextMove = 0.f;
    IPlugViewContentScaleSupport* scaling = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)) == kResultOk &&
        scaling)
    {
      scaling->setContentScaleFactor(factor);
      // Balances the reference that queryInterface added.
      scaling->release();
    }
  }
  mResizeWindow(width, height);
}

bool EditorWindow::RunUntil(const std::function<bool()>& condition, int timeoutMs)
{
  return RunPassesUntil(condition, timeoutMs, [this] { RunFor(5); });
}

bool EditorWindow::RunUntilShown(int timeoutMs)
{
  // Reading the window is slow: a few loop passes between reads.
  return RunPassesUntil([this] { return ViewHasDrawn(); }, timeoutMs, [this] { RunFor(20); }) && RunTicks(2, timeoutMs);
}

bool EditorWindow::SaveScreenshot(const std::string& pngPath)
{
  std::vector<uint8_t> rgba;
  int width = 0;
  int height = 0;
  // Short-circuits: nothing is written when Capture fails.
  return Capture(rgba, width, height) && WritePng(pngPath, rgba, width, height);
}

void EditorWindow::Click(int x, int y)
{
  MovePointer(x, y);
  PressButton();
  ReleaseButton();
}

void EditorWindow::Drag(int x0, int y0, int x1, int y1, int steps)
{
  MovePointer(x0, y0);
  PressButton();
  for (int i = 1; i <= steps; ++i)
    MovePointer(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  ReleaseButton();
}

bool SaveEditorScreenshot(Steinberg::IPlugView* view, const std::string& pngPath, std::string& error)
{
  auto window = EditorWindow::Open(view, error);
  if (!window)
    return false;
  if (!window->RunUntilShown())
  {
    error = "the editor drew nothing in its window";
    return false;
  }
  if (!window->SaveScreenshot(pngPath))
  {
    error = "cannot read the editor window or write " + pngPath;
    return false;
  }
  return true;
}

} // namespace krb::host

extern "C" int KrbWritePngFile(const char* path, int w, int h, const void* rgba);

namespace krb::host
{
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
  // size_t products keep large sizes from overflowing int. Example: 100 x 50 needs at least 20000
  // bytes.
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return false;
  // The C writer returns nonzero on success.
  return KrbWritePngFile(path.c_str(), width, height, rgba.data()) != 0;
}
} // namespace krb::host
