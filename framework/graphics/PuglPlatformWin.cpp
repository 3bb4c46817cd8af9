#include <windows.h>

#include "PuglPlatform.h"
// pugl declares its functions without C linkage of their own.
extern "C" {
#include "pugl/pugl.h"
}

namespace
{
// The window procedure that the editor's window had before keys were sent on, kept on the window.
constexpr wchar_t kOwnProcedure[] = L"KrbEditorOwnProcedure";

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
// procedure.
LRESULT CALLBACK SendKeysToParent(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
  const auto own = reinterpret_cast<WNDPROC>(GetPropW(window, kOwnProcedure));
  if (IsKeyMessage(message))
    if (const HWND parent = GetParent(window))
      return SendMessageW(parent, message, wParam, lParam);
  if (message == WM_NCDESTROY)
  {
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    RemovePropW(window, kOwnProcedure);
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
  if (!GetPropW(window, kOwnProcedure))
  {
    const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
    if (own && SetPropW(window, kOwnProcedure, reinterpret_cast<HANDLE>(own)))
      SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SendKeysToParent));
  }
  // Shown without activation or focus: the window library's own show call would take the keyboard.
  ShowWindow(window, SW_SHOWNA);
}
