// A native Wayland GTK window with one text field, for tests that type into it. Writes the line
// "focused" when the window first gets the keyboard focus, then the field's whole text, escaped
// onto one line after "text:", each time it changes, "key:" with the name of each key pressed in
// the window, and "focus:in" or "focus:out" each time the window gains or loses the keyboard
// focus (for desktops that do not tell other programs which window has it). Ends on SIGTERM.
//
//   wayland_text_target entry|view
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

void report_text(const gchar* text) {
  gchar* escaped = g_strescape(text, nullptr);
  std::printf("text:%s\n", escaped);
  std::fflush(stdout);
  g_free(escaped);
}

void on_entry_changed(GtkEditable* entry, gpointer) {
  report_text(gtk_entry_get_text(GTK_ENTRY(entry)));
}

void on_buffer_changed(GtkTextBuffer* buffer, gpointer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, FALSE);
  report_text(text);
  g_free(text);
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer reported) {
  if (!*static_cast<bool*>(reported)) {
    *static_cast<bool*>(reported) = true;
    std::printf("focused\n");
  }
  std::printf("focus:in\n");
  std::fflush(stdout);
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("focus:out\n");
  std::fflush(stdout);
  return FALSE;
}

// Every key press the window receives, so tests can tell whether a key reached the program.
gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer) {
  std::printf("key:%s\n", gdk_keyval_name(event->keyval));
  std::fflush(stdout);
  return FALSE;
}

gboolean on_terminate(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  g_setenv("GDK_BACKEND", "wayland", TRUE);
  g_set_prgname("sonorix-text-target");
  gtk_init(&argc, &argv);
  const bool view = argc > 1 && std::strcmp(argv[1], "view") == 0;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Sonorix text target");
  gtk_window_set_default_size(GTK_WINDOW(window), 600, 300);
  GtkWidget* field = view ? gtk_text_view_new() : gtk_entry_new();
  if (view) {
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(field)), "changed",
                     G_CALLBACK(on_buffer_changed), nullptr);
  } else {
    g_signal_connect(field, "changed", G_CALLBACK(on_entry_changed), nullptr);
  }
  gtk_container_add(GTK_CONTAINER(window), field);

  bool focus_reported = false;
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), &focus_reported);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key_press), nullptr);
  g_unix_signal_add(SIGTERM, on_terminate, nullptr);

  gtk_widget_show_all(window);
  gtk_widget_grab_focus(field);
  gtk_main();
  return 0;
}
