#pragma once

#include <functional>
#include <memory>

#include "../plugin/IEditorDelegate.h"
#include "IGraphics.h"

// The editor delegate with a graphics editor: makes the IGraphics context when the host opens the
// editor, lays it out once its window exists, and carries values between the plug-in and the
// context's controls while it is open.
class IGEditorDelegate : public IEditorDelegate
{
public:
  explicit IGEditorDelegate(int nParams);
  ~IGEditorDelegate() override;

  // Makes a new context with the make-graphics function (nullptr when none is set).
  virtual IGraphics* CreateGraphics() { return mMakeGraphicsFunc ? mMakeGraphicsFunc() : nullptr; }
  // Fills the context with the layout function, once per opened window.
  virtual void LayoutUI(IGraphics* graphics)
  {
    if (mLayoutFunc)
      mLayoutFunc(graphics);
  }

  // Opens the editor inside the host's parent window (nullptr: no window, as in the tests): makes the
  // context (CreateGraphics), gives it the opening draw scale (GetOpeningDrawScale), its screen scale
  // and how it asks the host for a new window size, opens its window, runs LayoutUI and then
  // OnUIOpen. Returns the context, or nullptr when no context or no window could be made or the
  // editor is open already.
  IGraphics* OpenWindow(void* parent, float screenScale = 1.f,
                        std::function<bool(int widthPx, int heightPx)> resizeRequest = nullptr);
  // Runs OnUIClose, closes the window and destroys the context with all its controls.
  void CloseWindow();

  // Replaces the make-graphics function: tests open an editor on a view without a window with it.
  void SetMakeGraphicsFunc(std::function<IGraphics*()> func) { mMakeGraphicsFunc = std::move(func); }

  // The open editor's context, or nullptr while the editor is closed.
  IGraphics* GetUI() const { return mGraphics.get(); }
  // The draw scale that the next editor opens at, so that the host learns the editor's size before
  // it makes the window for it. By default the user's scale of the last editor that closed (1 before
  // the first); a plug-in whose layout sets another scale says which.
  virtual float GetOpeningDrawScale() { return mLastDrawScale; }

  // To the control with that tag, when the editor is open and the control exists.
  void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0, const void* data = nullptr) override;
  // To every control bound to the parameter (each ignores it while the mouse holds it).
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

protected:
  void UpdateOtherControlsOfParam(int paramIdx, double normalizedValue) override;

  std::function<IGraphics*()> mMakeGraphicsFunc;
  std::function<void(IGraphics*)> mLayoutFunc;

private:
  std::unique_ptr<IGraphics> mGraphics;
  float mLastDrawScale = 1.f;
};
