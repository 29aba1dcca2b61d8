/*
 * Decides which window, hotkey, clipboard, paste and overlay backends fit the session, from facts
 * gathered beforehand. choose_backends first rejects a bad or impossible override, then takes the
 * Wayland or the X11 path. The Wayland path weighs what the compositor and portals offer and
 * collects messages for the user about what will not work. The describe functions turn the choice
 * and the facts into text. Nothing here queries the system, so the result depends only on the
 * SessionFacts passed in.
 */
#include "app/desktop_session.h"

#include <algorithm>
#include <cctype>

namespace sonorix::app {
namespace {

using platform::ClipboardBackend;
using platform::DesktopBackends;
using platform::HotkeyBackend;
using platform::KeyboardBackend;
using platform::OverlayBackend;
using platform::WindowSystem;

std::string lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // plain char can give for non-ASCII bytes.
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Sets only the name. The other backends keep the defaults of DesktopBackends, so changing those
// defaults changes X11 sessions.
DesktopBackends x11_backends(std::string desktop) {
  DesktopBackends backends;
  backends.desktop = std::move(desktop);
  return backends;
}

// A Wayland session: native windows where the compositor offers layer-shell for the overlay;
// otherwise (GNOME) the windows go through XWayland, whose keep-above overlay and clipboard the
// compositor honours.
SessionChoice wayland_choice(const SessionFacts& facts) {
  const CompositorOffers& offers = facts.offers;
  SessionChoice choice;
  DesktopBackends& b = choice.backends;
  b.desktop = desktop_name(facts.current_desktop);
  // sway's own bindings first: a portal backend installed for another desktop (KDE's, say) can
  // offer global shortcuts that sway never fires.
  b.hotkeys = facts.sway_ipc                  ? HotkeyBackend::SwayIpc
              : facts.global_shortcuts_portal ? HotkeyBackend::PortalShortcuts
                                              : HotkeyBackend::DesktopBinding;
  // Without layer-shell, native windows are used only if there is no X display to fall back on.
  // With DISPLAY set and no layer-shell, the result is X11 windows, a keep-above overlay and the
  // GTK selection, even if the compositor offers data-control.
  const bool native = offers.layer_shell || !facts.x11_display;
  b.window_system = native ? WindowSystem::Wayland : WindowSystem::X11;
  b.overlay = offers.layer_shell ? OverlayBackend::LayerShell
              : native           ? OverlayBackend::WaylandWindow
                                 : OverlayBackend::X11KeepAbove;
  b.clipboard = native && offers.data_control ? ClipboardBackend::WlDataControl
                                              : ClipboardBackend::GtkSelection;
  // Chosen independently of the window system: windows going through XWayland can still paste with
  // the virtual keyboard or the portal. XTest is the last resort.
  b.keyboard = offers.virtual_keyboard       ? KeyboardBackend::WlVirtualKeyboard
               : facts.remote_desktop_portal ? KeyboardBackend::PortalRemoteDesktop
                                             : KeyboardBackend::XTest;

  // The limits are independent, so one session can collect several. Native windows with no
  // layer-shell, data-control, virtual keyboard or remote desktop portal give all three.
  if (native && !offers.layer_shell)
    choice.limits.push_back(
        "This desktop may draw the overlay below other windows: start Sonorix with XWayland "
        "available (DISPLAY set) so the overlay can stay on top.");
  if (native && !offers.data_control)
    choice.limits.push_back(
        "This desktop does not let Sonorix use the clipboard while another window has the "
        "focus: turn on Auto-Copy to Clipboard and paste with Ctrl+V yourself.");
  if (b.keyboard == KeyboardBackend::XTest)
    choice.limits.push_back(
        "This desktop does not let Sonorix paste into Wayland programs, only into X11 ones: "
        "turn on Auto-Copy to Clipboard and paste with Ctrl+V yourself, or log in to an X11 "
        "session.");
  return choice;
}

}  // namespace

// Matches anywhere in the lowercased text, and the order of the list decides if several names
// occur. "ubuntu:GNOME" gives "gnome"; an unlisted "XFCE:Other" gives "xfce", the part before the
// first colon. Without a colon the whole text is returned.
std::string desktop_name(const std::string& current_desktop) {
  const std::string names = lower(current_desktop);
  for (const char* known : {"sway", "hyprland", "kde", "gnome"})
    if (names.find(known) != std::string::npos) return known;
  return names.substr(0, names.find(':'));
}

// An override outranks the detected display. Any other non-empty value counts as not Wayland,
// which is why choose_backends rejects unknown values before calling this.
bool is_wayland_session(const SessionFacts& facts) {
  if (facts.backend_override == "x11") return false;
  if (facts.backend_override == "wayland") return true;
  return facts.backend_override.empty() && facts.wayland_display;
}

std::expected<SessionChoice, std::string> choose_backends(const SessionFacts& facts) {
  const std::string& forced = facts.backend_override;
  if (!forced.empty() && forced != "x11" && forced != "wayland")
    return std::unexpected("SONORIX_BACKEND is \"" + forced + "\": use x11 or wayland");
  if (forced == "x11" && !facts.x11_display)
    return std::unexpected(std::string("SONORIX_BACKEND is x11, but DISPLAY is not set"));
  if (forced == "wayland" && !facts.wayland_display)
    return std::unexpected(
        std::string("SONORIX_BACKEND is wayland, but WAYLAND_DISPLAY is not set"));
  // With no override, Wayland wins when both displays are set; DISPLAY then only affects the
  // choice inside wayland_choice.
  if (is_wayland_session(facts)) return wayland_choice(facts);
  if (!facts.x11_display)
    return std::unexpected(std::string("no display: neither WAYLAND_DISPLAY nor DISPLAY is set"));
  // The empty second member means an X11 session reports no limits.
  return SessionChoice{x11_backends(desktop_name(facts.current_desktop)), {}};
}

std::string describe(const platform::DesktopBackends& b) {
  const bool wayland_windows = b.window_system == WindowSystem::Wayland;
  std::string text = wayland_windows ? "windows: Wayland" : "windows: X11";
  text += b.hotkeys == HotkeyBackend::X11Grab           ? "; hotkeys: X11 key grabs"
          : b.hotkeys == HotkeyBackend::PortalShortcuts ? "; hotkeys: desktop portal shortcuts"
          : b.hotkeys == HotkeyBackend::SwayIpc         ? "; hotkeys: sway key bindings over IPC"
                                                        : "; hotkeys: desktop key bindings";
  text += b.clipboard == ClipboardBackend::WlDataControl ? "; clipboard: wlr data-control"
                                                         : "; clipboard: X11 selection";
  text += b.keyboard == KeyboardBackend::WlVirtualKeyboard     ? "; paste: Wayland virtual keyboard"
          : b.keyboard == KeyboardBackend::PortalRemoteDesktop ? "; paste: desktop portal keyboard"
                                                               : "; paste: XTest";
  text += b.overlay == OverlayBackend::LayerShell      ? "; overlay: layer shell"
          : b.overlay == OverlayBackend::WaylandWindow ? "; overlay: Wayland window"
                                                       : "; overlay: keep-above";
  return text;
}

// Gives the facts behind the choice. An X11 session on XFCE with only DISPLAY set reads "Session:
// X11, desktop XFCE, X display"; the compositor and portal details are added for Wayland only, the
// one path that uses them.
std::string describe(const SessionFacts& facts) {
  std::string text = is_wayland_session(facts) ? "Session: Wayland" : "Session: X11";
  text +=
      facts.current_desktop.empty() ? ", desktop not named" : ", desktop " + facts.current_desktop;
  if (!facts.backend_override.empty()) text += ", SONORIX_BACKEND=" + facts.backend_override;
  text += facts.wayland_display ? ", Wayland display" : "";
  text += facts.x11_display ? ", X display" : "";
  if (is_wayland_session(facts)) {
    const CompositorOffers& offers = facts.offers;
    text += std::string("; compositor offers: data-control ") +
            (offers.data_control ? "yes" : "no") + ", virtual keyboard " +
            (offers.virtual_keyboard ? "yes" : "no") + ", layer shell " +
            (offers.layer_shell ? "yes" : "no");
    text += std::string("; portal shortcuts ") + (facts.global_shortcuts_portal ? "yes" : "no") +
            ", portal remote desktop " + (facts.remote_desktop_portal ? "yes" : "no") +
            ", sway IPC " + (facts.sway_ipc ? "yes" : "no");
  }
  return text;
}

}  // namespace sonorix::app
