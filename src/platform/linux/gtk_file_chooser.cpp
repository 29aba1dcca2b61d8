#include <gtk/gtk.h>

#include <chrono>

#include "platform/file_chooser.h"
#include "platform/linux/gtk_main_context_call.h"

namespace sonorix::platform {
namespace {

// The application's window that the dialog belongs to: the visible one, if any.
GtkWindow* visible_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = windows; item != nullptr && found == nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_widget_get_visible(GTK_WIDGET(window)) &&
        gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL)
      found = window;
  }
  g_list_free(windows);
  return found;
}

std::optional<std::filesystem::path> run_chooser(const FileChoice& choice) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      choice.title.c_str(), visible_window(), GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  GtkFileFilter* wanted = gtk_file_filter_new();
  gtk_file_filter_set_name(wanted, choice.filter_name.c_str());
  for (const std::string& pattern : choice.patterns)
    gtk_file_filter_add_pattern(wanted, pattern.c_str());
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), wanted);
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, "All files");
  gtk_file_filter_add_pattern(all, "*");
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), all);

  std::optional<std::filesystem::path> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      chosen = std::filesystem::path(file);
      g_free(file);
    }
  }
  g_object_unref(chooser);
  return chosen;
}

}  // namespace

std::optional<std::filesystem::path> choose_file(const FileChoice& choice) {
  std::optional<std::filesystem::path> chosen;
  // The main thread is busy for a moment at most; the user takes as long as they like once the
  // dialog is up.
  gtk::call_on_main_context([&] { chosen = run_chooser(choice); }, std::chrono::seconds(10));
  return chosen;
}

}  // namespace sonorix::platform
