/*
 * Checks the start-at-login entry from both ends: the text Autostart writes, and the command line
 * that a reader of the entry gets out of it. The tests work in temporary config folders, so the
 * user's own entries stay untouched. Enabling writes the entry, the enabled check reads it back
 * and compares its program with the executable, and disabling deletes it. The quoting helpers
 * beneath this are tested alone at the end.
 */
#include "host/facilities/autostart.h"

#include <glib.h>
#include <gtest/gtest.h>

#include "host/facilities/desktop_exec.h"
#include "temp_folder.h"

namespace sonorix::host {
namespace {

using testing::read_text;
using testing::TempFolder;

// The search includes the line break before the key, so a key such as TryExec does not match. In
// "A\nExec=x\n" the match starts at 1 and the next break is at 8, so 8 - 1 - 1 = 6 characters from
// position 2 give "Exec=x".
std::string exec_line(const std::string& entry_text) {
  const auto start = entry_text.find("\nExec=");
  if (start == std::string::npos) return {};
  return entry_text.substr(start + 1, entry_text.find('\n', start + 1) - start - 1);
}

// The command line a session starter runs for the entry, read the way GLib launches entries:
// the key file's string escapes undone, "%%" made "%", then the quoting parsed.
std::vector<std::string> command_line_of(const std::filesystem::path& entry) {
  // An entry that cannot be loaded, has no Exec or does not parse gives an empty list, which
  // differs from the one-element lists the tests expect.
  GKeyFile* file = g_key_file_new();
  std::vector<std::string> argv;
  gchar* exec = nullptr;
  if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
    exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  }
  gchar** parsed = nullptr;
  if (exec != nullptr) {
    // Splitting at "%%" and joining with "%" turns "/opt/100%%/sonorix" into "/opt/100%/sonorix".
    // A single "%" is left as it is.
    gchar** pieces = g_strsplit(exec, "%%", -1);
    gchar* expanded = g_strjoinv("%", pieces);
    if (g_shell_parse_argv(expanded, nullptr, &parsed, nullptr)) {
      for (gchar** arg = parsed; *arg != nullptr; ++arg) argv.emplace_back(*arg);
    }
    // When parsing fails, parsed is still null, which g_strfreev accepts, as g_free does for a
    // missing exec below.
    g_strfreev(parsed);
    g_free(expanded);
    g_strfreev(pieces);
  }
  g_free(exec);
  g_key_file_unref(file);
  return argv;
}

// A missing file or key gives an empty string, so two missing values compare equal. A caller that
// compares entries must also check that the value is not empty.
std::string entry_value(const std::filesystem::path& entry, const char* key) {
  GKeyFile* file = g_key_file_new();
  std::string value;
  if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr)) {
    if (gchar* text = g_key_file_get_string(file, "Desktop Entry", key, nullptr)) {
      value = text;
      g_free(text);
    }
  }
  g_key_file_unref(file);
  return value;
}

TEST(Autostart, EnableCheckDisableRoundTrip) {
  struct Case {
    std::string executable;
    std::string exec_line;
  };
  // The last case shows two layers of escaping. Quoting puts a backslash before a quote, dollar,
  // backtick or backslash, then the key file's string escape doubles the backslashes: a quote ends
  // up behind two of them, and one backslash in the path becomes four in the file.
  const std::vector<Case> cases = {
      {"/usr/bin/sonorix", R"(Exec="/usr/bin/sonorix")"},
      {"/opt/My Apps/Sonorix", R"(Exec="/opt/My Apps/Sonorix")"},
      {"/opt/100%/sonorix", R"(Exec="/opt/100%%/sonorix")"},
      {R"(/tmp/we"ird $HOME `x`\y)", R"(Exec="/tmp/we\\"ird \\$HOME \\`x\\`\\\\y")"},
  };
  for (const auto& c : cases) {
    TempFolder config;
    Autostart autostart(core::kIdentity, c.executable, config.path());
    const auto entry = config.path() / "autostart" / "Sonorix.desktop";
    EXPECT_EQ(autostart.entry_path(), entry);

    EXPECT_EQ(autostart.handle("is_enabled", Json::object()), Json(false));
    EXPECT_EQ(autostart.handle("enable", Json::object()), Json(nullptr));
    EXPECT_EQ(autostart.handle("is_enabled", Json::object()), Json(true));

    const std::string text = read_text(entry);
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
    for (const char* line : {"\nType=Application\n", "\nName=Sonorix\n", "\nIcon=com.sonorix.app\n",
                             "\nX-GNOME-Autostart-enabled=true\n"}) {
      EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    EXPECT_EQ(exec_line(text), c.exec_line);
    // A single element proves that spaces and special characters in the path did not split it into
    // several arguments.
    EXPECT_EQ(command_line_of(entry), std::vector<std::string>{c.executable});

    // Both objects use the same config folder and so the same entry file, but the entry counts as
    // enabled only for the executable it names.
    Autostart other_copy(core::kIdentity, "/usr/local/bin/sonorix", config.path());
    EXPECT_FALSE(other_copy.is_enabled()) << "the entry starts another executable";

    EXPECT_EQ(autostart.handle("disable", Json::object()), Json(nullptr));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(autostart.handle("is_enabled", Json::object()), Json(false));
    EXPECT_EQ(autostart.handle("disable", Json::object()), Json(nullptr)) << "absent is fine";
  }
}

TEST(Autostart, HiddenOrSwitchedOffEntryIsNotEnabled) {
  for (const char* line : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n"}) {
    TempFolder config;
    Autostart autostart(core::kIdentity, "/usr/bin/sonorix", config.path());
    ASSERT_TRUE(autostart.enable().has_value());
    std::string text = read_text(autostart.entry_path());
    // The flag that enable wrote is removed first, so the appended line alone decides the outcome.
    // In the Hidden case no flag is left at all. If the flag were not found, erase would throw and
    // the test would fail there.
    const auto old_flag = text.find("X-GNOME-Autostart-enabled=true\n");
    text.erase(old_flag, std::string("X-GNOME-Autostart-enabled=true\n").size());
    testing::write_text(autostart.entry_path(), text + line);
    EXPECT_FALSE(autostart.is_enabled()) << line;
    ASSERT_TRUE(autostart.enable().has_value());
    EXPECT_TRUE(autostart.is_enabled()) << "enable rewrites the entry";
  }
}

TEST(Autostart, DefaultsToTheRunningExecutable) {
  const auto own = Autostart::own_executable();
  EXPECT_TRUE(own.is_absolute());
  EXPECT_TRUE(std::filesystem::exists(own));
  TempFolder config;
  Autostart autostart(core::kIdentity, own, config.path());
  ASSERT_TRUE(autostart.enable().has_value());
  EXPECT_EQ(command_line_of(autostart.entry_path()), std::vector<std::string>{own.string()});
}

// The start-at-login entry and the installed desktop entry show the same name, comment and icon.
TEST(Autostart, SharesTheDesktopEntryTexts) {
  TempFolder config;
  Autostart autostart(core::kIdentity, "/usr/bin/sonorix", config.path());
  ASSERT_TRUE(autostart.enable().has_value());
  for (const char* key : {"Name", "Comment", "Icon"}) {
    EXPECT_EQ(entry_value(autostart.entry_path(), key), entry_value(SONORIX_DESKTOP_ENTRY, key))
        << key;
    EXPECT_FALSE(entry_value(autostart.entry_path(), key).empty()) << key;
  }
}

// Linux adds " (deleted)" to the path of a running program whose file was removed or replaced. The
// mark is dropped only while no file of that full name exists: the first check finds none and gets
// "sonorix", the last finds the file just written and keeps the name whole.
TEST(Autostart, ReplacedExecutableStartsTheNewFile) {
  TempFolder folder;
  const auto program = folder.path() / "sonorix";
  const auto marked = folder.path() / "sonorix (deleted)";
  EXPECT_EQ(Autostart::current_executable(marked), program) << "the old file is gone";
  EXPECT_EQ(Autostart::current_executable(program), program);
  testing::write_text(marked, "a program really named so");
  EXPECT_EQ(Autostart::current_executable(marked), marked);
}

TEST(Autostart, UnrepresentablePathsAreRefused) {
  // An empty path, a relative one and one with a line break cannot be written as a usable Exec
  // line. The refusal must come before anything is written, hence the check that no entry exists.
  for (const char* executable : {"", "relative/sonorix", "/opt/line\nbreak/sonorix"}) {
    TempFolder config;
    Autostart autostart(core::kIdentity, executable, config.path());
    auto result = autostart.handle("enable", Json::object());
    ASSERT_FALSE(result.has_value()) << executable;
    EXPECT_TRUE(result.error().starts_with("Failed to enable autostart: ")) << result.error();
    EXPECT_FALSE(std::filesystem::exists(autostart.entry_path()));
  }
}

TEST(DesktopExec, QuotingRoundTrips) {
  for (const char* path : {"/usr/bin/sonorix", "/opt/100%/sonorix", R"(/a b/"c"/$d/`e`/\f)"}) {
    auto quoted = quote_exec_argument(path);
    ASSERT_TRUE(quoted.has_value());
    EXPECT_EQ(exec_program(*quoted), path);
    // Arguments after the quoted program do not change the result; exec_program stops at the
    // closing quote.
    EXPECT_EQ(exec_program(*quoted + " --flag %u"), path);
  }
  EXPECT_EQ(quote_exec_argument("/opt/100%/x"), R"("/opt/100%%/x")");
  EXPECT_EQ(exec_program("sonorix --hidden"), "sonorix");
  // In order: nothing, blanks, a quote left open, text straight after a closing quote, and a
  // backslash with nothing behind it. They give no value rather than part of a path.
  for (const char* malformed : {"", "   ", R"("/unterminated)", R"("/a"b)", "\"/trailing\\"}) {
    EXPECT_EQ(exec_program(malformed), std::nullopt) << malformed;
  }
}

}  // namespace
}  // namespace sonorix::host
