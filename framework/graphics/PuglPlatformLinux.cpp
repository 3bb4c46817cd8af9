#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "PuglPlatform.h"
// pugl declares its functions without C linkage of their own.
extern "C" {
#include "pugl/pugl.h"
}

int GetPuglConnectionFd(PuglWorldImpl* world)
{
  Display* display = world ? static_cast<Display*>(puglGetNativeWorld(world)) : nullptr;
  return display ? ConnectionNumber(display) : -1;
}

void ShowEmbeddedWindow(PuglWorldImpl* world, PuglViewImpl* view)
{
  auto* display = static_cast<Display*>(puglGetNativeWorld(world));
  const auto window = static_cast<Window>(puglGetNativeView(view));
  if (!display || !window)
    return;
  // X gives a key pressed while the pointer is over a window to the deepest window under the pointer
  // inside the focus window that asks for keys. Asking for none, the editor's window passes every key
  // on to its ancestors: the host's window gets it as if the editor were not there.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes))
    XSelectInput(display, window, attributes.your_event_mask & ~(KeyPressMask | KeyReleaseMask));
  // The host's parent window is an XEmbed embedder, which reads the client's embedding information as
  // soon as attached returns and gives up on a window without it: protocol version 0, mapped.
  constexpr long kXEmbedVersion = 0;
  constexpr long kXEmbedMapped = 1 << 0;
  const long info[2] = {kXEmbedVersion, kXEmbedMapped};
  const Atom embedInfo = XInternAtom(display, "_XEMBED_INFO", False);
  XChangeProperty(display, window, embedInfo, embedInfo, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  puglShow(view);
  // Everything reaches the server before the host, on its own connection, looks at the window.
  XSync(display, False);
}
