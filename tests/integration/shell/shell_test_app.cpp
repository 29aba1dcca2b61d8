// A minimal host for the shell: one plain window, the set-up step, and every event printed as a
// line ("event <name> <payload>"). Exits with the code "Quit" asks for, or 1 when set-up fails.
#include <gtk/gtk.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "audio/audio_state.h"
#include "core/event_sink.h"
#include "platform/linux/gtk_native_window.h"
#include "shell/setup_step.h"

namespace {

class PrintingSink : public sonorix::core::EventSink {
 public:
  void emit(std::string_view name, const sonorix::Json& payload) override {
    std::cout << "event " << name << ' ' << payload.dump() << std::endl;
  }
};

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::ifstream file(SONORIX_ICON_PNG, std::ios::binary);
  const std::vector<unsigned char> icon{std::istreambuf_iterator<char>(file),
                                        std::istreambuf_iterator<char>()};

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Sonorix shell test app");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 95);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(window);
  auto native = sonorix::platform::make_gtk_native_window(GTK_WINDOW(window));

  PrintingSink sink;
  int exit_code = 0;
  sonorix::shell::SetupContext context;
  context.events = &sink;
  context.request_exit = [&exit_code](int code) {
    exit_code = code;
    gtk_main_quit();
  };
  context.icon_png = icon;
  context.audio_state = sonorix::audio::make_app_audio_state();

  auto shell = sonorix::shell::run_setup_step(context);
  if (!shell) {
    std::cerr << "Failed to setup app: " << shell.error() << std::endl;
    return 1;
  }
  std::cout << "ready" << std::endl;
  gtk_main();
  return exit_code;
}
