#include "platform/linux/portal_remote_desktop_keyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/linux/named_keys.h"
#include "platform/linux/portal_remote_desktop_session.h"
#include "platform/linux/portal_request.h"
#include "platform/linux/wl_text_keysyms.h"

namespace sonorix::platform::portal {
namespace {

using remote_desktop::kRemoteDesktopInterface;
using remote_desktop::RemoteDesktopSession;

constexpr std::uint32_t kKeyboard = 1;

std::expected<xkb_keysym_t, std::string> keysym_for(Key key) {
  if (key.kind != Key::Kind::Character) return named_key_keysyms(key).front();
  const xkb_keysym_t keysym = wl::keysym_for_character(key.character);
  if (keysym != XKB_KEY_NoSymbol) return keysym;
  return std::unexpected("no key types " + describe_key(key));
}

// Key events through the shared session. Remembers the keys it pressed, so that it can release
// them however its caller ends.
class PortalRemoteDesktopKeyboard final : public KeyboardSynthesizer {
 public:
  explicit PortalRemoteDesktopKeyboard(std::shared_ptr<RemoteDesktopSession> session)
      : session_(std::move(session)) {}
  ~PortalRemoteDesktopKeyboard() override { discard(); }
  PortalRemoteDesktopKeyboard(const PortalRemoteDesktopKeyboard&) = delete;
  PortalRemoteDesktopKeyboard& operator=(const PortalRemoteDesktopKeyboard&) = delete;

  std::expected<void, std::string> press(Key key) override {
    auto keysym = keysym_for(key);
    if (!keysym) return std::unexpected(keysym.error());
    auto sent = session_->send_keysym(*keysym, true);
    if (sent) pressed_.push_back(*keysym);
    return sent;
  }

  std::expected<void, std::string> release(Key key) override {
    auto keysym = keysym_for(key);
    if (!keysym) return std::unexpected(keysym.error());
    auto sent = session_->send_keysym(*keysym, false);
    if (auto it = std::find(pressed_.rbegin(), pressed_.rend(), *keysym); it != pressed_.rend())
      pressed_.erase(std::next(it).base());
    return sent;
  }

  std::expected<void, std::string> click(Key key) override {
    if (auto pressed = press(key); !pressed) return pressed;
    return release(key);
  }

  std::expected<void, std::string> type_text(std::string_view text) override {
    auto keysyms = wl::keysyms_for_text(text);
    if (!keysyms) return std::unexpected(keysyms.error());
    for (const xkb_keysym_t keysym : *keysyms) {
      if (auto sent = session_->send_keysym(keysym, true); !sent) return sent;
      if (auto sent = session_->send_keysym(keysym, false); !sent) return sent;
    }
    return {};
  }

  void discard() override {
    while (!pressed_.empty()) {
      const xkb_keysym_t keysym = pressed_.back();
      pressed_.pop_back();
      (void)session_->send_keysym(keysym, false);
    }
  }

 private:
  std::shared_ptr<RemoteDesktopSession> session_;
  std::vector<xkb_keysym_t> pressed_;
};

// The session of the process: started on first use, started anew once the desktop closed it.
// A refusal is kept, so that the user is not asked again on every paste of this run.
std::expected<std::shared_ptr<RemoteDesktopSession>, std::string> shared_session(
    const std::filesystem::path& token_file) {
  static std::mutex mutex;
  static std::shared_ptr<RemoteDesktopSession> session;
  static std::optional<std::string> refusal;
  std::lock_guard lock(mutex);
  if (refusal) return std::unexpected(*refusal);
  if (session && session->alive()) return session;
  session.reset();
  auto opened = RemoteDesktopSession::open(token_file);
  if (!opened) {
    if (opened.error().declined) refusal = opened.error().text;
    return std::unexpected(opened.error().text);
  }
  session = std::move(*opened);
  return session;
}

}  // namespace

bool offers_remote_desktop() {
  using namespace std::chrono_literals;
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!bus) return false;
  auto types =
      read_portal_property(bus.get(), kRemoteDesktopInterface, "AvailableDeviceTypes", 1000ms);
  return types && (*types & kKeyboard) != 0;
}

std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string>
make_portal_remote_desktop_keyboard(const std::filesystem::path& token_file) {
  auto session = shared_session(token_file);
  if (!session) return std::unexpected(session.error());
  return std::make_unique<PortalRemoteDesktopKeyboard>(std::move(*session));
}

}  // namespace sonorix::platform::portal
