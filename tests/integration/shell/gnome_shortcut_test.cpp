// The custom shortcut in GNOME's keyboard settings, through GSettings with its key-file backend
// in a private folder (GNOME's schemas are installed by the test set-up).
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/desktop_shortcut.h"

namespace sonorix::platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMediaKeys = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* kPath = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

// The tests share one settings store for the whole suite, so what one test writes is still there
// for the next. A test that expects no change therefore compares with a list read at its own
// start.
class GnomeShortcutTest : public ::testing::Test {
 protected:
  // GSettings picks its backend once per process: a private key file for every test here.
  static void SetUpTestSuite() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array. setenv
    // copies the value, so the array may go out of scope afterwards.
    char pattern[] = "/tmp/sonorix-gsettings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    setenv("XDG_CONFIG_HOME", pattern, 1);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  static std::vector<std::string> listed() {
    GSettings* settings = g_settings_new(kMediaKeys);
    gchar** paths = g_settings_get_strv(settings, "custom-keybindings");
    std::vector<std::string> list;
    // The array ends with a null pointer; an empty list has it as its first element.
    for (gchar** path = paths; *path != nullptr; ++path) list.emplace_back(*path);
    g_strfreev(paths);
    g_object_unref(settings);
    return list;
  }

  static std::string entry_value(const std::string& id, const char* key) {
    // This schema has no fixed path, as each shortcut is stored under its own. The id "sonorix"
    // leads to the folder "sonorix/" below kPath; GSettings requires the closing slash.
    GSettings* entry = g_settings_new_with_path(kEntry, (std::string(kPath) + id + "/").c_str());
    gchar* value = g_settings_get_string(entry, key);
    std::string copy(value);
    g_free(value);
    g_object_unref(entry);
    return copy;
  }

  static inline fs::path folder_;
};

TEST_F(GnomeShortcutTest, AddsTheShortcutOnceBesideTheUsersOwnAndUpdatesIt) {
  // Stands for a shortcut the user already has. Only its place in the list is written, which is
  // enough to see whether it survives.
  const std::string own = std::string(kPath) + "custom0/";
  {
    GSettings* settings = g_settings_new(kMediaKeys);
    const gchar* paths[] = {own.c_str(), nullptr};
    ASSERT_TRUE(g_settings_set_strv(settings, "custom-keybindings", paths));
    g_object_unref(settings);
  }

  DesktopShortcut shortcut{.id = "sonorix",
                           .name = "Sonorix",
                           .command = "'/usr/bin/sonorix' --toggle",
                           .binding = "<Control>space"};
  ASSERT_EQ(add_gnome_custom_shortcut(shortcut), (std::expected<void, std::string>{}));
  // Same id, new binding: the second call has to change the existing entry and not list it again.
  shortcut.binding = "<Control><Alt>d";
  ASSERT_EQ(add_gnome_custom_shortcut(shortcut), (std::expected<void, std::string>{}));

  // The user's entry stays first and ours follows once, although it was added twice.
  EXPECT_EQ(listed(), (std::vector<std::string>{own, std::string(kPath) + "sonorix/"}));
  EXPECT_EQ(entry_value("sonorix", "name"), "Sonorix");
  EXPECT_EQ(entry_value("sonorix", "command"), "'/usr/bin/sonorix' --toggle");
  EXPECT_EQ(entry_value("sonorix", "binding"), "<Control><Alt>d");
}

TEST_F(GnomeShortcutTest, RefusesWhatIsNoKeyCombination) {
  const auto before = listed();
  // In turn: nothing at all, a modifier without a key, an unknown key name, and a spelling without
  // the angle brackets around the modifier.
  for (const char* binding : {"", "<Control>", "<Control>nosuchkey", "Ctrl+Space"}) {
    const DesktopShortcut shortcut{
        .id = "refused", .name = "Sonorix", .command = "sonorix --toggle", .binding = binding};
    auto added = add_gnome_custom_shortcut(shortcut);
    ASSERT_FALSE(added) << binding;
    EXPECT_EQ(added.error(),
              "\"" + std::string(binding) + "\" is no key combination GNOME can use");
  }
  EXPECT_EQ(listed(), before);
  // A refusal must leave the entry's own path untouched as well as the list.
  EXPECT_EQ(entry_value("refused", "binding"), "");
}

}  // namespace
}  // namespace sonorix::platform
