#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "HostEditor.h"
#include "HostRunLoop.h"
#include "pluginterfaces/base/smartpointer.h"

using namespace Steinberg;

namespace krb::host
{
namespace
{

using Clock = std::chrono::steady_clock;

// Mesa's GLX loads the screen's GL driver for each display that uses it and unloads the driver when the
// last such display closes. The driver keeps an executable-memory heap in its own globals that it never
// frees (a 10 MiB mapping plus its bookkeeping), so an editor that opens and closes its own display
// loaded the driver anew each time and left one more heap behind, unreachable once the driver was gone
// (LeakSanitizer cannot even name its module then). A long-lived host has GL loaded for its whole life:
// this host does the same with a display of its own on which GLX stays set up until the process ends, so
// the driver is loaded once and the editors' displays share it.
// Never closed, not even at exit: that would unload the driver before a leak checker looks at the heap.
Display* gGlDisplay = nullptr;

void KeepGlDriverLoaded()
{
  static const bool kept = [] {
    // The library the editors' GL goes through; never closed either.
    void* glx = dlopen("libGLX.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!glx)
      return false;
    using GetFbConfigs = void** (*)(Display*, int, int*);
    const auto getFbConfigs = reinterpret_cast<GetFbConfigs>(dlsym(glx, "glXGetFBConfigs"));
    if (!getFbConfigs)
      return false;
    gGlDisplay = XOpenDisplay(nullptr);
    if (!gGlDisplay)
      return false;
    // Asking the screen for its frame buffer configurations is what makes GLX load its driver.
    int count = 0;
    if (void** configs = getFbConfigs(gGlDisplay, DefaultScreen(gGlDisplay), &count))
      XFree(configs);
    return true;
  }();
  static_cast<void>(kept);
}

// The host's side of the view: its frame (resize requests), which lends the view the host's run loop.
class Frame final : public IPlugFrame
{
public:
  FrameResizer mResizer;
  IPtr<HostRunLoop> mRunLoop;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) && mRunLoop)
      return mRunLoop->queryInterface(iid, obj);
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid))
    {
      addRef();
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // Owned by the window.
  uint32 PLUGIN_API addRef() override { return 2; }
  uint32 PLUGIN_API release() override { return 1; }

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    const tresult result = mResizer.Answer(view, newSize);
    if (mRunLoop->CallsHandlersInsidePluginCalls())
      mRunLoop->CallEveryHandler();
    return result;
  }
};

class LinuxEditorWindow final : public EditorWindow
{
public:
  ~LinuxEditorWindow() override
  {
    if (mView)
    {
      Detach();
      mView->setFrame(nullptr);
    }
    if (mDisplay)
    {
      if (mWindow)
        XDestroyWindow(mDisplay, mWindow);
      XCloseDisplay(mDisplay);
    }
    if (mOtherThreadDisplay)
      XCloseDisplay(mOtherThreadDisplay);
  }

  bool Init(IPlugView* view, HostRunLoop* runLoop, EFrameResize resize, std::string& error)
  {
    mView = view;
    mFrame.mResizer.mKind = resize;
    mFrame.mRunLoop = runLoop ? IPtr<HostRunLoop>(runLoop) : owned(new HostRunLoop);
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
    {
      error = "the editor does not support X11 embedding";
      return false;
    }
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay)
    {
      error = "cannot open the X display (is DISPLAY set?)";
      return false;
    }
    KeepGlDriverLoaded();
    ViewRect size;
    if (view->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0)
      size = ViewRect(0, 0, 640, 480);
    mWidth = size.getWidth();
    mHeight = size.getHeight();
    const int screen = DefaultScreen(mDisplay);
    // Away from the screen's edges, so that pointer movements around the window are not cut short.
    mWindow = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 100, 100, static_cast<unsigned>(mWidth),
                                  static_cast<unsigned>(mHeight), 0, BlackPixel(mDisplay, screen),
                                  BlackPixel(mDisplay, screen));
    XStoreName(mDisplay, mWindow, "krbhost editor");
    // The host's own keys arrive here, as a DAW's do in its window.
    XSelectInput(mDisplay, mWindow, StructureNotifyMask | KeyPressMask | KeyReleaseMask);
    XMapWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
    WaitForMap();
    XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    XSync(mDisplay, False);

    mFrame.mResizer.mResizeWindow = [this](int width, int height) {
      mWidth = width;
      mHeight = height;
      if (std::this_thread::get_id() == mThread)
      {
        XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(mDisplay, False);
        return;
      }
      // A view that a host runs on another thread asks from there: the window's own connection
      // belongs to the window's thread, so the resize goes through a connection for the others.
      const std::lock_guard lock(mOtherThreadMutex);
      if (!mOtherThreadDisplay)
        mOtherThreadDisplay = XOpenDisplay(DisplayString(mDisplay));
      if (!mOtherThreadDisplay)
        return;
      XResizeWindow(mOtherThreadDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
      XSync(mOtherThreadDisplay, False);
    };
    view->setFrame(&mFrame);
    if (view->attached(reinterpret_cast<void*>(mWindow), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
      error = "the editor did not attach to the window";
      return false;
    }
    mAttached = true;
    // An XEmbed embedder reads this as soon as attached returns.
    ReadEmbedInfo();
    return true;
  }

  tresult Detach() override
  {
    if (!mAttached)
      return kResultFalse;
    mAttached = false;
    const tresult result = mView->removed();
    XSync(mDisplay, False);
    return result;
  }

  void RunFor(int milliseconds) override
  {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    do
    {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      mFrame.mRunLoop->RunOnce(ConnectionNumber(mDisplay),
                               std::max(std::chrono::milliseconds(0), std::min(left, std::chrono::milliseconds(10))));
      DrainOwnEvents();
    } while (Clock::now() < end);
  }

  bool RunTicks(int count, int timeoutMs) override
  {
    // Once the server has answered, every event that the requests so far made is in the view's
    // connection; the view reads its connection whenever its redraw timer fires, if not before.
    XSync(mDisplay, False);
    const std::vector<HostRunLoop::TimerInfo> before = mFrame.mRunLoop->Timers();
    return RunUntil([&] { return mFrame.mRunLoop->TimersCalledSince(before, static_cast<std::uint64_t>(count)); },
                    timeoutMs);
  }

  bool ViewHasDrawn() override
  {
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    if (!Capture(rgba, width, height))
      return false;
    for (size_t i = 0; i < rgba.size(); i += 4)
      if ((rgba[i] | rgba[i + 1] | rgba[i + 2]) > 16)
        return true;
    return false;
  }

  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  int ResizeRequests() const override { return mFrame.mResizer.Requests(); }
  FrameResizer& Resizer() override { return mFrame.mResizer; }

  int ViewWindowWidth() const override { return ViewWindowAttributes().width; }
  int ViewWindowHeight() const override { return ViewWindowAttributes().height; }

  bool EmbedInfo(uint32_t& version, uint32_t& flags) const override
  {
    version = mEmbedVersion;
    flags = mEmbedFlags;
    return mHasEmbedInfo;
  }

  void PressSpace() override
  {
    const KeyCode space = XKeysymToKeycode(mDisplay, XK_space);
    XTestFakeKeyEvent(mDisplay, space, True, CurrentTime);
    XTestFakeKeyEvent(mDisplay, space, False, CurrentTime);
    XFlush(mDisplay);
    RunTicks(1, kWaitMs);
  }
  int HostKeyPresses() const override { return mKeyPresses; }
  int HostKeyReleases() const override { return mKeyReleases; }
  // X delivers each key event once, to one window, and nothing sends it back.
  void HandKeysToView(bool /*hands*/) override {}
  int MostDeliveriesOfOneKeyMessage() const override { return mKeyPresses + mKeyReleases > 0 ? 1 : 0; }
  int DeepestKeyNesting() const override { return MostDeliveriesOfOneKeyMessage(); }

  bool ViewHasFocus() const override
  {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mDisplay, &focus, &revert);
    const Window child = ViewWindow();
    return child && focus == child;
  }
  void FocusView() override
  {
    if (const Window child = ViewWindow())
      XSetInputFocus(mDisplay, child, RevertToParent, CurrentTime);
    XSync(mDisplay, False);
    RunTicks(1, kWaitMs);
  }

  bool Capture(std::vector<uint8_t>& rgba, int& width, int& height) override
  {
    XSync(mDisplay, False);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(mDisplay, mWindow, &attributes))
      return false;
    // Only the part on the screen can be read: a window larger than the screen gives that part.
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), 0, 0, &rootX, &rootY, &child);
    const Screen* screen = DefaultScreenOfDisplay(mDisplay);
    width = std::min(attributes.width, WidthOfScreen(screen) - rootX);
    height = std::min(attributes.height, HeightOfScreen(screen) - rootY);
    if (rootX < 0 || rootY < 0 || width <= 0 || height <= 0)
      return false;
    XImage* image = XGetImage(mDisplay, mWindow, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image)
      return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
      {
        const unsigned long pixel = XGetPixel(image, x, y);
        uint8_t* out = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        out[0] = Channel(pixel, image->red_mask);
        out[1] = Channel(pixel, image->green_mask);
        out[2] = Channel(pixel, image->blue_mask);
      }
    XDestroyImage(image);
    return true;
  }

  void MovePointer(int x, int y) override
  {
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(mDisplay, mWindow, DefaultRootWindow(mDisplay), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(mDisplay, -1, rootX, rootY, CurrentTime);
    XFlush(mDisplay);
    RunTicks(1, kWaitMs);
  }
  void PressButton() override
  {
    XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
    XFlush(mDisplay);
    RunTicks(1, kWaitMs);
  }
  void ReleaseButton() override
  {
    XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
    XFlush(mDisplay);
    RunTicks(1, kWaitMs);
  }

private:
  static uint8_t Channel(unsigned long pixel, unsigned long mask)
  {
    if (!mask)
      return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
      ++shift;
    const unsigned long max = mask >> shift;
    return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
  }

  void WaitForMap()
  {
    const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (Clock::now() < end)
    {
      XEvent event;
      if (XCheckTypedWindowEvent(mDisplay, mWindow, MapNotify, &event))
        return;
      pollfd fd{ConnectionNumber(mDisplay), POLLIN, 0};
      poll(&fd, 1, 10);
    }
  }

  void DrainOwnEvents()
  {
    while (XPending(mDisplay) > 0)
    {
      XEvent event;
      XNextEvent(mDisplay, &event);
      if (event.type == KeyPress && event.xkey.window == mWindow)
        ++mKeyPresses;
      else if (event.type == KeyRelease && event.xkey.window == mWindow)
        ++mKeyReleases;
    }
  }

  // The view's window: the first child of the host's.
  Window ViewWindow() const
  {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count))
      return 0;
    const Window child = count > 0 ? children[0] : 0;
    if (children)
      XFree(children);
    return child;
  }

  XWindowAttributes ViewWindowAttributes() const
  {
    XWindowAttributes attributes{};
    const Window child = ViewWindow();
    if (!child || !XGetWindowAttributes(mDisplay, child, &attributes))
      attributes = XWindowAttributes{};
    return attributes;
  }

  void ReadEmbedInfo()
  {
    const Window child = ViewWindow();
    const Atom embedInfo = XInternAtom(mDisplay, "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (child &&
        XGetWindowProperty(mDisplay, child, embedInfo, 0, 2, False, embedInfo, &type, &format, &items, &after, &data) ==
          Success &&
        type == embedInfo && format == 32 && items >= 2)
    {
      // Format 32 arrives as longs.
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      mEmbedVersion = static_cast<uint32_t>(values[0]);
      mEmbedFlags = static_cast<uint32_t>(values[1]);
      mHasEmbedInfo = true;
    }
    if (data)
      XFree(data);
  }

  Display* mDisplay = nullptr;
  Window mWindow = 0;
  IPlugView* mView = nullptr;
  bool mAttached = false;
  Frame mFrame;
  // The thread that opened the window, and the connection that other threads resize it through.
  std::thread::id mThread = std::this_thread::get_id();
  std::mutex mOtherThreadMutex;
  Display* mOtherThreadDisplay = nullptr;
  std::atomic<int> mWidth{0};
  std::atomic<int> mHeight{0};
  int mKeyPresses = 0;
  int mKeyReleases = 0;
  bool mHasEmbedInfo = false;
  uint32_t mEmbedVersion = 0;
  uint32_t mEmbedFlags = 0;
};

} // namespace

std::unique_ptr<EditorWindow> EditorWindow::Open(IPlugView* view, std::string& error, HostRunLoop* runLoop,
                                                 EFrameResize resize)
{
  if (!view)
  {
    error = "no editor view";
    return nullptr;
  }
  auto window = std::make_unique<LinuxEditorWindow>();
  if (!window->Init(view, runLoop, resize, error))
    return nullptr;
  return window;
}

} // namespace krb::host
