#pragma once
// The host's editor module: opens a plug-in's editor view in a window that the host makes, drives it
// with a run loop of the host's own (on Linux the host's Linux::IRunLoop, which the view asks for),
// takes screenshots of it and sends it real pointer events (XTest on Linux, SendInput on Windows).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RunPasses.h"
#include "pluginterfaces/gui/iplugview.h"

namespace krb::host
{

class HostRunLoop;

// How the host's frame answers a view's resizeView(newSize), as the hosts that plug-ins meet do.
enum class EFrameResize
{
  // The VST3 SDK's reference editor host: reads getSize first and does nothing more when the view
  // already has that size; otherwise resizes its window and calls onSize only when getSize still
  // differs from the new size afterwards. A request from inside one is refused.
  kCompareFirst,
  // Resizes its window and calls onSize on every request.
  kAlways,
  // Resizes its own window only and never calls onSize.
  kOwnWindowOnly,
  // Resizes nothing and answers kResultFalse.
  kRefuse,
  // Grants 40 x 20 pixels less than asked for (a window that reaches the screen's edge): resizes its
  // window to that and calls onSize with it. A request from inside one is refused.
  kClamp
};

class FrameResizer;

class EditorWindow
{
public:
  // Attaches the view to a new parent window of the view's size; nullptr with a reason on failure.
  // On Linux the window's frame lends the view runLoop, the host's main loop that the host context
  // may offer the plug-in too, and RunFor pumps it; without one the window has a loop of its own.
  // Windows has no such loop: the parameter is not used there. The host's window has the keyboard
  // focus when attached is called, as a DAW's window has.
  static std::unique_ptr<EditorWindow> Open(Steinberg::IPlugView* view, std::string& error,
                                            HostRunLoop* runLoop = nullptr,
                                            EFrameResize resize = EFrameResize::kCompareFirst);
  // Detaches the view (removed) and destroys the parent window.
  virtual ~EditorWindow() = default;
  // Detaches the view now; what removed returned (kResultFalse when it was detached already).
  virtual Steinberg::tresult Detach() = 0;

  // Runs the host's loop (window events, the view's file descriptors and timers) for a while.
  virtual void RunFor(int milliseconds) = 0;
  // Runs the loop until the condition holds or the time is up; true when it held.
  bool RunUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs);
  // Runs the loop until each of the timers that drive the view (its redraw, its idle tick and a host's
  // idle timer in the same loop) has fired `count` more times, the events sent so far having reached
  // the view first: what a host waits for to know that the view has handled them and ticked. False
  // when the time ran out.
  virtual bool RunTicks(int count, int timeoutMs = kWaitMs) = 0;
  // Runs the loop until the view has drawn into the window and its timers have fired twice more: its
  // first idle ticks and a frame after them. False when the time ran out.
  bool RunUntilShown(int timeoutMs = kWaitMs);
  // Whether the view has drawn into the window: on Linux the window shows more than the host's black;
  // on Windows (where wine does not show a child window's OpenGL) the view's window has painted what
  // Windows asked it to.
  virtual bool ViewHasDrawn() = 0;

  // The parent window's size in pixels (it follows the view's resize requests).
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // How many times the view asked for a new size.
  virtual int ResizeRequests() const = 0;
  // The frame's answers to the view's requests, to change how the host behaves while it is open.
  virtual FrameResizer& Resizer() = 0;
  // The size of the view's own window inside the host's (0 x 0 when there is none).
  virtual int ViewWindowWidth() const = 0;
  virtual int ViewWindowHeight() const = 0;
  // The view window's XEmbed information as the host read it right after attached (Linux): false when
  // the window had none, and always on Windows.
  virtual bool EmbedInfo(uint32_t& version, uint32_t& flags) const = 0;

  // The window's pixels, RGBA rows from the top; false when they cannot be read.
  virtual bool Capture(std::vector<uint8_t>& rgba, int& width, int& height) = 0;
  bool SaveScreenshot(const std::string& pngPath);

  // Real pointer events at window pixel positions; each returns once the view has handled it
  // (RunTicks(1)).
  virtual void MovePointer(int x, int y) = 0;
  virtual void PressButton() = 0;
  virtual void ReleaseButton() = 0;
  void Click(int x, int y);
  // A real press and release of the space bar, to whichever window the window system gives it; returns
  // once the loop has handled them.
  virtual void PressSpace() = 0;
  // The key presses and releases that reached the host's window since it opened, each once however
  // often its messages came back to the window.
  virtual int HostKeyPresses() const = 0;
  virtual int HostKeyReleases() const = 0;
  // On Windows, where hosts that give a plug-in the keyboard hand every key message that their window
  // gets to the plug-in's window (SendMessage): the host's window does so from now on when hands is
  // true. X hosts do not pass key events on this way: on Linux nothing changes.
  virtual void HandKeysToView(bool hands) = 0;
  // The most times that one key message reached the host's window procedure (its own delivery and
  // those sent back to it while it handled that one), and how deep they went inside one another.
  virtual int MostDeliveriesOfOneKeyMessage() const = 0;
  virtual int DeepestKeyNesting() const = 0;
  // Whether the keyboard focus is on the view's window; FocusView puts it there, as a host may.
  virtual bool ViewHasFocus() const = 0;
  virtual void FocusView() = 0;
  // Press at (x0, y0), move in steps to (x1, y1), release.
  void Drag(int x0, int y0, int x1, int y1, int steps);
};

// A host frame's answers to resizeView, as its kind of host gives them: mResizeWindow resizes the
// host's window. Both platforms' frames answer through one. A view asks on whatever thread the host
// runs it on, so its counts are safe from any thread.
class FrameResizer
{
public:
  EFrameResize mKind = EFrameResize::kCompareFirst;
  std::function<void(int width, int height)> mResizeWindow;
  // When set, the next move of the host's window takes it to a screen of this content scale: the host
  // tells the view from inside the move (as Windows reports a new screen's scale inside the move),
  // and so inside the request that made it move.
  float mContentScaleInNextMove = 0.f;

  Steinberg::tresult Answer(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize);
  // How many times the view asked.
  int Requests() const { return mRequests.load(); }

private:
  void ResizeWindow(Steinberg::IPlugView* view, int width, int height);

  std::atomic<int> mRequests{0};
  std::atomic<bool> mBusy{false}; // a request that arrives inside one
};

// Writes RGBA pixels as a PNG file.
bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

// Opens the editor, waits until it has drawn its first frames and saves the window's picture.
bool SaveEditorScreenshot(Steinberg::IPlugView* view, const std::string& pngPath, std::string& error);

} // namespace krb::host
