/*
 * Sizes a window while keeping a flag of its own, stored on the GTK object, for whether the user
 * may resize it. apply_hints reads that flag, so set_user_resizable stores it before making the
 * hints.
 */
#include "host/window_size.h"

namespace sonorix::host {
namespace {

constexpr const char* kFixedKey = "sonorix-fixed-size";

void apply_hints(GtkWindow* window, int width, int height) {
  GdkGeometry hints{};
  if (is_user_resizable(window)) {
    hints.min_width = 1;
    hints.min_height = 1;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    return;
  }
  hints.min_width = hints.max_width = width;
  hints.min_height = hints.max_height = height;
  gtk_window_set_geometry_hints(window, nullptr, &hints,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

}  // namespace

// A window that was never marked has no such entry and counts as resizable.
bool is_user_resizable(GtkWindow* window) {
  return g_object_get_data(G_OBJECT(window), kFixedKey) == nullptr;
}

void set_user_resizable(GtkWindow* window, bool resizable) {
  g_object_set_data(G_OBJECT(window), kFixedKey, resizable ? nullptr : GINT_TO_POINTER(1));
  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  apply_hints(window, width, height);
}

void set_window_size(GtkWindow* window, int width, int height) {
  // The hints go first: under the old ones a fixed window would be held at its former size.
  apply_hints(window, width, height);
  gtk_window_resize(window, width, height);
}

}  // namespace sonorix::host
