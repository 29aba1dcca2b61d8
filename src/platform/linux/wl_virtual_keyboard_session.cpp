/*
 * Presses keys and types texts through one virtual keyboard, switching its keymap between the
 * paste keymap and generated ones. Requests are queued by send_event() and send_paste_modifiers(),
 * and round_trip() then flushes them and learns whether the compositor accepted them. Its first
 * failure is kept in failure_, which usable() hands to later calls. paste_keymap_current_ records
 * whether the paste keymap is known to be in place, and paste_state_ follows the keys held in it.
 */
#include "platform/linux/wl_virtual_keyboard_session.h"

#include <poll.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <thread>

#include "platform/linux/named_keys.h"
#include "platform/linux/wl_text_keysyms.h"

namespace sonorix::platform::wl {
namespace {

// Key requests between round trips while typing, so that a long text never fills the socket.
constexpr std::size_t kEventsPerRoundTrip = 256;

// The layout belongs here because the modifiers request carries it too: a key that switches the
// layout must be reported like one that changes a modifier.
constexpr xkb_state_component kModifierComponents =
    static_cast<xkb_state_component>(XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LATCHED |
                                     XKB_STATE_MODS_LOCKED | XKB_STATE_LAYOUT_EFFECTIVE);

std::uint32_t milliseconds_now() {
  using namespace std::chrono;
  // The protocol's timestamps have 32 bits and no fixed base, so the cut is harmless; the value
  // wraps after about 49.7 days.
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::expected<std::unique_ptr<VirtualKeyboardSession>, std::string> VirtualKeyboardSession::open(
    const std::string& display_name) {
  auto connection = connect_virtual_keyboard(display_name);
  if (!connection) return std::unexpected(connection.error());
  auto context = make_xkb_context();
  if (!context) return std::unexpected(context.error());
  auto keymap = usual_keymap(context->get());
  if (!keymap) return std::unexpected(keymap.error());
  std::unique_ptr<VirtualKeyboardSession> session(new VirtualKeyboardSession(
      display_name, std::move(*connection), std::move(*context), std::move(*keymap)));
  // The constructor cannot report that xkb_state_new() failed, so the check is here, before
  // restore_paste_keymap() reads the state.
  if (!session->paste_state_) return std::unexpected("cannot track the keyboard's modifiers");
  if (auto restored = session->restore_paste_keymap(); !restored)
    return std::unexpected(restored.error());
  // Later calls sleep until this moment, not for a fixed time, so once it has passed they do not
  // wait at all.
  session->first_keys_at_ = std::chrono::steady_clock::now() + kNewKeyboardSettle;
  return session;
}

// Members are initialized in the order the class declares them: paste_state_ is built from
// paste_keymap_ and must stay declared after it.
VirtualKeyboardSession::VirtualKeyboardSession(std::string display_name,
                                               VirtualKeyboardConnection connection,
                                               XkbContextPtr context, XkbKeymapPtr paste_keymap)
    : display_name_(std::move(display_name)),
      connection_(std::move(connection)),
      context_(std::move(context)),
      paste_keymap_(std::move(paste_keymap)),
      paste_state_(xkb_state_new(paste_keymap_.get())) {}

bool VirtualKeyboardSession::alive() {
  std::lock_guard lock(mutex_);
  if (!failure_.empty()) return false;
  // A closed connection shows as readable; anything to read is dispatched by a round trip,
  // which also tells whether the compositor still answers.
  pollfd watch{wl_display_get_fd(connection_.display.get()), POLLIN, 0};
  // Zero means nothing is waiting, so a quiet connection counts as alive without the cost of a
  // round trip. A poll error falls through to the round trip as well.
  if (poll(&watch, 1, 0) == 0) return true;
  return round_trip().has_value();
}

// Takes no lock, since it reads only paste_keymap_, which keeps the same keymap for the life of
// the session.
std::expected<xkb_keycode_t, std::string> VirtualKeyboardSession::keycode_for(Key key) const {
  xkb_keycode_t keycode = 0;
  if (key.kind == Key::Kind::Character) {
    keycode = keycode_of(paste_keymap_.get(), keysym_for_character(key.character));
  } else {
    // A named key may have several keysyms; the first one the keymap can produce wins, and the
    // test for 0 keeps later ones from replacing it.
    for (const std::uint32_t keysym : named_key_keysyms(key))
      if (keycode == 0) keycode = keycode_of(paste_keymap_.get(), keysym);
  }
  if (keycode == 0)
    return std::unexpected("no key produces " + describe_key(key) + " on the keyboard map");
  return keycode;
}

std::expected<void, std::string> VirtualKeyboardSession::send_key(xkb_keycode_t keycode,
                                                                  bool down) {
  std::lock_guard lock(mutex_);
  if (auto ok = usable(); !ok) return ok;
  // type_keysyms() may have failed between two keymaps and left a generated one in place, where
  // this keycode would mean another key.
  if (!paste_keymap_current_)
    if (auto restored = restore_paste_keymap(); !restored) return restored;
  std::this_thread::sleep_until(first_keys_at_);
  send_event(keycode, down);
  // A key request does not change the modifiers programs see; they need a request of their own.
  // The update returns which components changed, so an ordinary letter sends nothing more.
  if (xkb_state_update_key(paste_state_.get(), keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP) &
      kModifierComponents)
    send_paste_modifiers();
  return round_trip();
}

std::expected<void, std::string> VirtualKeyboardSession::type_keysyms(
    std::span<const xkb_keysym_t> keysyms) {
  std::lock_guard lock(mutex_);
  if (auto ok = usable(); !ok) return ok;
  std::this_thread::sleep_until(first_keys_at_);
  for (const KeysymRun& run : split_into_runs(keysyms, kGeneratedKeys)) {
    auto keymap = keymap_for_keysyms(context_.get(), run.distinct);
    if (!keymap) return std::unexpected(keymap.error());
    // Cleared before the upload, because after a failed one it is unknown which keymap the
    // compositor holds. Should the paste keymap still be there, send_key() merely uploads it once
    // more.
    paste_keymap_current_ = false;
    // The compositor passes the keymap on to programs ahead of the keys that follow it, so the
    // keys need not wait for it.
    if (auto uploaded = upload(keymap->get()); !uploaded) return uploaded;
    std::size_t events = 0;
    for (xkb_keysym_t keysym : run.keysyms) {
      // The position in run.distinct picks the key, so the generated keymap must follow the same
      // order. With distinct keysyms a and b, the text abba presses the first generated keycode
      // plus 0, 1, 1 and 0.
      const auto index =
          std::find(run.distinct.begin(), run.distinct.end(), keysym) - run.distinct.begin();
      const xkb_keycode_t keycode = kFirstGeneratedKeycode + static_cast<xkb_keycode_t>(index);
      send_event(keycode, true);
      send_event(keycode, false);
      // Each keysym adds two events, so a round trip comes after every 128 keysyms. A run of 300
      // has them after 128 and 256, and the one below the loop covers the last 44.
      if ((events += 2) < kEventsPerRoundTrip) continue;
      events = 0;
      if (auto sent = round_trip(); !sent) return sent;
    }
    if (auto sent = round_trip(); !sent) return sent;
  }
  return restore_paste_keymap();
}

std::expected<void, std::string> VirtualKeyboardSession::upload(xkb_keymap* keymap) {
  auto file = keymap_file(keymap);
  // Failing to make the file leaves failure_ empty, so the session stays usable; a failed round
  // trip ends it.
  if (!file) return std::unexpected(file.error());
  zwp_virtual_keyboard_v1_keymap(connection_.keyboard.get(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1,
                                 file->fd.get(), file->size);
  return round_trip();
}

std::expected<void, std::string> VirtualKeyboardSession::restore_paste_keymap() {
  if (auto uploaded = upload(paste_keymap_.get()); !uploaded) return uploaded;
  paste_keymap_current_ = true;
  // A new keymap starts with no modifiers; keys still held keep theirs.
  if (xkb_state_serialize_mods(paste_state_.get(), XKB_STATE_MODS_EFFECTIVE) == 0) return {};
  send_paste_modifiers();
  return round_trip();
}

void VirtualKeyboardSession::send_event(xkb_keycode_t keycode, bool down) {
  // The request takes evdev key codes, which xkb keycodes exceed by kEvdevOffset.
  zwp_virtual_keyboard_v1_key(
      connection_.keyboard.get(), milliseconds_now(), keycode - kEvdevOffset,
      down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

// Sends the whole state, not the change, since the request replaces what the compositor held
// before.
void VirtualKeyboardSession::send_paste_modifiers() {
  xkb_state* state = paste_state_.get();
  zwp_virtual_keyboard_v1_modifiers(connection_.keyboard.get(),
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                                    xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                                    xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

// Callers hold mutex_, except open(), whose session nobody else can reach yet.
std::expected<void, std::string> VirtualKeyboardSession::round_trip() {
  if (wl_display_roundtrip(connection_.display.get()) >= 0) return {};
  failure_ = connection_failure(connection_.display.get());
  return std::unexpected(failure_);
}

std::expected<void, std::string> VirtualKeyboardSession::usable() const {
  if (failure_.empty()) return {};
  return std::unexpected(failure_);
}

}  // namespace sonorix::platform::wl
