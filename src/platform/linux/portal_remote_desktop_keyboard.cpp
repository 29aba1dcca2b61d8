#include "platform/linux/portal_remote_desktop_keyboard.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/named_keys.h"
#include "platform/linux/portal_remote_desktop_session.h"
#include "platform/linux/portal_request.h"
#include "platform/linux/wl_seat_keymap.h"
#include "platform/linux/wl_text_keysyms.h"

namespace sonorix::platform::portal {
namespace {

using remote_desktop::kRemoteDesktopInterface;
using remote_desktop::RemoteDesktopSession;

using namespace std::chrono_literals;

constexpr std::uint32_t kKeyboard = 1;
// A session that took longer than this to start waited for the user in the desktop's consent
// dialog.
constexpr auto kAnsweredByTheUser = 150ms;
// The desktop hands the focus back to the window behind its consent dialog a few milliseconds
// after it grants the session (4 to 9 ms measured on GNOME 43), and does not tell other programs
// which window has the focus: keys sent at once could go into nothing.
constexpr auto kFocusReturnAfterConsent = 250ms;

bool on_every_layout(xkb_keysym_t keysym) {
  return (keysym >= 0x20 && keysym <= 0x7e) || keysym == XKB_KEY_Return || keysym == XKB_KEY_Tab;
}

// How many of the keysyms the desktop's keyboard layout lacks: the desktop sends keys only for
// the keysyms on it and drops the others without a word. Without the seat's keymap, only
// printable ASCII, Return and Tab count as typeable.
std::size_t keysyms_without_keys(const std::vector<xkb_keysym_t>& keysyms) {
  wl::XkbKeymapPtr keymap;
  if (auto context = wl::make_xkb_context(); context)
    if (auto seat = wl::seat_keymap(context->get()); seat) keymap = std::move(*seat);
  return static_cast<std::size_t>(std::ranges::count_if(keysyms, [&](xkb_keysym_t keysym) {
    return keymap ? !wl::keymap_has_keysym(keymap.get(), keysym) : !on_every_layout(keysym);
  }));
}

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
    if (const std::size_t lacking = keysyms_without_keys(*keysyms); lacking > 0)
      return std::unexpected(
          "the desktop types only the characters of its keyboard layout, "
          "which has no key for " +
          std::to_string(lacking) + " of the text's characters");
    for (const xkb_keysym_t keysym : *keysyms) {
      if (auto sent = session_->send_keysym(keysym, true); !sent) return sent;
      if (auto sent = session_->send_keysym(keysym, false); !sent) return sent;
    }
    return {};
  }

  std::size_t characters_without_keys(std::string_view text) override {
    auto keysyms = wl::keysyms_for_text(text);
    return keysyms ? keysyms_without_keys(*keysyms) : 0;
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

// The session of the process: started on first use, started anew once the desktop closed it or
// the user declined it (the next paste asks again).
std::expected<std::shared_ptr<RemoteDesktopSession>, std::string> shared_session(
    const std::filesystem::path& token_file, const ConsentNotice& before_asking) {
  static std::mutex mutex;
  static std::shared_ptr<RemoteDesktopSession> session;
  std::lock_guard lock(mutex);
  if (session && session->alive()) return session;
  session.reset();
  if (before_asking) before_asking();
  const auto asked = std::chrono::steady_clock::now();
  auto opened = RemoteDesktopSession::open(token_file);
  if (!opened) return std::unexpected(opened.error().text);
  if (std::chrono::steady_clock::now() - asked > kAnsweredByTheUser)
    std::this_thread::sleep_for(kFocusReturnAfterConsent);
  session = std::move(*opened);
  return session;
}

}  // namespace

bool offers_remote_desktop() {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  GErrorPtr error(raw_error);
  if (!bus) return false;
  auto types =
      read_portal_property(bus.get(), kRemoteDesktopInterface, "AvailableDeviceTypes", 1000ms);
  return types && (*types & kKeyboard) != 0;
}

std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string>
make_portal_remote_desktop_keyboard(const std::filesystem::path& token_file,
                                    const ConsentNotice& before_asking) {
  auto session = shared_session(token_file, before_asking);
  if (!session) return std::unexpected(session.error());
  return std::make_unique<PortalRemoteDesktopKeyboard>(std::move(*session));
}

}  // namespace sonorix::platform::portal
