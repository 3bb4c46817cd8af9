#include "EditorView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "../graphics/IGraphics.h"
#include "EditorGate.h"
#include "EditorViewPlatform.h"
#include "HostCallScope.h"
#include "IPlugVST3.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

using namespace Steinberg;

namespace
{
// The editor's VST3 view: opens the plug-in's editor inside the host's parent window on attached()
// and closes it on removed(). Sizes are window pixels: the view's units x draw scale x screen scale.
//
// The view's size is the size the host has made its window: the size the host read before attached,
// then each size it gives with onSize. A size the editor asks for is not its size until the host has
// granted it: a host compares the size it asks for with getSize to learn whether it has anything to do.
class EditorView final : public IPlugView, public IPlugViewContentScaleSupport
{
public:
  explicit EditorView(IPlugVST3& plug)
    : mPlug(plug)
    , mPlatform(EditorViewPlatform::Create(plug.SharedEditorGate()))
    , mOpeningScale(plug.GetOpeningDrawScale())
  {
    // The view may outlive the host's own reference to the plug-in by a little.
    mPlug.addRef();
  }

  ~EditorView()
  {
    if (mAttached)
      removed();
    mPlatform.reset();
    mPlug.release();
  }

  // FUnknown
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugView::iid))
      *obj = static_cast<IPlugView*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport::iid))
      *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    else
    {
      *obj = nullptr;
      return kNoInterface;
    }
    addRef();
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  uint32 PLUGIN_API release() override
  {
    const uint32 count = --mRefCount;
    if (count == 0)
      delete this;
    return count;
  }

  // IPlugView
  tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override
  {
    return type && std::strcmp(type, EditorViewPlatform::PlatformType()) == 0 ? kResultTrue : kResultFalse;
  }

  tresult PLUGIN_API attached(void* parent, FIDString type) override
  {
    const HostCallScope hostCall;
    const EditorGate::Scope gate(mPlug.GetEditorGate());
    if (!parent || isPlatformTypeSupported(type) != kResultTrue)
      return kInvalidArgument;
    // One editor per plug-in at a time.
    if (mAttached || mPlug.GetUI())
      return kResultFalse;
    if (!mPlatform->Prepare(mFrame))
      return kResultFalse;
    IdleTimer& timer = mPlug.GetIdleTimer();
    // Records queued while no editor was open are dropped before the new one exists, as the timer
    // does where it runs by itself.
    if (!timer.RunsByItself())
      timer.Tick();
    mScreenScale = mHostScale > 0.f ? mHostScale : mPlatform->DefaultScreenScale(parent);
    // A host that never asked has made its window at the size the view would have told it.
    if (!mHostSized)
      SetHostSize(OpeningRect());
    IGraphics* ui = mPlug.OpenWindow(parent, mScreenScale, [this](int w, int h) { return RequestResize(w, h); });
    if (!ui)
      return kResultFalse;
    mAttached = true;
    // The editor opened at another size than the host's window has (a screen scale that the host did
    // not give, a scale that changed since the host asked): it asks for its own.
    if (ui->WindowWidth() != mHostRect.getWidth() || ui->WindowHeight() != mHostRect.getHeight())
      RequestResize(ui->WindowWidth(), ui->WindowHeight());
    // The window drives the idle tick only where nothing else does, so that it never runs twice per
    // interval.
    std::function<void()> idleTick;
    if (!timer.RunsWithoutEditor())
      idleTick = [this] { mPlug.GetIdleTimer().Tick(); };
    if (!mPlatform->Start(*ui, std::move(idleTick), timer.GetIntervalMs()))
    {
      removed();
      return kResultFalse;
    }
    return kResultOk;
  }

  tresult PLUGIN_API removed() override
  {
    const HostCallScope hostCall;
    const EditorGate::Scope gate(mPlug.GetEditorGate());
    if (!mAttached)
      return kResultFalse;
    mPlatform->Stop();
    mPlug.CloseWindow();
    mAttached = false;
    // Attached again, the view opens as a new one does: at the scale the editor will have then.
    mHostSized = false;
    mHostGaveSize = false;
    mOpeningScale = mPlug.GetOpeningDrawScale();
    return kResultOk;
  }

  tresult PLUGIN_API onWheel(float /*distance*/) override { return kResultFalse; }
  tresult PLUGIN_API onKeyDown(char16 /*key*/, int16 /*keyCode*/, int16 /*modifiers*/) override { return kResultFalse; }
  tresult PLUGIN_API onKeyUp(char16 /*key*/, int16 /*keyCode*/, int16 /*modifiers*/) override { return kResultFalse; }

  tresult PLUGIN_API getSize(ViewRect* size) override
  {
    const EditorGate::Scope gate(mPlug.GetEditorGate());
    if (!size)
      return kInvalidArgument;
    // Before attached the host reads the size to make its window at: the window will have it.
    if (!mAttached && !mHostGaveSize)
      SetHostSize(OpeningRect());
    *size = mHostRect;
    return kResultOk;
  }

  tresult PLUGIN_API onSize(ViewRect* newSize) override
  {
    const HostCallScope hostCall;
    const EditorGate::Scope gate(mPlug.GetEditorGate());
    if (!newSize)
      return kInvalidArgument;
    // An empty window (one the host has hidden or folded away) leaves the editor as it is.
    if (newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
      return kResultOk;
    SetHostSize(*newSize);
    mHostGaveSize = true;
    ++mHostSizesGiven;
    FitEditorToHostWindow();
    return kResultOk;
  }

  tresult PLUGIN_API onFocus(TBool /*state*/) override { return kResultOk; }

  tresult PLUGIN_API setFrame(IPlugFrame* frame) override
  {
    const EditorGate::Scope gate(mPlug.GetEditorGate());
    mFrame = frame;
    return kResultOk;
  }

  tresult PLUGIN_API canResize() override { return mPlug.GetHostResizeEnabled() ? kResultTrue : kResultFalse; }

  tresult PLUGIN_API checkSizeConstraint(ViewRect* rect) override
  {
    const EditorGate::Scope gate(mPlug.GetEditorGate());
    if (!rect)
      return kInvalidArgument;
    const ViewRect current = mHostSized ? mHostRect : OpeningRect();
    IGraphics* ui = mPlug.GetUI();
    if (!mPlug.GetHostResizeEnabled() || !ui)
    {
      rect->right = rect->left + current.getWidth();
      rect->bottom = rect->top + current.getHeight();
      return kResultTrue;
    }
    // Keep the view's proportions within its scale limits.
    const float scale = ScaleForWidth(*ui, rect->getWidth());
    rect->right = rect->left + static_cast<int32>(std::lround(ui->Width() * scale * ui->GetScreenScale()));
    rect->bottom = rect->top + static_cast<int32>(std::lround(ui->Height() * scale * ui->GetScreenScale()));
    return kResultTrue;
  }

  // IPlugViewContentScaleSupport
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override
  {
    const HostCallScope hostCall;
    const EditorGate::Scope gate(mPlug.GetEditorGate());
    if (!(factor > 0.f))
      return kInvalidArgument;
    mHostScale = factor;
    mScreenScale = factor;
    if (IGraphics* ui = mPlug.GetUI())
      ui->SetScreenScale(factor);
    return kResultTrue;
  }

private:
  static float ScaleForWidth(const IGraphics& ui, int widthPx)
  {
    const float unitsPx = static_cast<float>(ui.Width()) * ui.GetScreenScale();
    return std::clamp(static_cast<float>(widthPx) / std::max(unitsPx, 1.f), IGraphics::kMinScale, IGraphics::kMaxScale);
  }

  // The largest scale at which the whole view fits into a window of that size.
  static float ScaleToFit(const IGraphics& ui, int widthPx, int heightPx)
  {
    const float heightUnitsPx = std::max(static_cast<float>(ui.Height()) * ui.GetScreenScale(), 1.f);
    return std::min(ScaleForWidth(ui, widthPx), std::clamp(static_cast<float>(heightPx) / heightUnitsPx,
                                                           IGraphics::kMinScale, IGraphics::kMaxScale));
  }

  // The size the editor opens at: its size at the scale it will open at, on the screen it is on.
  ViewRect OpeningRect() const
  {
    const float scale = IGraphics::LimitScale(mOpeningScale) * (mHostScale > 0.f ? mHostScale : mScreenScale);
    return ViewRect(0, 0, static_cast<int32>(std::lround(mPlug.GetEditorWidth() * scale)),
                    static_cast<int32>(std::lround(mPlug.GetEditorHeight() * scale)));
  }

  void SetHostSize(const ViewRect& rect)
  {
    mHostRect = ViewRect(0, 0, rect.getWidth(), rect.getHeight());
    mHostSized = true;
  }

  // The editor fills the host's window: its window takes the host's size, and the view the scale
  // that fits into it when it has another size. The scale follows the window here: the editor asks
  // the host for nothing, and the user's own scale stays.
  void FitEditorToHostWindow()
  {
    IGraphics* ui = mPlug.GetUI();
    if (!ui)
      return;
    const int width = mHostRect.getWidth();
    const int height = mHostRect.getHeight();
    if (width != ui->WindowWidth() || height != ui->WindowHeight())
    {
      const float scale = ScaleToFit(*ui, width, height);
      if (std::fabs(scale - ui->GetDrawScale()) > 1e-4f)
        ui->ScaleToWindow(scale);
    }
    ui->SetPlatformWindowSize(width, height);
  }

  // The editor asks for a new window size; true when its window has a new size now. The host that
  // grants it calls onSize inside resizeView, or resizes only its own window and answers kResultTrue:
  // the editor's window then takes the size itself. A host that refuses keeps its window's size, and
  // the editor fits into it. Without a host's frame the window takes the size itself.
  bool RequestResize(int widthPx, int heightPx)
  {
    IGraphics* ui = mPlug.GetUI();
    if (!ui)
      return false;
    const ViewRect wanted(0, 0, widthPx, heightPx);
    if (!mFrame)
    {
      SetHostSize(wanted);
      ui->SetPlatformWindowSize(widthPx, heightPx);
      return true;
    }
    if (widthPx == mHostRect.getWidth() && heightPx == mHostRect.getHeight())
    {
      ui->SetPlatformWindowSize(widthPx, heightPx);
      return true;
    }
    ViewRect rect = wanted;
    const uint64 sizesGiven = mHostSizesGiven;
    const bool granted = mFrame->resizeView(this, &rect) == kResultTrue;
    // A size the host gave with onSize meanwhile is its window's, even one given inside a request of
    // the editor's own that came inside this one (a host that changes the content scale while it
    // resizes): the editor fits into it there, and it is not overwritten here.
    if (mHostSizesGiven != sizesGiven)
      return granted;
    if (granted)
      SetHostSize(wanted);
    FitEditorToHostWindow();
    return granted;
  }

  IPlugVST3& mPlug;
  std::unique_ptr<EditorViewPlatform> mPlatform;
  std::atomic<uint32> mRefCount{1};
  IPlugFrame* mFrame = nullptr;
  bool mAttached = false;
  float mHostScale = 0.f;
  float mScreenScale = 1.f;
  // The draw scale that the next editor opens at.
  float mOpeningScale = 1.f;
  // The size of the host's window for the view, once the host has read it or given it.
  ViewRect mHostRect;
  bool mHostSized = false;
  // Whether the host has given a size with onSize since the view was made or last removed.
  bool mHostGaveSize = false;
  // How many sizes the host has given with onSize: a request learns from it whether the host gave one
  // while it was with the host.
  uint64 mHostSizesGiven = 0;
};
} // namespace

IPlugView* MakeEditorView(IPlugVST3& plug) { return new EditorView(plug); }
