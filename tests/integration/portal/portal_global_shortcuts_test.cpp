// Global keys through the real xdg-desktop-portal, with the test backend standing in for the
// desktop: what the desktop is asked for, and how its presses reach the key handler.
#include "platform/linux/portal_global_shortcuts.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../shell/desktop_support.h"
#include "core/json.h"
#include "platform/key_binding_text.h"
#include "platform/linux/portal_glib.h"

namespace sonorix::platform::portal {
namespace {

using shell::testing::Child;
using shell::testing::pump_until;
using Events = std::vector<std::string>;

constexpr KeyBinding kCtrlSpace{kControl, Key::Space};
constexpr KeyBinding kCtrlAltD{kControl | kAlt, letter_key('d')};
constexpr KeyBinding kEscape{kNoModifier, Key::Escape};

// The process id of the desktop portal's owner on the session bus; 0 when nobody owns it.
unsigned portal_owner_pid() {
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  GVariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "GetConnectionUnixProcessID", g_variant_new("(s)", "org.freedesktop.portal.Desktop"),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
  guint32 pid = 0;
  if (reply) g_variant_get(reply.get(), "(u)", &pid);
  return pid;
}

class PortalGlobalShortcutsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    portal_.reset();
    backend_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // The test backend (unless left out) and the real portal, which replaces any portal already
  // on the bus and finds the backend through the folder the backend writes its .portal file in.
  void start_desktop(bool with_backend = true) {
    TearDown();
    std::string folder =
        (std::filesystem::temp_directory_path() / "sonorix-portal-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    if (with_backend) {
      backend_ = std::make_unique<Child>(
          std::vector<std::string>{"/usr/bin/python3", PORTAL_TEST_BACKEND, folder_});
      ASSERT_EQ(backend_->read_line(), "ready") << backend_->err();
    }
    portal_ = std::make_unique<Child>(std::vector<std::string>{
        "/usr/bin/env", "XDG_CURRENT_DESKTOP=sonorix-test", "XDG_DESKTOP_PORTAL_DIR=" + folder_,
        "/usr/libexec/xdg-desktop-portal", "--replace"});
    ASSERT_TRUE(pump_until([&] { return portal_owner_pid() == unsigned(portal_->pid()); }))
        << portal_->err();
  }

  std::unique_ptr<GlobalHotkeys> make_keys() {
    auto keys = make_portal_global_shortcuts([this](const KeyBinding& binding, KeyState state) {
      events_.push_back(accelerator_text(binding) +
                        (state == KeyState::Pressed ? " pressed" : " released"));
    });
    EXPECT_TRUE(keys.has_value()) << keys.error();
    return keys ? std::move(*keys) : nullptr;
  }

  std::string ask(const std::string& command) {
    backend_->write_line(command);
    return backend_->read_line().value_or("(no answer)");
  }

  Json ask_json(const std::string& command) {
    const std::string answer = ask(command);
    Json parsed = Json::parse(answer, nullptr, false);
    return parsed.is_discarded() ? Json(answer) : parsed;
  }

  // Presses the backend emits arrive in order, so once `last` came every earlier one did.
  Events events_until(const std::string& last) {
    pump_until([&] { return !events_.empty() && events_.back() == last; });
    return events_;
  }

  // Held for the whole test as the application's other parts hold it: the portal closes every
  // session of a connection that goes away, which would hide whether the facility closes its own.
  GObjectPtr<GDBusConnection> bus_{g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)};
  std::string folder_;
  std::unique_ptr<Child> backend_;
  std::unique_ptr<Child> portal_;
  Events events_;
};

const Json kOfferedShortcuts = Json::parse(R"([
    ["dictate", {"description": "Start and stop a dictation", "preferred_trigger": "CTRL+space"}],
    ["cancel", {"description": "Cancel the recording"}]])");

TEST_F(PortalGlobalShortcutsTest, OffersAndOpensShortcutsOnlyWhenTheDesktopHasThem) {
  for (const bool with_backend : {true, false}) {
    SCOPED_TRACE(with_backend ? "with the backend" : "without a backend");
    ASSERT_NO_FATAL_FAILURE(start_desktop(with_backend));
    EXPECT_EQ(offers_global_shortcuts(), with_backend);
    auto keys = make_portal_global_shortcuts([](const KeyBinding&, KeyState) {});
    ASSERT_TRUE(keys);
    const auto held = (*keys)->register_binding(kCtrlSpace);
    EXPECT_EQ(held.has_value(), with_backend);
    if (!held) {
      EXPECT_TRUE(held.error().starts_with("The desktop did not open a shortcuts session: "))
          << held.error();
    }
  }
}

TEST_F(PortalGlobalShortcutsTest, BindsBothShortcutsOnceAndClosesTheSessionAtTheEnd) {
  ASSERT_NO_FATAL_FAILURE(start_desktop());
  auto keys = make_keys();
  ASSERT_TRUE(keys);
  ASSERT_TRUE(keys->register_binding(kCtrlSpace).has_value());
  const Json created = ask_json("wait CreateSession");
  const Json session = created["session"];
  EXPECT_TRUE(session.get<std::string>().starts_with("/org/freedesktop/portal/desktop/session/"))
      << session;
  // KDE keeps the user's keys under the session's token: it is the same in every run.
  EXPECT_TRUE(session.get<std::string>().ends_with("/sonorix_shortcuts")) << session;
  // Portals before 1.17 take the shortcuts only when the session is made.
  EXPECT_EQ(created["options"]["shortcuts"], kOfferedShortcuts);
  EXPECT_EQ(ask_json("wait ListShortcuts")["session"], session);
  const Json bind = ask_json("wait BindShortcuts");
  EXPECT_EQ(bind["session"], session);
  EXPECT_EQ(bind["shortcuts"], kOfferedShortcuts);

  // The desktop's settings hold the keys now: nothing asks it again.
  EXPECT_TRUE(keys->register_binding(kEscape).has_value());
  EXPECT_TRUE(keys->register_binding(kCtrlAltD).has_value());
  keys->unregister_binding(kCtrlSpace);
  keys.reset();
  EXPECT_EQ(ask_json("wait Close")["session"], session);
  EXPECT_EQ(ask("count BindShortcuts"), "1");
}

TEST_F(PortalGlobalShortcutsTest, DictatePressesReachTheHandlerAsTheCurrentDictationBinding) {
  ASSERT_NO_FATAL_FAILURE(start_desktop());
  auto keys = make_keys();
  ASSERT_TRUE(keys);
  ASSERT_TRUE(keys->register_binding(kCtrlSpace).has_value());
  for (const char* command : {"press dictate", "press dictate", "release dictate"})
    ASSERT_EQ(ask(command), "ok");
  EXPECT_EQ(events_until("Ctrl+Space released"),
            (Events{"Ctrl+Space pressed", "Ctrl+Space released"}));

  ASSERT_TRUE(keys->register_binding(kCtrlAltD).has_value());
  keys->unregister_binding(kCtrlSpace);
  for (const char* command : {"press dictate", "release dictate"}) ASSERT_EQ(ask(command), "ok");
  EXPECT_EQ(events_until("Ctrl+Alt+D released"),
            (Events{"Ctrl+Space pressed", "Ctrl+Space released", "Ctrl+Alt+D pressed",
                    "Ctrl+Alt+D released"}));
}

TEST_F(PortalGlobalShortcutsTest, CancelReachesTheHandlerOnlyWhileTheCancelKeyIsRegistered) {
  ASSERT_NO_FATAL_FAILURE(start_desktop());
  auto keys = make_keys();
  ASSERT_TRUE(keys);
  ASSERT_TRUE(keys->register_binding(kCtrlSpace).has_value());
  // The backend answers once it sent a key, but the portal passes it on a little later. Counting
  // what reaches this process tells when the facility has seen a key, even one it drops: this
  // subscription comes after the facility's, so GDBus queues the facility's callback first.
  unsigned relayed = 0;
  const SignalSubscription watch(
      bus_.get(), "org.freedesktop.portal.Desktop", "org.freedesktop.portal.GlobalShortcuts",
      nullptr, "/org/freedesktop/portal/desktop", nullptr,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
         gpointer count) { ++*static_cast<unsigned*>(count); },
      &relayed);
  const auto press_cancel = [&] {
    for (const char* command : {"press cancel", "release cancel"}) {
      const unsigned before = relayed;
      ASSERT_EQ(ask(command), "ok");
      ASSERT_TRUE(pump_until([&] { return relayed > before; })) << command;
    }
  };
  press_cancel();
  ASSERT_TRUE(keys->register_binding(kEscape).has_value());
  press_cancel();
  keys->unregister_binding(kEscape);
  press_cancel();
  ASSERT_EQ(ask("press dictate"), "ok");
  EXPECT_EQ(events_until("Ctrl+Space pressed"),
            (Events{"Escape pressed", "Escape released", "Ctrl+Space pressed"}));
}

TEST_F(PortalGlobalShortcutsTest, AnUngrantedBindFailsReadablyAndTheNextRegistrationAsksAgain) {
  ASSERT_NO_FATAL_FAILURE(start_desktop());
  const struct {
    int response;
    std::string error;
  } cases[] = {
      {1, "The desktop did not grant the shortcuts: the request was dismissed."},
      {2, "The desktop did not grant the shortcuts: the desktop refused them."},
  };
  for (const auto& [response, error] : cases) {
    SCOPED_TRACE(response);
    events_.clear();
    auto keys = make_keys();
    ASSERT_TRUE(keys);
    ASSERT_EQ(ask("bind-response " + std::to_string(response)), "ok");
    const auto refused = keys->register_binding(kCtrlSpace);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), error);
    EXPECT_EQ(ask_json("wait BindShortcuts")["call"], "BindShortcuts");

    ASSERT_EQ(ask("bind-response 0"), "ok");
    EXPECT_TRUE(keys->register_binding(kCtrlSpace).has_value());
    EXPECT_EQ(ask_json("wait BindShortcuts")["call"], "BindShortcuts");
    ASSERT_EQ(ask("press dictate"), "ok");
    EXPECT_EQ(events_until("Ctrl+Space pressed"), Events{"Ctrl+Space pressed"});
  }
}

TEST_F(PortalGlobalShortcutsTest, APortalThatBindsFromTheSessionIsNotAskedToBindAgain) {
  ASSERT_NO_FATAL_FAILURE(start_desktop());
  ASSERT_EQ(ask("bind-mode from-session"), "ok");
  auto keys = make_keys();
  ASSERT_TRUE(keys);
  ASSERT_TRUE(keys->register_binding(kCtrlSpace).has_value());
  EXPECT_EQ(ask_json("wait ListShortcuts")["call"], "ListShortcuts");
  EXPECT_EQ(ask("count BindShortcuts"), "0");
  // Plasma repeats Activated at the key-repeat rate while the keys are held: one press.
  for (const char* command : {"press dictate", "press dictate", "press dictate", "release dictate"})
    ASSERT_EQ(ask(command), "ok");
  EXPECT_EQ(events_until("Ctrl+Space released"),
            (Events{"Ctrl+Space pressed", "Ctrl+Space released"}));
}

TEST_F(PortalGlobalShortcutsTest, ABindThatBindsNothingFailsWithTheStepThatFixesIt) {
  ASSERT_NO_FATAL_FAILURE(start_desktop());
  ASSERT_EQ(ask("bind-mode nothing"), "ok");
  auto keys = make_keys();
  ASSERT_TRUE(keys);
  const auto held = keys->register_binding(kCtrlSpace);
  ASSERT_FALSE(held.has_value());
  EXPECT_EQ(held.error(),
            "The desktop bound no shortcut for Sonorix: give “Start and stop a dictation” a key "
            "in the desktop's keyboard shortcut settings (on Plasma: System Settings → Shortcuts "
            "→ Sonorix).");
}

}  // namespace
}  // namespace sonorix::platform::portal
