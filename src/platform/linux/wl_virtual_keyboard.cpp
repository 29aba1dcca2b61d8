/*
 * Provides keyboard synthesis on Wayland through a virtual keyboard session shared by the whole
 * process. make_wl_virtual_keyboard gets or opens that session and wraps it in a
 * WlVirtualKeyboard. Each wrapper keeps its own list of held keys, so ending one releases what it
 * pressed and not what another wrapper holds. Text takes a separate path: it becomes keysyms,
 * which the session types.
 */
#include "platform/linux/wl_virtual_keyboard.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/linux/wl_text_keysyms.h"
#include "platform/linux/wl_virtual_keyboard_session.h"

namespace sonorix::platform::wl {
namespace {

// Key events on the shared virtual keyboard. Remembers the keys it pressed, so that it can
// release them however its caller ends.
class WlVirtualKeyboard final : public KeyboardSynthesizer {
 public:
  explicit WlVirtualKeyboard(std::shared_ptr<VirtualKeyboardSession> session)
      : session_(std::move(session)) {}
  ~WlVirtualKeyboard() override { discard(); }
  WlVirtualKeyboard(const WlVirtualKeyboard&) = delete;
  WlVirtualKeyboard& operator=(const WlVirtualKeyboard&) = delete;

  std::expected<void, std::string> press(Key key) override {
    auto keycode = session_->keycode_for(key);
    if (!keycode) return std::unexpected(keycode.error());
    auto sent = session_->send_key(*keycode, true);
    // Recorded only once the press was sent. Pressing a key twice records it twice, and each
    // release removes one entry.
    if (sent) pressed_.push_back(*keycode);
    return sent;
  }

  std::expected<void, std::string> release(Key key) override {
    auto keycode = session_->keycode_for(key);
    if (!keycode) return std::unexpected(keycode.error());
    auto sent = session_->send_key(*keycode, false);
    // Searches from the back to drop the latest press of this key. A reverse iterator's base() is
    // one element further on, hence std::next: with 10, 20, 10 held, releasing 10 erases the last
    // entry. The entry goes even if sending failed, so discard() will not send it again.
    if (auto it = std::find(pressed_.rbegin(), pressed_.rend(), *keycode); it != pressed_.rend())
      pressed_.erase(std::next(it).base());
    return sent;
  }

  std::expected<void, std::string> click(Key key) override {
    if (auto pressed = press(key); !pressed) return pressed;
    return release(key);
  }

  std::expected<void, std::string> type_text(std::string_view text) override {
    // The whole text is converted before any key is sent, so text that cannot be converted types
    // nothing.
    auto keysyms = keysyms_for_text(text);
    if (!keysyms) return std::unexpected(keysyms.error());
    if (keysyms->empty()) return {};
    return session_->type_keysyms(*keysyms);
  }

  // Releases the newest key first, so a modifier pressed before another key is let go after it.
  // Each entry is removed before sending and errors are ignored, so the loop ends even on a lost
  // connection, and a second call does nothing.
  void discard() override {
    while (!pressed_.empty()) {
      const xkb_keycode_t keycode = pressed_.back();
      pressed_.pop_back();
      (void)session_->send_key(keycode, false);
    }
  }

 private:
  std::shared_ptr<VirtualKeyboardSession> session_;
  std::vector<xkb_keycode_t> pressed_;
};

// The compositor's socket as the environment names it, or why there is none.
std::expected<std::string, std::string> display_name() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0')
    return std::unexpected("WAYLAND_DISPLAY is not set, so there is no Wayland compositor");
  return std::string(name);
}

// The session of the process, made anew when the environment names another compositor or the
// connection was lost.
std::expected<std::shared_ptr<VirtualKeyboardSession>, std::string> shared_session() {
  static std::mutex mutex;
  static std::shared_ptr<VirtualKeyboardSession> session;
  auto name = display_name();
  if (!name) return std::unexpected(name.error());
  // Held while a session is being opened too, so threads asking at the same time end up sharing
  // one session instead of each opening their own.
  std::lock_guard lock(mutex);
  if (session && session->display_name() == *name && session->alive()) return session;
  // Drops only this reference; keyboards made earlier keep the old session alive. If opening
  // fails, the slot stays empty and the next call tries again.
  session.reset();
  auto opened = VirtualKeyboardSession::open(*name);
  if (!opened) return std::unexpected(opened.error());
  session = std::move(*opened);
  return session;
}

}  // namespace

std::expected<std::unique_ptr<KeyboardSynthesizer>, std::string> make_wl_virtual_keyboard() {
  auto session = shared_session();
  if (!session) return std::unexpected(session.error());
  return std::make_unique<WlVirtualKeyboard>(std::move(*session));
}

}  // namespace sonorix::platform::wl
