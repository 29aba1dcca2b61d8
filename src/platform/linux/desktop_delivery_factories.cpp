// The clipboard and keyboard of the backends chosen at start-up.
#include <filesystem>

#include "platform/clipboard.h"
#include "platform/delivery_preparation.h"
#include "platform/focused_program.h"
#include "platform/keyboard.h"
#include "platform/linux/chosen_backends.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/portal_remote_desktop_keyboard.h"
#include "platform/linux/wl_data_control_clipboard.h"
#include "platform/linux/wl_focused_toplevel.h"
#include "platform/linux/wl_virtual_keyboard.h"
#include "platform/linux/x11_focused_window.h"
#include "platform/linux/x11_keyboard.h"

namespace sonorix::platform {
namespace {

// A clipboard the session cannot give: every call fails with the reason, so a paste falls back
// to typing and the reason reaches the log.
class MissingClipboard final : public Clipboard {
 public:
  // The reason is kept for the object's whole life because each failing call returns a copy of it.
  explicit MissingClipboard(std::string reason) : reason_(std::move(reason)) {}
  std::expected<std::string, std::string> read_text() override { return std::unexpected(reason_); }
  std::expected<void, std::string> write_text(std::string_view, ClipboardRetention) override {
    return std::unexpected(reason_);
  }
  std::expected<ClipboardContent, ClipboardReadFailure> read_content(std::size_t) override {
    // Content reads have a failure type of their own, so the same reason is wrapped as a general
    // failure.
    return std::unexpected(ClipboardReadFailure{ClipboardReadFailure::Kind::Failed, reason_});
  }
  std::expected<void, std::string> write_content(const ClipboardContent&) override {
    return std::unexpected(reason_);
  }
  std::expected<void, std::string> write_primary_text(std::string_view,
                                                      ClipboardRetention) override {
    return std::unexpected(reason_);
  }
  std::expected<ClipboardContent, ClipboardReadFailure> read_primary_content(std::size_t) override {
    return std::unexpected(ClipboardReadFailure{ClipboardReadFailure::Kind::Failed, reason_});
  }
  std::expected<void, std::string> write_primary_content(const ClipboardContent&) override {
    return std::unexpected(reason_);
  }
  // Returns at once instead of sitting out the timeout: no write succeeds here, so there is
  // nothing to fetch.
  std::optional<std::chrono::steady_clock::time_point> wait_for_fetch(
      std::chrono::milliseconds) override {
    return std::nullopt;
  }

 private:
  std::string reason_;
};

}  // namespace

// A failed Wayland connection still yields an object, with the error inside it, so callers need no
// separate path for a clipboard that could not be made. Any backend other than WlDataControl gets
// the GTK one.
std::unique_ptr<Clipboard> make_clipboard() {
  if (chosen_backends().clipboard == ClipboardBackend::WlDataControl) {
    auto clipboard = wl::make_wl_data_control_clipboard();
    if (!clipboard) return std::make_unique<MissingClipboard>(clipboard.error());
    return std::move(*clipboard);
  }
  return std::make_unique<gtk::SelectionClipboard>();
}

// Makes the Wayland keyboard and clipboard and drops them at once, errors included; only what
// making them leaves behind counts. A failure is not reported here, and the factories below and
// above make their own attempt later. The other backends get no preparation in this function.
void prepare_delivery() {
  const DesktopBackends& chosen = chosen_backends();
  if (chosen.keyboard == KeyboardBackend::WlVirtualKeyboard) (void)wl::make_wl_virtual_keyboard();
  if (chosen.clipboard == ClipboardBackend::WlDataControl)
    (void)wl::make_wl_data_control_clipboard();
}

std::vector<std::string> focused_program_names() {
  // A Wayland session's X11 focus says nothing about its native windows.
  if (chosen_backends().window_system == WindowSystem::Wayland)
    return wl::focused_toplevel_app_id();
  return x11::focused_window_class();
}

// Empty on Wayland, even where focused_program_names can name the program, and also when X11
// reports no focused top-level window.
std::optional<FocusedWindow> focused_window() {
  if (chosen_backends().window_system == WindowSystem::Wayland) return std::nullopt;
  auto top_level = x11::focused_top_level();
  if (!top_level) return std::nullopt;
  // The X server hands a closed window's id to a later one: the process tells them apart.
  const std::string id = std::to_string(top_level->window) + ":" + std::to_string(top_level->pid);
  return FocusedWindow{id, std::move(top_level->title), std::move(top_level->names)};
}

// Only the portal backend receives the notice, together with the path of its token file in the
// state folder chosen at start-up. Whatever is neither the Wayland nor the portal backend ends at
// the XTest keyboard.
std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string> make_keyboard_synthesizer(
    const ConsentNotice& before_asking) {
  const DesktopBackends& chosen = chosen_backends();
  if (chosen.keyboard == KeyboardBackend::WlVirtualKeyboard) return wl::make_wl_virtual_keyboard();
  if (chosen.keyboard == KeyboardBackend::PortalRemoteDesktop)
    return portal::make_portal_remote_desktop_keyboard(
        std::filesystem::path(chosen.state_folder) / "portal-remote-desktop.token", before_asking);
  return x11::make_xtest_keyboard();
}

}  // namespace sonorix::platform
