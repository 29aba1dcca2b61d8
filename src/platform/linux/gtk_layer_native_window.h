#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/native_window.h"

namespace sonorix::platform {

// The overlay as a layer-shell surface of a Wayland compositor: on the top layer, above every
// ordinary window, bottom centre, never given the keyboard. The page lives in `window` (an
// ordinary window: settings, history, the wizard) and moves to the layer surface while it has
// the overlay role. Null when the compositor offers no layer shell.
std::unique_ptr<NativeWindow> make_gtk_layer_native_window(GtkWindow* window);

}  // namespace sonorix::platform
