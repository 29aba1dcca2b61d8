/*
 * Runs the probe program against the real xdg-desktop-portal with a test backend behind it, and
 * checks both the probe's answer lines and the calls the backend logged. A test calls
 * start_desktop first and start_run next, then talks to the run one line at a time. Each run gets
 * the same token file within a test, so a grant can pass from one run to the next but not between
 * tests. Key events are read back from the log by polling, because they are seen in another
 * process than the one that answers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "portal_test_desktop.h"

namespace sonorix::platform::portal::testing {
namespace {

using KeyEvent = std::pair<std::uint32_t, unsigned>;  // keysym, 1 pressed / 0 released

constexpr std::uint32_t kControlL = 0xffe3;
// Only these beginnings are compared; the text after the colon is left open.
constexpr const char* kDeclined = "error The desktop did not allow Sonorix to type: ";
constexpr const char* kNotOffered = "error The desktop portal does not offer keyboard control: ";

// Control encloses the v, in the order the probe's paste sends it. For printable ASCII the keysym
// equals the character code, so 'v' stands for itself.
const std::vector<KeyEvent> kPaste = {{kControlL, 1}, {'v', 1}, {'v', 0}, {kControlL, 0}};

// Hex carries newlines and NUL bytes through the probe's line protocol. Bytes are taken as
// unsigned, since a negative char would index before kDigits: 0xc3 gives 12 and 3, hence "c3".
std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0xF]);
  }
  return text;
}

std::vector<KeyEvent> clicks(const std::vector<std::uint32_t>& keysyms) {
  std::vector<KeyEvent> events;
  for (const auto keysym : keysyms) {
    events.emplace_back(keysym, 1);
    events.emplace_back(keysym, 0);
  }
  return events;
}

class PortalKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes that run side by side out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("sonorix-portal-keyboard-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The two parent folders are not created here, so storing a token includes making them.
    token_file_ = folder_ / "state" / "sonorix" / "remote-desktop-token";
  }
  void TearDown() override {
    // The processes must end before their folder goes; the member itself would be destroyed only
    // after TearDown.
    desktop_.reset();
    std::filesystem::remove_all(folder_);
  }

  void start_desktop(std::vector<std::string> backend_options = {}, bool with_backend = true) {
    desktop_ = std::make_unique<PortalDesktop>(folder_, std::move(backend_options), with_backend);
  }

  // One run of the application.
  std::unique_ptr<ChildProcess> start_run(std::vector<std::string> environment = {}) {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{PORTAL_KEYBOARD_PROBE, token_file_.string()},
        std::move(environment));
  }

  // The key events the backend received, once there are at least `count` of them.
  std::vector<KeyEvent> key_events(std::size_t count) {
    std::vector<KeyEvent> events;
    // Each poll rebuilds the list, because calls_of returns the whole log again. After a timeout
    // the events seen so far are returned, so the caller's comparison fails and shows them.
    eventually([&] {
      events.clear();
      for (const auto& call : desktop_->calls_of("NotifyKeyboardKeysym"))
        events.emplace_back(call["args"][2].get<std::uint32_t>(), call["args"][3].get<unsigned>());
      return events.size() >= count;
    });
    return events;
  }

  std::filesystem::path folder_;
  std::filesystem::path token_file_;
  std::unique_ptr<PortalDesktop> desktop_;
};

TEST_F(PortalKeyboardTest, KeyboardsOfOneRunShareOneConsentAndSendTheirKeysInOrder) {
  start_desktop();
  auto run = start_run();
  EXPECT_EQ(run->ask("offers"), "yes");
  ASSERT_EQ(run->ask("new"), "ok");
  EXPECT_EQ(run->ask("paste"), "ok");
  ASSERT_EQ(run->ask("new"), "ok");
  EXPECT_EQ(run->ask("type " + hex("Gre ~\n\t")), "ok");
  // The desktop sends keys only for the keysyms of its layout and drops the others without a
  // word, so a text with any is refused whole. (No Wayland seat here: printable ASCII only.)
  EXPECT_EQ(run->ask("lacking " + hex("Grüße 😀")), "3");
  EXPECT_EQ(run->ask("type " + hex("Grüße 😀")),
            "error the desktop types only the characters of its keyboard layout, which has no "
            "key for 3 of the text's characters");
  // The explicit length 3 keeps the NUL and the b; built from the bare literal, the string would
  // end after the a.
  EXPECT_EQ(run->ask("type " + hex(std::string("a\0b", 3))),
            "error the text contains a NUL character");
  EXPECT_EQ(run->ask("paste"), "ok");

  // Two pastes of 4 events around 7 clicked characters of 2 events each: 22 in all. Newline and
  // tab arrive as the Return and Tab keysyms.
  std::vector<KeyEvent> expected = kPaste;
  for (const auto& event : clicks({'G', 'r', 'e', ' ', '~', 0xff0d /* Return */, 0xff09 /* Tab */}))
    expected.push_back(event);
  expected.insert(expected.end(), kPaste.begin(), kPaste.end());  // nothing of the refused texts
  EXPECT_EQ(key_events(expected.size()), expected);
  EXPECT_EQ(desktop_->calls_of("Start").size(), 1u);
  EXPECT_EQ(run->ask("asked"), "1");
  const auto selected = desktop_->calls_of("SelectDevices");
  ASSERT_EQ(selected.size(), 1u);
  // In the portal's device type bits 1 is the keyboard, so no pointer or touchscreen is requested.
  EXPECT_EQ(selected[0]["args"][3]["types"], 1);
}

// Each run is a process of its own: the second one shows whether the first one's grant is kept.
TEST_F(PortalKeyboardTest, ALaterRunReusesTheGrantWhereThePortalKeepsIt) {
  start_desktop();
  for (int run_number = 0; run_number < 2; ++run_number) {
    // The run is destroyed at the end of each pass, so the first process is gone before the second
    // starts.
    auto run = start_run();
    ASSERT_EQ(run->ask("new"), "ok");
    ASSERT_EQ(run->ask("paste"), "ok");
  }
  EXPECT_EQ(key_events(2 * kPaste.size()).size(), 2 * kPaste.size());
  const auto selected = desktop_->calls_of("SelectDevices");
  ASSERT_EQ(selected.size(), 2u);
  const auto& second = selected[1]["args"][3];
  // Remote desktop grants can be kept from version 2 of the portal interface on, so the installed
  // portal decides which branch is checked.
  if (PortalDesktop::portal_version() >= 2) {
    struct stat info {};
    ASSERT_EQ(::stat(token_file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(second["persist_mode"], 2);
    // The application presents a token; the portal exchanges it for the data the backend handed
    // out earlier, which is the third element here.
    EXPECT_EQ(second["restore_data"][2], "grant-1");
  } else {
    // The portal keeps no remote desktop grant: every run asks, and nothing is stored.
    EXPECT_EQ(second, (nlohmann::json{{"types", 1}}));
    EXPECT_FALSE(std::filesystem::exists(token_file_));
  }
}

// A user who cancelled the dialog by mistake is asked again at the next paste.
TEST_F(PortalKeyboardTest, ARefusalIsReadableIsAskedAgainNextTimeAndStoresNothing) {
  start_desktop({"--refuse"});
  auto run = start_run();
  const std::string refused = run->ask("new");
  EXPECT_TRUE(refused.starts_with(kDeclined)) << refused;
  // The same process tries again: two Start calls and a count of 2 show that a refusal is not
  // remembered.
  EXPECT_EQ(run->ask("new"), refused);
  EXPECT_EQ(desktop_->calls_of("Start").size(), 2u);
  EXPECT_EQ(run->ask("asked"), "2");
  EXPECT_FALSE(std::filesystem::exists(token_file_));
}

TEST_F(PortalKeyboardTest, ASessionTheDesktopClosedIsStartedAnew) {
  start_desktop();
  auto run = start_run();
  ASSERT_EQ(run->ask("new"), "ok");
  ASSERT_EQ(run->ask("paste"), "ok");
  ASSERT_EQ(desktop_->backend().ask("close"), "closed");
  // The old synthesizer is still the probe's current one here and must report the failure. Only
  // the following "new" opens a second session, hence two Start calls and 8 key events, none from
  // this paste.
  EXPECT_TRUE(run->ask("paste").starts_with("error ")) << "keys went to a closed session";
  ASSERT_EQ(run->ask("new"), "ok");
  EXPECT_EQ(run->ask("paste"), "ok");
  EXPECT_EQ(desktop_->calls_of("Start").size(), 2u);
  EXPECT_EQ(key_events(2 * kPaste.size()).size(), 2 * kPaste.size());
}

TEST_F(PortalKeyboardTest, WithoutRemoteDesktopTheErrorIsReadable) {
  struct Case {
    const char* name;
    bool portal;
  };
  for (const auto& [name, portal] : {Case{"a portal without a RemoteDesktop backend", true},
                                     Case{"no portal on the bus", false}}) {
    SCOPED_TRACE(name);
    std::unique_ptr<BareBus> bare_bus;
    std::vector<std::string> environment;
    if (portal) {
      start_desktop({}, false);
    } else {
      bare_bus = std::make_unique<BareBus>(folder_);
      // Only the probe is moved to the bare bus; the test process stays on its own session bus.
      environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + bare_bus->address());
    }
    auto run = start_run(environment);
    EXPECT_EQ(run->ask("offers"), "no");
    const std::string made = run->ask("new");
    EXPECT_TRUE(made.starts_with(kNotOffered)) << made;
    // Ends the first case's portal before the next case; it does nothing where no desktop was
    // started.
    desktop_.reset();
  }
}

}  // namespace
}  // namespace sonorix::platform::portal::testing
