#pragma once

#include <gtk/gtk.h>

namespace sonorix::host {

// Gives the window a size in logical pixels. A window the user may not resize is held at that
// size by the window manager's size hints, so the application itself can still grow or shrink
// it (GTK would otherwise keep a non-resizable window at its content's size).
void set_window_size(GtkWindow* window, int width, int height);

void set_user_resizable(GtkWindow* window, bool resizable);
bool is_user_resizable(GtkWindow* window);

}  // namespace sonorix::host
