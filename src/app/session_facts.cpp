/*
 * Collects from the environment, the compositor and the desktop portals the facts that
 * choose_backends later decides by. The plain variables are filled in first because
 * is_wayland_session judges by them. Only if it says yes are the compositor and portals asked;
 * otherwise those fields keep their false defaults.
 */
#include "app/session_facts.h"

#include <algorithm>
#include <cstdlib>

#include "platform/compositor_globals.h"

namespace sonorix::app {
namespace {

// An unset variable and one set to nothing both come back as an empty string, so an empty
// WAYLAND_DISPLAY counts as no display.
std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

CompositorOffers read_offers() {
  const auto globals = platform::wayland_global_interfaces();
  const auto offered = [&](const char* name) {
    return std::ranges::find(globals, name) != globals.end();
  };
  return CompositorOffers{
      .data_control = offered("zwlr_data_control_manager_v1"),
      .virtual_keyboard = offered("zwp_virtual_keyboard_manager_v1"),
      .layer_shell = offered("zwlr_layer_shell_v1"),
  };
}

}  // namespace

SessionFacts read_session_facts() {
  SessionFacts facts;
  facts.backend_override = env("SONORIX_BACKEND");
  facts.wayland_display = !env("WAYLAND_DISPLAY").empty();
  facts.x11_display = !env("DISPLAY").empty();
  facts.current_desktop = env("XDG_CURRENT_DESKTOP");
  if (is_wayland_session(facts)) {
    facts.offers = read_offers();
    facts.global_shortcuts_portal = platform::portal_offers_global_shortcuts();
    facts.sway_ipc = !env("SWAYSOCK").empty();
    // Asked only where the compositor cannot type for programs itself.
    if (!facts.offers.virtual_keyboard)
      facts.remote_desktop_portal = platform::portal_offers_remote_desktop();
  }
  return facts;
}

}  // namespace sonorix::app
