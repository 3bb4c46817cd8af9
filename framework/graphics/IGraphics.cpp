/*
 * Holds one editor's controls, scale and mouse state, and passes values and gestures between the
 * controls and the delegate. A size change goes through Resize, which asks the host through
 * PlatformResize and takes the scale as the user's only when the host grants it. A scale imposed
 * by the window goes through ScaleToWindow, which only redraws. Both re-place the corner resizer,
 * mark everything dirty and may run the delegate's layout again. Mouse events find their target
 * with FindMouseControl and capture it on a press, opening a host gesture that ReleaseCapture
 * closes; Draw paints in attach order and clears every dirty mark.
 */
#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "../platform/DebugOutput.h"
#include "IGEditorDelegate.h"
#include "IGraphicsResources.h"

namespace
{
// The square sits flush in the bottom-right corner and is then shrunk by 1 on each side: for a 400
// x 300 view and size 20, (380, 280, 400, 300) becomes (381, 281, 399, 299).
IRECT CornerResizerBounds(int w, int h, float size)
{
  const float width = static_cast<float>(w);
  const float height = static_cast<float>(h);
  return IRECT(width - size, height - size, width, height).GetPadded(-1.f);
}
} // namespace

// Width and height are kept at 1 or more, an fps of zero or below becomes 60, and the user's scale
// starts as the limited draw scale.
IGraphics::IGraphics(IGEditorDelegate& dlg, int w, int h, int fps, float scale)
  : mDelegate(dlg)
  , mWidth(std::max(w, 1))
  , mHeight(std::max(h, 1))
  , mFPS(fps > 0 ? fps : 60)
  , mDrawScale(LimitScale(scale))
  , mUserScale(mDrawScale)
{
}

IGraphics::~IGraphics()
{
  // The controls go before the bitmaps they share.
  mCapturedControl = nullptr;
  // These raw pointers into the controls are emptied before the owning vector destroys the
  // controls.
  mMouseOverControl = nullptr;
  mTagMap.clear();
  mControls.clear();
  mCornerResizer.reset();
}

// --------------------------------------------------------------------------------------- size, scale

int IGraphics::WindowWidth() const { return static_cast<int>(std::lround(mWidth * GetTotalScale())); }
// Rounded to the nearest pixel: a 300-unit view at draw scale 1.5 on a screen of scale 2 is
// lround(300 × 3) = 900 px.
int IGraphics::WindowHeight() const { return static_cast<int>(std::lround(mHeight * GetTotalScale())); }

// NaN is caught first because std::clamp compares false both ways for it and would return NaN
// unchanged; otherwise 0.2 gives 0.5, 6 gives 4 and infinity gives 4.
float IGraphics::LimitScale(float scale) { return std::isnan(scale) ? 1.f : std::clamp(scale, kMinScale, kMaxScale); }

void IGraphics::Resize(int w, int h, float scale)
{
  w = std::max(w, 1);
  h = std::max(h, 1);
  scale = LimitScale(scale);
  // Compared after limiting, so asking for scale 10 on a view already at 4 counts as no change and
  // the host is not asked.
  if (w == mWidth && h == mHeight && scale == mDrawScale)
    return;
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  // The resizer's bounds come from the size in units, so they are recomputed before anything is
  // drawn at the new size.
  if (mCornerResizer)
    mCornerResizer->SetRECT(CornerResizerBounds(mWidth, mHeight, mCornerResizer->GetSize()));
  SetAllControlsDirty();
  // A host that grants another size than asked for has fitted the view into it by now; one that
  // refuses has fitted it back into its window.
  if (PlatformResize(WindowWidth(), WindowHeight()))
    mUserScale = mDrawScale;
  // Runs only when the corner resizer was attached with layoutOnResize set.
  if (mLayoutOnResize)
    mDelegate.LayoutUI(this);
}

void IGraphics::ScaleToWindow(float scale)
{
  scale = LimitScale(scale);
  if (scale == mDrawScale)
    return;
  // Width and height in units stay as they are; the window's pixel size follows from the new total
  // scale.
  mDrawScale = scale;
  if (mCornerResizer)
    mCornerResizer->SetRECT(CornerResizerBounds(mWidth, mHeight, mCornerResizer->GetSize()));
  SetAllControlsDirty();
  if (mLayoutOnResize)
    mDelegate.LayoutUI(this);
}

void IGraphics::SetScreenScale(float scale)
{
  // Zero, negative and NaN scales are ignored, since the negated comparison is also true for NaN.
  // The answer of PlatformResize is not used, so the user's scale is left alone.
  if (!(scale > 0.f) || scale == mScreenScale)
    return;
  mScreenScale = scale;
  SetAllControlsDirty();
  PlatformResize(WindowWidth(), WindowHeight());
}

void IGraphics::SetWindowResizeRequest(std::function<bool(int, int)> request)
{
  mWindowResizeRequest = std::move(request);
}

bool IGraphics::PlatformResize(int widthPx, int heightPx)
{
  if (mWindowResizeRequest)
    return mWindowResizeRequest(widthPx, heightPx);
  // Without a request function the window resizes itself and the change always counts as granted,
  // so Resize then takes the new scale as the user's.
  SetPlatformWindowSize(widthPx, heightPx);
  return true;
}

// ------------------------------------------------------------------------------------------ resources

IBitmap IGraphics::LoadBitmap(const char* fileName, int nStates, bool framesAreHorizontal)
{
  const std::string name = fileName ? fileName : "";
  auto found = mBitmapCache.find(name);
  if (found == mBitmapCache.end())
  {
    ResourceBytes bytes;
    std::shared_ptr<const BitmapData> data;
    if (FindLibraryResource(name.c_str(), "PNG", mWinModule, bytes))
      data = DecodePng(bytes.data, bytes.size, name.c_str());
    // Only decoded bitmaps enter the cache, so a missing or unreadable resource is searched for
    // again on each call and gives an invalid IBitmap each time.
    if (!data)
    {
      OutputDebugText(("IGraphics: bitmap resource \"" + name + "\" not found or not readable").c_str());
      return IBitmap();
    }
    found = mBitmapCache.emplace(name, std::move(data)).first;
  }
  // Each IBitmap made from one name shares the single decoded BitmapData held by the cache.
  return IBitmap(found->second, nStates, framesAreHorizontal);
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
  if (!fontID || !fileName)
    return false;
  // An ID that is already loaded returns true without reading fileName, so a second file under the
  // same ID is never loaded.
  if (HasFont(fontID))
    return true;
  ResourceBytes bytes;
  if (!FindLibraryResource(fileName, "TTF", mWinModule, bytes) || bytes.size == 0)
  {
    OutputDebugText((std::string("IGraphics: font resource \"") + fileName + "\" not found").c_str());
    return false;
  }
  // Only the pointer and the size are stored; the bytes themselves stay in the library's resource.
  mFonts.push_back({fontID, bytes.data, bytes.size});
  return true;
}

bool IGraphics::HasFont(const char* fontID) const
{
  return std::any_of(mFonts.begin(), mFonts.end(), [&](const FontResource& font) { return font.mID == fontID; });
}

// ------------------------------------------------------------------------------------------- controls

IControl* IGraphics::AttachControl(IControl* control, int ctrlTag, const char* group)
{
  if (!control)
    return nullptr;
  // Held by a unique_ptr from the start, which is what destroys a refused control on the early
  // return below.
  std::unique_ptr<IControl> owned(control);
  // Only tags above kNoTag go into the map, so any number of untagged controls can be attached.
  if (ctrlTag > kNoTag && mTagMap.count(ctrlTag))
  {
    OutputDebugText(("IGraphics: control tag " + std::to_string(ctrlTag) + " is already attached").c_str());
    return nullptr;
  }
  control->Attach(this, ctrlTag, group);
  if (ctrlTag > kNoTag)
    mTagMap.emplace(ctrlTag, control);
  // Attach runs before the control is in mControls and OnAttached after it, so OnAttached can
  // already find the control by its tag and among the controls.
  mControls.push_back(std::move(owned));
  control->OnAttached();
  return control;
}

void IGraphics::AttachBackground(const char* fileName)
{
  const IBitmap bitmap = LoadBitmap(fileName, 1, false);
  auto control = std::make_unique<IBitmapControl>(0.f, 0.f, bitmap, kNoParameter);
  control->Attach(this, kNoTag, "");
  // Put at the front so that Draw paints it first and FindMouseControl, which searches from the
  // back, tests it last. This shifts every earlier GetControl index by one. It gets no tag and no
  // OnAttached call.
  mControls.insert(mControls.begin(), std::move(control));
}

void IGraphics::AttachCornerResizer(EUIResizerMode sizeMode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size)
{
  mResizerMode = sizeMode;
  mLayoutOnResize = layoutOnResize;
  // The old resizer is about to be destroyed, so the pointers to it are dropped first; releasing a
  // capture on it also ends any open gesture.
  if (mCapturedControl == mCornerResizer.get())
    ReleaseCapture();
  if (mMouseOverControl == mCornerResizer.get())
    mMouseOverControl = nullptr;
  mCornerResizer = std::make_unique<ICornerResizerControl>(CornerResizerBounds(mWidth, mHeight, size), size, color,
                                                           mouseOverColor, dragColor);
  // Kept out of mControls and the tag map: FindMouseControl tests it before every control, and
  // Draw paints it after them.
  mCornerResizer->Attach(this, kNoTag, "");
}

IControl* IGraphics::GetControlWithTag(int ctrlTag) const
{
  const auto found = mTagMap.find(ctrlTag);
  return found == mTagMap.end() ? nullptr : found->second;
}

IControl* IGraphics::GetControl(int idx) const
{
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

void IGraphics::ForControlsWithParam(int paramIdx, const std::function<void(IControl&, int)>& func) const
{
  // Otherwise every value index of every control is checked, so a control bound twice to one
  // parameter gets func once for each bound index.
  if (paramIdx <= kNoParameter)
    return;
  for (const auto& control : mControls)
    for (int v = 0; v < control->NVals(); ++v)
      if (control->GetParamIdx(v) == paramIdx)
        func(*control, v);
}

void IGraphics::SendParameterValueFromControl(IControl& control, int paramIdx, double normalizedValue)
{
  IControl* previous = mSendingControl;
  mSendingControl = &control;
  mDelegate.SendParameterValueFromUI(paramIdx, normalizedValue);
  // The previous sender is put back so that a nested send made while the delegate handles this one
  // leaves the outer sender marked again when it returns.
  mSendingControl = previous;
}

void IGraphics::UpdatePeers(int paramIdx, double normalizedValue)
{
  ForControlsWithParam(paramIdx, [&](IControl& control, int valIdx) {
    // The control whose change is on its way to the delegate already shows the value, and it is
    // skipped.
    if (&control == mSendingControl)
      return;
    control.SetValue(normalizedValue, valIdx);
    control.SetDirty(false, valIdx);
  });
}

// ---------------------------------------------------------------------------------------------- mouse

IControl* IGraphics::FindMouseControl(float x, float y) const
{
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->IsHit(x, y))
    return mCornerResizer.get();
  // The topmost control is the last attached.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
  {
    IControl& control = **it;
    if (control.IsHidden() || control.IsDisabled() || control.GetIgnoreMouse())
      continue;
    if (control.IsHit(x, y))
      return &control;
  }
  return nullptr;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  // A capture left over from a press whose release never came is dropped, ending its gesture,
  // before the new press is handled.
  if (mCapturedControl)
    ReleaseCapture();
  IControl* control = FindMouseControl(x, y);
  if (!control)
    return;
  mCapturedControl = control;
  mLastMouseX = x;
  mLastMouseY = y;
  // A press, its drags and its release are one gesture for the host on the control's parameter.
  const int paramIdx = control->GetParamIdx(0);
  // Only value index 0 opens a gesture, and only when the delegate has that parameter.
  if (paramIdx > kNoParameter && mDelegate.GetParam(paramIdx))
  {
    mGestureParam = paramIdx;
    mDelegate.BeginParamGestureFromUI(paramIdx);
  }
  control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseDrag(float x, float y, const IMouseMod& mod)
{
  if (!mCapturedControl)
    return;
  const float dX = x - mLastMouseX;
  const float dY = y - mLastMouseY;
  mLastMouseX = x;
  mLastMouseY = y;
  // Deltas are measured from the last position seen; a move of zero on both axes is not passed on.
  if (dX != 0.f || dY != 0.f)
    mCapturedControl->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  IControl* control = mCapturedControl;
  if (!control)
    return;
  // The control gets its release while it is still captured. The gesture ends after that, and
  // hover is then refreshed at the release point because OnMouseOver is ignored during a capture.
  control->OnMouseUp(x, y, mod);
  ReleaseCapture();
  OnMouseOver(x, y, mod);
}

void IGraphics::ReleaseCapture()
{
  mCapturedControl = nullptr;
  if (mGestureParam > kNoParameter)
  {
    const int paramIdx = mGestureParam;
    // Cleared before EndParamGestureFromUI so that a call back into ReleaseCapture from there
    // cannot end the same gesture twice.
    mGestureParam = kNoParameter;
    mDelegate.EndParamGestureFromUI(paramIdx);
  }
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (mCapturedControl)
    return;
  IControl* control = FindMouseControl(x, y);
  if (control != mMouseOverControl)
  {
    if (mMouseOverControl)
      mMouseOverControl->OnMouseOut();
    mMouseOverControl = control;
  }
  // OnMouseOut goes only to the control being left, while the control under the mouse gets
  // OnMouseOver on every move and not only on entry.
  if (control)
    control->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut()
{
  if (mMouseOverControl)
    mMouseOverControl->OnMouseOut();
  mMouseOverControl = nullptr;
}

// -------------------------------------------------------------------------------------------- drawing

bool IGraphics::IsDirty() const
{
  if (mAllDirty || (mCornerResizer && mCornerResizer->IsDirty()))
    return true;
  return std::any_of(mControls.begin(), mControls.end(), [](const auto& control) { return control->IsDirty(); });
}

void IGraphics::SetAllControlsDirty() { mAllDirty = true; }

void IGraphics::Draw()
{
  // The whole view is drawn each frame: the double-buffered window keeps nothing of the last one.
  for (const auto& control : mControls)
  {
    if (!control->IsHidden())
      control->Draw(*this);
    // Hidden controls have their marks cleared as well, so they cannot keep IsDirty true while
    // never being drawn.
    control->ClearDirty();
  }
  if (mCornerResizer)
  {
    mCornerResizer->Draw(*this);
    mCornerResizer->ClearDirty();
  }
  // Set by every change of size or scale, this mark lasts until one full Draw has run.
  mAllDirty = false;
}
