// The GTK file chooser behind "Add a model file…", asked from a worker thread as the command
// does, answered here on the main thread as a person would answer the real dialog.

#include "platform/file_chooser.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

namespace sonorix::platform {
namespace {

namespace fs = std::filesystem;

// The chooser's dialog once it is on screen.
GtkFileChooser* shown_chooser() {
  GList* windows = gtk_window_list_toplevels();
  GtkFileChooser* found = nullptr;
  for (GList* item = windows; item != nullptr; item = item->next)
    if (GTK_IS_FILE_CHOOSER(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
      found = GTK_FILE_CHOOSER(item->data);
  g_list_free(windows);
  return found;
}

class FileChooserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }

  // Asks on a worker thread while the main loop runs here; `answer` gets the shown dialog, again
  // and again until it closes (it ignores an answer while it is still reading the folder). The
  // dialog runs its own loop, so the answer comes from a source polled on the main context.
  std::optional<fs::path> ask(std::function<void(GtkFileChooser*)> answer) {
    struct Answering {
      std::function<void(GtkFileChooser*)> answer;
      bool answered = false;
      // Past it the dialog is closed, so that a dialog that ignores the answer ends the test.
      std::chrono::steady_clock::time_point limit;
    } answering{std::move(answer), false,
                std::chrono::steady_clock::now() + std::chrono::seconds(20)};
    const guint poll = g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
          auto& state = *static_cast<Answering*>(data);
          if (GtkFileChooser* chooser = shown_chooser(); chooser != nullptr) {
            state.answered = true;
            if (std::chrono::steady_clock::now() > state.limit)
              gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_DELETE_EVENT);
            else
              state.answer(chooser);
          }
          return G_SOURCE_CONTINUE;
        },
        &answering);
    std::optional<fs::path> chosen;
    std::atomic<bool> done{false};
    std::jthread asker([&] {
      chosen = choose_file({.title = "Add a model file",
                            .filter_name = "Whisper models (*.bin)",
                            .patterns = {"*.bin"}});
      done = true;
      g_main_context_wakeup(nullptr);
    });
    while (!done && std::chrono::steady_clock::now() < answering.limit + std::chrono::seconds(5))
      g_main_context_iteration(nullptr, TRUE);
    g_source_remove(poll);
    EXPECT_TRUE(answering.answered) << "the dialog never showed";
    EXPECT_TRUE(done) << "the answer never came back";
    return chosen;
  }
};

TEST_F(FileChooserTest, GivesTheChosenFileAndOffersModelsThenAllFiles) {
  // In a folder of its own: the dialog reads the whole folder before it takes the answer.
  const fs::path folder =
      fs::temp_directory_path() / ("sonorix-chooser-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path file = folder / "model.bin";
  std::ofstream(file) << "x";
  bool looked = false;
  const auto chosen = ask([&](GtkFileChooser* chooser) {
    if (!std::exchange(looked, true)) {
      GSList* filters = gtk_file_chooser_list_filters(chooser);
      ASSERT_EQ(g_slist_length(filters), 2u);
      EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)),
                   "Whisper models (*.bin)");
      EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->next->data)), "All files");
      g_slist_free(filters);
      EXPECT_EQ(gtk_file_chooser_get_action(chooser), GTK_FILE_CHOOSER_ACTION_OPEN);
    }
    gtk_file_chooser_select_filename(chooser, file.c_str());
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  });
  EXPECT_EQ(chosen, file);
  fs::remove_all(folder);
}

TEST_F(FileChooserTest, ACancelledDialogGivesNothing) {
  const auto chosen = ask([](GtkFileChooser* chooser) {
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  });
  EXPECT_EQ(chosen, std::nullopt);
}

}  // namespace
}  // namespace sonorix::platform
