#pragma once

// An editor view that a test has made and opened in a host's window, with the size it tells the host;
// for the fixtures of the editor-host tests.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "HostEditor.h"
#include "pluginterfaces/gui/iplugview.h"

namespace krbtest
{
struct Size
{
  int width, height;
  bool operator==(const Size& other) const { return width == other.width && height == other.height; }
};
inline std::ostream& operator<<(std::ostream& out, const Size& size) { return out << size.width << "x" << size.height; }

class ViewInHostWindow
{
protected:
  // Takes the view out of the host's window (removed) and lets it go.
  void Close()
  {
    mWindow.reset();
    if (mView)
      mView->release();
    mView = nullptr;
  }

  // What the view tells the host with getSize.
  Size ViewSize() const
  {
    Steinberg::ViewRect rect;
    EXPECT_EQ(mView->getSize(&rect), Steinberg::kResultOk);
    return {rect.getWidth(), rect.getHeight()};
  }

  Steinberg::IPlugView* mView = nullptr;
  std::unique_ptr<krb::host::EditorWindow> mWindow;
};
} // namespace krbtest
