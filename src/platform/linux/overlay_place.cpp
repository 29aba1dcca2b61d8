/*
 * Picks a monitor, computes the overlay's place on it and tests whether a window fits on a
 * monitor. Placement works from the work area, but the fit test takes the full geometry, so a
 * window over a panel still counts as lying on it.
 */
#include "platform/linux/overlay_place.h"

namespace sonorix::platform {

GdkMonitor* monitor_in_use() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
  // Without a pointer device this asks for the point 0,0.
  if (GdkMonitor* under = gdk_display_get_monitor_at_point(display, x, y)) return under;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return primary != nullptr ? primary : gdk_display_get_monitor(display, 0);
}

GdkPoint overlay_place(GdkMonitor* monitor, int width, int height) {
  GdkRectangle area{0, 0, 0, 0};
  if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
  // A 400x100 window in a 1920x1040 area at 0,0 lands at x 760, y 892.
  return GdkPoint{area.x + (area.width - width) / 2,
                  area.y + area.height - height - kOverlayBottomMargin};
}

bool lies_on(GdkMonitor* monitor, GdkPoint at, int width, int height) {
  if (monitor == nullptr) return false;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  return at.x >= area.x && at.y >= area.y && at.x + width <= area.x + area.width &&
         at.y + height <= area.y + area.height;
}

}  // namespace sonorix::platform
