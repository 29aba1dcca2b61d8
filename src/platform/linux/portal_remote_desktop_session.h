#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/linux/portal_glib.h"

namespace sonorix::platform::portal::remote_desktop {

inline constexpr const char* kRemoteDesktopInterface = "org.freedesktop.portal.RemoteDesktop";

// Why no session could be started. `declined` when the user (or the desktop on the user's
// behalf) said no, as opposed to a portal that is missing or failed.
struct OpenFailure {
  std::string text;
  bool declined = false;
};

// A started remote desktop session with keyboard control, on a bus connection of its own: the
// portal ends the session when the connection closes. Safe to use from several threads.
class RemoteDesktopSession {
 public:
  // Starts a session, asking the user for consent unless `token_file` holds a grant the desktop
  // still honours, and keeps the desktop's new grant in `token_file`.
  static std::expected<std::shared_ptr<RemoteDesktopSession>, OpenFailure> open(
      const std::filesystem::path& token_file);

  RemoteDesktopSession(GObjectPtr<GDBusConnection> bus, std::string handle);
  ~RemoteDesktopSession();
  RemoteDesktopSession(const RemoteDesktopSession&) = delete;
  RemoteDesktopSession& operator=(const RemoteDesktopSession&) = delete;

  // False once the desktop closed the session (the user revoked it), the portal went away or a
  // key could not be sent.
  bool alive();

  // Presses or releases the key that produces `keysym`, waiting until the portal took it.
  std::expected<void, std::string> send_keysym(std::uint32_t keysym, bool pressed);

  GDBusConnection* bus() const { return bus_.get(); }
  const std::string& handle() const { return handle_; }

 private:
  static void on_ended(GDBusConnection*, const char*, const char*, const char*, const char*,
                       GVariant*, gpointer self);
  // Runs the signal callbacks that came in since the last look. Holds `mutex_`.
  void take_signals();

  GObjectPtr<GDBusConnection> bus_;
  std::string handle_;
  MainContextPtr signals_;  // where Closed and the portal's owner changes are dispatched
  std::optional<SignalSubscription> closed_;
  std::optional<SignalSubscription> portal_owner_;
  std::mutex mutex_;
  bool ended_ = false;
};

}  // namespace sonorix::platform::portal::remote_desktop
