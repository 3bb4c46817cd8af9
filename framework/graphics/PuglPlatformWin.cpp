#include <windows.h>

#include "PuglPlatform.h"
// pugl declares its functions without C linkage of their own.
extern "C" {
#include "pugl/pugl.h"
}

namespace
{
// What the editor's window keeps while its key messages go to the host's window: the procedure it had
// before, and whether a key message of its own is on its way to the parent just now.
struct KeySender
{
  WNDPROC own = nullptr;
  int sending = 0;
  bool destroyed = false; // WM_NCDESTROY came while one was on its way
};
constexpr wchar_t kKeySender[] = L"KrbEditorKeySender";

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

// Sends every key message on to the host's window as it came, and everything else to the window's own
// procedure. A host that hands its key messages to the plug-in's window hands back the one sent to it:
// sent on again it would go back and forth until the stack ran out, so while one is on its way to the
// parent a key message goes to the own procedure, as the parent has it already.
LRESULT CALLBACK SendKeysToParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  auto* sender = static_cast<KeySender*>(GetPropW(window, kKeySender));
  const WNDPROC own = sender ? sender->own : nullptr;
  if (sender && sender->sending == 0 && IsKeyMessage(message))
    if (const HWND parent = GetParent(window))
    {
      ++sender->sending;
      const LRESULT result = SendMessageW(parent, message, wParam, lParam);
      // The host may have destroyed the window while it handled the key.
      if (--sender->sending == 0 && sender->destroyed)
        delete sender;
      return result;
    }
  if (message == WM_NCDESTROY && sender)
  {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    RemovePropW(window, kKeySender);
    if (sender->sending == 0)
      delete sender;
    else
      sender->destroyed = true;
  }
  return own ? CallWindowProcW(own, window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

// Windows sends the window's messages through the host's message loop.
int GetPuglConnectionFd(PuglWorldImpl* /*world*/) { return -1; }

void ShowEmbeddedWindow(PuglWorldImpl* /*world*/, PuglViewImpl* view)
{
  const auto window = reinterpret_cast<HWND>(puglGetNativeView(view));
  if (!window)
    return;
  // Installed with the wide function, the window gets its messages in UTF-16 from now on, the form in
  // which they go on to the parent; the own procedure gets them in the form it was made for.
  if (!GetPropW(window, kKeySender))
  {
    const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
    auto* sender = own ? new KeySender{reinterpret_cast<WNDPROC>(own)} : nullptr;
    if (sender && SetPropW(window, kKeySender, sender))
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SendKeysToParent));
    else
      delete sender;
  }
  // Shown without activation or focus: the window library's own show call would take the keyboard.
  ShowWindow(window, SW_SHOWNA);
}
