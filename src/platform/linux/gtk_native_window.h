#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/native_window.h"

namespace sonorix::platform {

// The overlay operations for a GTK window on X11. In overlay mode the window does not accept
// the focus (the only thing a window manager honours against activating a newly shown window)
// and is never presented; activate() makes it focusable again. The window may be destroyed
// before this object: every operation then does nothing.
std::unique_ptr<NativeWindow> make_gtk_native_window(GtkWindow* window);

}  // namespace sonorix::platform
