#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "HostEditor.h"

using namespace Steinberg;

namespace krb::host
{
namespace
{

using Clock = std::chrono::steady_clock;

// The host's side of the view: its frame, which resizes the host's window on request.
class Frame final : public IPlugFrame
{
public:
  FrameResizer mResizer;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugFrame::iid))
    {
      addRef();
      *obj = static_cast<IPlugFrame*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return 2; }
  uint32 PLUGIN_API release() override { return 1; }

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override { return mResizer.Answer(view, newSize); }
};

// What the host's window makes of key messages, and what it saw of them (its GWLP_USERDATA points here).
struct HostKeys
{
  bool handToView = false; // each key message goes to the view's window, as hosts that give it the keyboard do
  int presses = 0;
  int releases = 0;
  int depth = 0;      // key messages being handled inside one another just now
  int deliveries = 0; // of the outermost one being handled, its own included
  int mostDeliveries = 0;
  int deepest = 0;
};

bool IsKeyMessage(UINT message)
{
  switch (message)
  {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_DEADCHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
    case WM_UNICHAR:
      return true;
    default:
      return false;
  }
}

// Counts the key messages that reach the host's window, those that come back to it while it handles
// one (a key press counts once however often), and hands them to the view's window when told to.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  auto* keys = reinterpret_cast<HostKeys*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!keys || !IsKeyMessage(message))
    return DefWindowProcW(window, message, wParam, lParam);
  if (keys->depth == 0)
  {
    keys->deliveries = 0;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
      ++keys->presses;
    else if (message == WM_KEYUP || message == WM_SYSKEYUP)
      ++keys->releases;
  }
  keys->mostDeliveries = std::max(keys->mostDeliveries, ++keys->deliveries);
  keys->deepest = std::max(keys->deepest, ++keys->depth);
  const HWND view = keys->handToView ? GetWindow(window, GW_CHILD) : nullptr;
  const LRESULT result =
    view ? SendMessageW(view, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
  --keys->depth;
  return result;
}

class WinEditorWindow final : public EditorWindow
{
public:
  ~WinEditorWindow() override
  {
    if (mView)
    {
      Detach();
      mView->setFrame(nullptr);
    }
    if (mWindow)
      DestroyWindow(mWindow);
    RunMessages();
  }

  bool Init(IPlugView* view, EFrameResize resize, std::string& error)
  {
    mView = view;
    mFrame.mResizer.mKind = resize;
    if (view->isPlatformTypeSupported(kPlatformTypeHWND) != kResultTrue)
    {
      error = "the editor does not support HWND embedding";
      return false;
    }
    ViewRect size;
    if (view->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0)
      size = ViewRect(0, 0, 640, 480);
    mWidth = size.getWidth();
    mHeight = size.getHeight();

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = L"KrbHostEditorWindow";
    RegisterClassW(&windowClass); // fails harmlessly when already registered
    // A borderless window: its client area is the whole window, away from the screen's edges.
    mWindow = CreateWindowExW(0, windowClass.lpszClassName, L"krbhost editor", WS_POPUP | WS_CLIPCHILDREN, 100, 100,
                              mWidth, mHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!mWindow)
    {
      error = "cannot create the host window";
      return false;
    }
    SetWindowLongPtrW(mWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&mKeys));
    ShowWindow(mWindow, SW_SHOWNORMAL);
    UpdateWindow(mWindow);
    // The host's own keys arrive here, as a DAW's do in its window.
    SetForegroundWindow(mWindow);
    SetFocus(mWindow);
    RunMessages();

    mFrame.mResizer.mResizeWindow = [this](int width, int height) {
      mWidth = width;
      mHeight = height;
      SetWindowPos(mWindow, nullptr, 0, 0, mWidth, mHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    view->setFrame(&mFrame);
    if (view->attached(mWindow, kPlatformTypeHWND) != kResultOk)
    {
      error = "the editor did not attach to the window";
      return false;
    }
    mAttached = true;
    return true;
  }

  tresult Detach() override
  {
    if (!mAttached)
      return kResultFalse;
    mAttached = false;
    const tresult result = mView->removed();
    RunMessages();
    return result;
  }

  void RunFor(int milliseconds) override
  {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;)
    {
      RunMessages();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0)
        break;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left, 10)), QS_ALLINPUT);
    }
  }

  // The host cannot tell the view's timers from the thread's others: this waits until one of the
  // thread's timers has fired `count` more times. Windows makes a timer message only when no other
  // message waits, so the input sent before has been handled by then.
  bool RunTicks(int count, int timeoutMs) override
  {
    const std::map<std::pair<HWND, WPARAM>, std::uint64_t> before = mTimerMessages;
    return RunUntil(
      [&] {
        for (const auto& [timer, calls] : mTimerMessages)
        {
          const auto then = before.find(timer);
          if (calls >= (then == before.end() ? 0 : then->second) + static_cast<std::uint64_t>(count))
            return true;
        }
        return false;
      },
      timeoutMs);
  }

  bool ViewHasDrawn() override
  {
    const HWND child = GetWindow(mWindow, GW_CHILD);
    return child && IsWindowVisible(child) && !GetUpdateRect(child, nullptr, FALSE);
  }

  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  int ResizeRequests() const override { return mFrame.mResizer.Requests(); }
  FrameResizer& Resizer() override { return mFrame.mResizer; }

  int ViewWindowWidth() const override { return ViewWindowRect().right; }
  int ViewWindowHeight() const override { return ViewWindowRect().bottom; }
  bool EmbedInfo(uint32_t& version, uint32_t& flags) const override
  {
    version = 0;
    flags = 0;
    return false;
  }

  void PressSpace() override
  {
    INPUT inputs[2]{};
    inputs[0].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = VK_SPACE;
    inputs[1] = inputs[0];
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
    RunTicks(1, kWaitMs);
  }
  int HostKeyPresses() const override { return mKeys.presses; }
  int HostKeyReleases() const override { return mKeys.releases; }
  void HandKeysToView(bool hands) override { mKeys.handToView = hands; }
  int MostDeliveriesOfOneKeyMessage() const override { return mKeys.mostDeliveries; }
  int DeepestKeyNesting() const override { return mKeys.deepest; }

  bool ViewHasFocus() const override
  {
    const HWND focus = GetFocus();
    return focus && focus != mWindow && IsChild(mWindow, focus);
  }
  void FocusView() override
  {
    if (const HWND child = GetWindow(mWindow, GW_CHILD))
      SetFocus(child);
    RunTicks(1, kWaitMs);
  }

  // What the screen shows where the window is (the editor's OpenGL child included).
  bool Capture(std::vector<uint8_t>& rgba, int& width, int& height) override
  {
    RECT rect;
    if (!GetWindowRect(mWindow, &rect))
      return false;
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
      return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap && bits)
    {
      HGDIOBJ old = SelectObject(memory, bitmap);
      ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != 0;
      GdiFlush();
      SelectObject(memory, old);
      if (ok)
      {
        const auto* bgra = static_cast<const uint8_t*>(bits);
        rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        for (size_t i = 0; i < rgba.size(); i += 4)
        {
          rgba[i] = bgra[i + 2];
          rgba[i + 1] = bgra[i + 1];
          rgba[i + 2] = bgra[i];
          rgba[i + 3] = 255;
        }
      }
    }
    if (bitmap)
      DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
  }

  void MovePointer(int x, int y) override
  {
    POINT point{x, y};
    ClientToScreen(mWindow, &point);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>(point.x * 65535 / std::max(1, GetSystemMetrics(SM_CXSCREEN) - 1));
    input.mi.dy = static_cast<LONG>(point.y * 65535 / std::max(1, GetSystemMetrics(SM_CYSCREEN) - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(input));
    RunTicks(1, kWaitMs);
  }
  void PressButton() override { SendButton(MOUSEEVENTF_LEFTDOWN); }
  void ReleaseButton() override { SendButton(MOUSEEVENTF_LEFTUP); }

private:
  void SendButton(DWORD flags)
  {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
    RunTicks(1, kWaitMs);
  }

  // The client rectangle of the view's window, the host window's first child (empty when none).
  RECT ViewWindowRect() const
  {
    RECT rect{};
    const HWND child = GetWindow(mWindow, GW_CHILD);
    if (!child || !GetClientRect(child, &rect))
      rect = RECT{};
    return rect;
  }

  void RunMessages()
  {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
      if (message.message == WM_TIMER)
        ++mTimerMessages[{message.hwnd, message.wParam}];
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }

  HWND mWindow = nullptr;
  IPlugView* mView = nullptr;
  bool mAttached = false;
  Frame mFrame;
  int mWidth = 0;
  int mHeight = 0;
  HostKeys mKeys;
  // The timer messages dispatched, by window and timer.
  std::map<std::pair<HWND, WPARAM>, std::uint64_t> mTimerMessages;
};

} // namespace

std::unique_ptr<EditorWindow> EditorWindow::Open(IPlugView* view, std::string& error, HostRunLoop* /*runLoop*/,
                                                 EFrameResize resize)
{
  if (!view)
  {
    error = "no editor view";
    return nullptr;
  }
  auto window = std::make_unique<WinEditorWindow>();
  if (!window->Init(view, resize, error))
    return nullptr;
  return window;
}

} // namespace krb::host
