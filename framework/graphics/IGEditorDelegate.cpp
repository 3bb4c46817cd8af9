/*
 * Opens and closes the graphics editor and passes values between the plug-in and the open
 * context's controls. OpenWindow hands the context to mGraphics as soon as CreateGraphics returns
 * it, so GetUI is already non-null during the resize, layout and OnUIOpen that follow. CloseWindow
 * runs OnUIClose while the context still exists, and only then records its user scale and destroys
 * it.
 */
#include "IGEditorDelegate.h"

#include "IControl.h"

IGEditorDelegate::IGEditorDelegate(int nParams)
  : IEditorDelegate(nParams)
{
}

IGEditorDelegate::~IGEditorDelegate()
{
  // The controls go before the plug-in's fields they may point to. No hooks run this late.
  mGraphics.reset();
}

IGraphics* IGEditorDelegate::OpenWindow(void* parent, float screenScale, std::function<bool(int, int)> resizeRequest)
{
  // A second open while an editor is open returns nullptr and leaves the open context as it is.
  if (mGraphics)
    return nullptr;
  IGraphics* graphics = CreateGraphics();
  if (!graphics)
    return nullptr;
  mGraphics.reset(graphics);
  // The scale the host was told before it made its window.
  graphics->Resize(graphics->Width(), graphics->Height(), GetOpeningDrawScale());
  graphics->SetScreenScale(screenScale);
  graphics->SetWindowResizeRequest(std::move(resizeRequest));
  if (!graphics->OpenWindow(parent))
  {
    // Destroyed here so that GetUI is nullptr again and a later OpenWindow can try afresh.
    mGraphics.reset();
    return nullptr;
  }
  LayoutUI(graphics);
  OnUIOpen();
  graphics->SetAllControlsDirty();
  return graphics;
}

void IGEditorDelegate::CloseWindow()
{
  if (!mGraphics)
    return;
  OnUIClose();
  // Read after OnUIClose and before destruction; the default GetOpeningDrawScale hands this value
  // to the next opening.
  mLastDrawScale = mGraphics->GetUserScale();
  mGraphics->CloseWindow();
  mGraphics.reset();
}

void IGEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
  if (IGraphics* ui = GetUI())
    if (IControl* control = ui->GetControlWithTag(ctrlTag))
      control->OnMsgFromDelegate(msgTag, dataSize, data);
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  IGraphics* ui = GetUI();
  const IParam* param = GetParam(paramIdx);
  if (!ui || !param)
    return;
  const double normalizedValue = normalized ? value : param->ToNormalized(value);
  ui->ForControlsWithParam(
    paramIdx, [&](IControl& control, int valIdx) { control.SetValueFromDelegate(normalizedValue, valIdx); });
}

void IGEditorDelegate::UpdateOtherControlsOfParam(int paramIdx, double normalizedValue)
{
  if (IGraphics* ui = GetUI())
    ui->UpdatePeers(paramIdx, normalizedValue);
}
