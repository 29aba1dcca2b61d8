// Which backend serves each desktop facility, from what the session offers.
#include "app/desktop_session.h"

#include <gtest/gtest.h>

namespace sonorix::app {
namespace {

using platform::ClipboardBackend;
using platform::HotkeyBackend;
using platform::KeyboardBackend;
using platform::OverlayBackend;
using platform::WindowSystem;

// With all three offers present, the rows that stay on Wayland expect data-control, the virtual
// keyboard and the layer shell, and no limits.
constexpr CompositorOffers kWlroots{
    .data_control = true, .virtual_keyboard = true, .layer_shell = true};
// Only the virtual keyboard is missing, so pasting must go another way: through the remote-desktop
// portal where the session has one, else through XTest with one limit reported.
constexpr CompositorOffers kKde{
    .data_control = true, .virtual_keyboard = false, .layer_shell = true};
// The same empty offers also serve the BareCompositor row, so they stand for any compositor
// without these protocols, not for one desktop alone.
constexpr CompositorOffers kGnome{};

// One session and the choice expected for it. The rows fill this by position, so a new or moved
// field has to be followed in every row.
struct ChoiceCase {
  // Becomes the last part of the test's name, so it must be unique among the rows and hold only
  // letters, digits or underscores, as GoogleTest requires.
  const char* name;
  // Rows name just the facts that matter and leave the rest at their defaults. Designated
  // initializers must keep the order in which SessionFacts declares its members.
  SessionFacts facts;
  WindowSystem windows;
  HotkeyBackend hotkeys;
  ClipboardBackend clipboard;
  KeyboardBackend keyboard;
  OverlayBackend overlay;
  // How many limits the choice must report. Only the number is compared, so a limit can be
  // reworded without touching the rows.
  std::size_t limits;
};

class BackendChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Checks all five facilities of a row with EXPECT, so a wrong choice shows every facility that
// differs in one run. Only a refused session stops the test early, because there is then no choice
// to read.
TEST_P(BackendChoice, FollowsTheSession) {
  const ChoiceCase& c = GetParam();
  auto choice = choose_backends(c.facts);
  ASSERT_TRUE(choice) << choice.error();
  EXPECT_EQ(choice->backends.window_system, c.windows);
  EXPECT_EQ(choice->backends.hotkeys, c.hotkeys);
  EXPECT_EQ(choice->backends.clipboard, c.clipboard);
  EXPECT_EQ(choice->backends.keyboard, c.keyboard);
  EXPECT_EQ(choice->backends.overlay, c.overlay);
  EXPECT_EQ(choice->limits.size(), c.limits);
  // Each limit must contain a colon and a space; the row's count says nothing about the form of
  // the text.
  for (const auto& limit : choice->limits) EXPECT_NE(limit.find(": "), std::string::npos) << limit;
}

// Rows that are nearly alike show what one fact changes. Adding both portals to KdePlasma moves
// the hotkeys and the keyboard to them and takes the limits from 1 to 0. An X11 display decides
// the windows when there are no offers: Gnome has one and gets X11, BareCompositor has none and
// gets a plain Wayland window. BareCompositor differs from SwayWithoutXWaylandOrIpc in clipboard,
// keyboard and overlay, and expects 3 limits. ForcedX11InWayland also pastes with XTest, yet
// expects no limit, since its windows are on X11 too.
INSTANTIATE_TEST_SUITE_P(
    Sessions, BackendChoice,
    ::testing::Values(
        ChoiceCase{"X11Desktop",
                   {.x11_display = true, .current_desktop = "XFCE"},
                   WindowSystem::X11,
                   HotkeyBackend::X11Grab,
                   ClipboardBackend::GtkSelection,
                   KeyboardBackend::XTest,
                   OverlayBackend::X11KeepAbove,
                   0},
        ChoiceCase{"Sway",
                   {.wayland_display = true,
                    .x11_display = true,
                    .current_desktop = "sway",
                    .offers = kWlroots,
                    .sway_ipc = true},
                   WindowSystem::Wayland,
                   HotkeyBackend::SwayIpc,
                   ClipboardBackend::WlDataControl,
                   KeyboardBackend::WlVirtualKeyboard,
                   OverlayBackend::LayerShell,
                   0},
        // A portal backend of another desktop may offer shortcuts that sway never fires.
        ChoiceCase{"SwayWithAnotherDesktopsPortal",
                   {.wayland_display = true,
                    .x11_display = true,
                    .current_desktop = "sway",
                    .offers = kWlroots,
                    .global_shortcuts_portal = true,
                    .sway_ipc = true},
                   WindowSystem::Wayland,
                   HotkeyBackend::SwayIpc,
                   ClipboardBackend::WlDataControl,
                   KeyboardBackend::WlVirtualKeyboard,
                   OverlayBackend::LayerShell,
                   0},
        // Without sway's IPC socket the keys are bound in its configuration.
        ChoiceCase{"SwayWithoutXWaylandOrIpc",
                   {.wayland_display = true, .current_desktop = "sway", .offers = kWlroots},
                   WindowSystem::Wayland,
                   HotkeyBackend::DesktopBinding,
                   ClipboardBackend::WlDataControl,
                   KeyboardBackend::WlVirtualKeyboard,
                   OverlayBackend::LayerShell,
                   0},
        ChoiceCase{"KdePlasma",
                   {.wayland_display = true,
                    .x11_display = true,
                    .current_desktop = "KDE",
                    .offers = kKde},
                   WindowSystem::Wayland,
                   HotkeyBackend::DesktopBinding,
                   ClipboardBackend::WlDataControl,
                   KeyboardBackend::XTest,
                   OverlayBackend::LayerShell,
                   1},
        // KDE Plasma's portals hold the keys for programs and type for them, with consent.
        ChoiceCase{"KdePlasmaWithPortals",
                   {.wayland_display = true,
                    .x11_display = true,
                    .current_desktop = "KDE",
                    .offers = kKde,
                    .global_shortcuts_portal = true,
                    .remote_desktop_portal = true},
                   WindowSystem::Wayland,
                   HotkeyBackend::PortalShortcuts,
                   ClipboardBackend::WlDataControl,
                   KeyboardBackend::PortalRemoteDesktop,
                   OverlayBackend::LayerShell,
                   0},
        ChoiceCase{"GnomeWithRemoteDesktop",
                   {.wayland_display = true,
                    .x11_display = true,
                    .current_desktop = "GNOME",
                    .offers = kGnome,
                    .remote_desktop_portal = true},
                   WindowSystem::X11,
                   HotkeyBackend::DesktopBinding,
                   ClipboardBackend::GtkSelection,
                   KeyboardBackend::PortalRemoteDesktop,
                   OverlayBackend::X11KeepAbove,
                   0},
        // GNOME offers none of the three: the windows go through XWayland, whose
        // keep-above and clipboard mutter honours.
        ChoiceCase{"Gnome",
                   {.wayland_display = true,
                    .x11_display = true,
                    .current_desktop = "ubuntu:GNOME",
                    .offers = kGnome},
                   WindowSystem::X11,
                   HotkeyBackend::DesktopBinding,
                   ClipboardBackend::GtkSelection,
                   KeyboardBackend::XTest,
                   OverlayBackend::X11KeepAbove,
                   1},
        ChoiceCase{"BareCompositor",
                   {.wayland_display = true, .offers = kGnome},
                   WindowSystem::Wayland,
                   HotkeyBackend::DesktopBinding,
                   ClipboardBackend::GtkSelection,
                   KeyboardBackend::XTest,
                   OverlayBackend::WaylandWindow,
                   3},
        ChoiceCase{"ForcedX11InWayland",
                   {.backend_override = "x11",
                    .wayland_display = true,
                    .x11_display = true,
                    .current_desktop = "sway",
                    .offers = kWlroots},
                   WindowSystem::X11,
                   HotkeyBackend::X11Grab,
                   ClipboardBackend::GtkSelection,
                   KeyboardBackend::XTest,
                   OverlayBackend::X11KeepAbove,
                   0},
        ChoiceCase{"ForcedWayland",
                   {.backend_override = "wayland",
                    .wayland_display = true,
                    .x11_display = true,
                    .offers = kWlroots},
                   WindowSystem::Wayland,
                   HotkeyBackend::DesktopBinding,
                   ClipboardBackend::WlDataControl,
                   KeyboardBackend::WlVirtualKeyboard,
                   OverlayBackend::LayerShell,
                   0}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST beside the parameterized ones: the rows above run as Sessions/BackendChoice, so the
// two suites do not clash. An override is never quietly dropped: "x11" with only a Wayland display
// is an error, not a fall back to Wayland. The "mir" case has a display, so it is the name alone
// that gets it refused.
TEST(BackendChoice, RefusesWhatCannotRun) {
  const struct {
    SessionFacts facts;
    const char* error;
  } cases[] = {
      {{}, "no display: neither WAYLAND_DISPLAY nor DISPLAY is set"},
      {{.backend_override = "mir", .x11_display = true},
       "SONORIX_BACKEND is \"mir\": use x11 or wayland"},
      {{.backend_override = "x11", .wayland_display = true},
       "SONORIX_BACKEND is x11, but DISPLAY is not set"},
      {{.backend_override = "wayland", .x11_display = true},
       "SONORIX_BACKEND is wayland, but WAYLAND_DISPLAY is not set"},
  };
  for (const auto& c : cases) {
    auto choice = choose_backends(c.facts);
    ASSERT_FALSE(choice);
    EXPECT_EQ(choice.error(), c.error);
  }
}

// The input is a colon-separated list and the result is in lower case. "ubuntu:GNOME" gives
// "gnome", so the first entry does not simply win; "X-Cinnamon:Other" gives its first entry,
// "x-cinnamon". An empty list gives an empty name.
TEST(DesktopName, ReadsTheKnownDesktopsFromTheSessionsList) {
  const std::pair<const char*, const char*> cases[] = {
      {"sway", "sway"},
      {"Hyprland", "hyprland"},
      {"KDE", "kde"},
      {"ubuntu:GNOME", "gnome"},
      {"GNOME-Classic:GNOME", "gnome"},
      {"X-Cinnamon:Other", "x-cinnamon"},
      {"", ""},
  };
  for (const auto& [listed, name] : cases) EXPECT_EQ(desktop_name(listed), name) << listed;
}

// The texts are compared whole, so new wording for any backend, or another order of the
// facilities, has to be repeated here.
TEST(DescribeBackends, NamesEveryFacility) {
  // No desktop name and no sway IPC are given, which is why the hotkeys below are desktop key
  // bindings although the offers are those of sway.
  auto sway = choose_backends({.wayland_display = true, .offers = kWlroots});
  ASSERT_TRUE(sway);
  EXPECT_EQ(describe(sway->backends),
            "windows: Wayland; hotkeys: desktop key bindings; clipboard: wlr data-control; paste: "
            "Wayland virtual keyboard; overlay: layer shell");
  // A default-made DesktopBackends describes a full X11 session, so changing the default of any
  // member breaks this expectation.
  EXPECT_EQ(describe(platform::DesktopBackends{}),
            "windows: X11; hotkeys: X11 key grabs; clipboard: X11 selection; paste: XTest; "
            "overlay: keep-above");
}

}  // namespace
}  // namespace sonorix::app
