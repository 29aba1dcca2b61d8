#pragma once

#include <gtk/gtk.h>

namespace sonorix::platform {

// Room between the overlay and the bottom edge of the screen, on every desktop.
inline constexpr int kOverlayBottomMargin = 48;

// The screen the user works on: the one under the pointer.
GdkMonitor* monitor_in_use();

// The overlay's own place on `monitor` for a window of `width` by `height` logical pixels:
// centred across the bottom of the work area, kOverlayBottomMargin above its edge.
GdkPoint overlay_place(GdkMonitor* monitor, int width, int height);

// Whether a window at `at` with that size lies wholly on `monitor`.
bool lies_on(GdkMonitor* monitor, GdkPoint at, int width, int height);

}  // namespace sonorix::platform
