#pragma once

// A pixel of an editor in a host's window, as a test compares it with a reference pixel (needs
// krb_hostlib).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Eventually.h"
#include "HostEditor.h"

namespace krbtest
{
// Whether the window shows the expected pixel at (x, y), each channel within 8 of it. Judged on a frame
// that the view drew after everything so far (its timers have fired once more); the view's drawing
// reaches the window through its own connection, so the pixel is read again until it shows or the
// deadline passes.
inline ::testing::AssertionResult WindowShows(krb::host::EditorWindow& window, int x, int y, const uint8_t* expected)
{
  if (!window.RunTicks(1))
    return ::testing::AssertionFailure() << "the view's timers did not fire";
  const auto check = [&]() -> ::testing::AssertionResult {
    std::vector<uint8_t> rgba;
    int w = 0;
    int h = 0;
    if (!window.Capture(rgba, w, h) || x >= w || y >= h)
      return ::testing::AssertionFailure() << "no pixel at " << x << ", " << y;
    const uint8_t* got = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    for (int c = 0; c < 3; ++c)
      if (std::abs(got[c] - expected[c]) > 8)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int(got[0]) << "," << int(got[1]) << "," << int(got[2])
               << ", expected " << int(expected[0]) << "," << int(expected[1]) << "," << int(expected[2]);
    return ::testing::AssertionSuccess();
  };
  return Eventually(check, [&] { window.RunFor(10); });
}
} // namespace krbtest
