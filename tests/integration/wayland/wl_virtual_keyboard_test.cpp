// The virtual-keyboard synthesizer against headless sway and a native Wayland GTK text field.
// Runs inside the Wayland kind of the test desktop.
#include "platform/linux/wl_virtual_keyboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "wayland_desktop.h"

namespace sonorix::platform {
namespace {

using testing::ClipboardText;
using testing::PrivateSway;
using testing::TextTarget;

// The seat has a keyboard only once a virtual keyboard exists, and a window learns it has the
// focus only from a keyboard: so the first synthesizer is made before any target.
std::unique_ptr<KeyboardSynthesizer> make_keyboard() {
  auto made = wl::make_wl_virtual_keyboard();
  if (!made) throw std::runtime_error(made.error());
  return std::move(*made);
}

// Control+V as the delivery sends it.
std::expected<void, std::string> paste(KeyboardSynthesizer& keyboard) {
  if (auto pressed = keyboard.press(Key::control()); !pressed) return pressed;
  if (auto clicked = keyboard.click(Key::producing(U'v')); !clicked) return clicked;
  return keyboard.release(Key::control());
}

std::string encode_utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// More distinct characters than one keymap has keys for, each typed twice.
std::string many_distinct_characters() {
  std::string text;
  for (char32_t c = U'一'; c < U'一' + 300; ++c) text += encode_utf8(c) + encode_utf8(c);
  return text;
}

TEST(WlVirtualKeyboardTest, ControlVPastesEachTimeAlsoAfterTyping) {
  auto first = make_keyboard();
  TextTarget entry(TextTarget::Kind::Entry);
  ClipboardText clipboard("pasted ✓");

  ASSERT_TRUE(paste(*first).has_value());
  EXPECT_EQ(entry.wait_for_text("pasted ✓"), "pasted ✓");

  // Typing lends the keyboard another keymap; the next paste needs the paste keymap back.
  ASSERT_TRUE(make_keyboard()->type_text(" & ").has_value());
  EXPECT_EQ(entry.wait_for_text("pasted ✓ & "), "pasted ✓ & ");

  ASSERT_TRUE(paste(*make_keyboard()).has_value());
  EXPECT_EQ(entry.wait_for_text("pasted ✓ & pasted ✓"), "pasted ✓ & pasted ✓");
}

TEST(WlVirtualKeyboardTest, DiscardReleasesTheHeldControl) {
  auto keyboard = make_keyboard();
  TextTarget entry(TextTarget::Kind::Entry);
  ClipboardText clipboard("clipboard");

  ASSERT_TRUE(keyboard->press(Key::control()).has_value());
  keyboard->discard();
  // Without Control, V types itself instead of pasting.
  ASSERT_TRUE(make_keyboard()->click(Key::producing(U'v')).has_value());

  EXPECT_EQ(entry.wait_for_text("v"), "v");
}

TEST(WlVirtualKeyboardTest, TypesEveryCharacterAsItself) {
  struct Case {
    TextTarget::Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {TextTarget::Kind::Entry, "Grüße – ½ € 😀 日本語"},
      {TextTarget::Kind::TextView, "\tfirst line\n\tindented ✓\nthird\n"},
      {TextTarget::Kind::TextView, many_distinct_characters()},
  };
  auto keyboard = make_keyboard();
  for (const Case& c : cases) {
    TextTarget target(c.kind);

    auto typed = keyboard->type_text(c.text);

    ASSERT_TRUE(typed.has_value()) << typed.error();
    EXPECT_EQ(target.wait_for_text(c.text), c.text);
  }
}

TEST(WlVirtualKeyboardTest, RefusesANulCharacterBeforeTypingAnything) {
  auto keyboard = make_keyboard();
  TextTarget entry(TextTarget::Kind::Entry);

  auto typed = keyboard->type_text(std::string("ab\0c", 4));
  ASSERT_FALSE(typed.has_value());
  EXPECT_EQ(typed.error(), "the text contains a NUL character");

  // Whatever the refused call had typed would arrive before this.
  ASSERT_TRUE(keyboard->type_text("after").has_value());
  EXPECT_EQ(entry.wait_for_text("after"), "after");
}

// Sets WAYLAND_DISPLAY for as long as it lives.
class DisplayOverride {
 public:
  explicit DisplayOverride(const std::optional<std::string>& name) {
    if (name)
      setenv("WAYLAND_DISPLAY", name->c_str(), 1);
    else
      unsetenv("WAYLAND_DISPLAY");
  }
  ~DisplayOverride() { setenv("WAYLAND_DISPLAY", saved_.c_str(), 1); }
  DisplayOverride(const DisplayOverride&) = delete;
  DisplayOverride& operator=(const DisplayOverride&) = delete;

 private:
  const std::string saved_ = std::getenv("WAYLAND_DISPLAY");
};

TEST(WlVirtualKeyboardTest, FailsReadablyWithoutACompositor) {
  make_keyboard();
  struct Case {
    std::optional<std::string> wayland_display;
    std::string error;
  };
  const Case cases[] = {
      {"sonorix-nowhere", "no Wayland compositor answers at WAYLAND_DISPLAY=sonorix-nowhere"},
      {std::nullopt, "WAYLAND_DISPLAY is not set, so there is no Wayland compositor"},
  };
  for (const Case& c : cases) {
    DisplayOverride display(c.wayland_display);

    auto made = wl::make_wl_virtual_keyboard();

    ASSERT_FALSE(made.has_value());
    EXPECT_TRUE(made.error().starts_with(c.error)) << made.error();
  }
  // The keyboard made before on the test desktop's compositor is still there to share.
  EXPECT_TRUE(wl::make_wl_virtual_keyboard().has_value());
}

TEST(WlVirtualKeyboardTest, ReconnectsAfterTheCompositorRestarts) {
  auto sway = std::make_unique<PrivateSway>();
  const std::string name = sway->display_name();
  DisplayOverride on_private_sway(name);
  auto before = make_keyboard();
  {
    TextTarget entry(TextTarget::Kind::Entry);
    ASSERT_TRUE(before->type_text("first").has_value());
    ASSERT_EQ(entry.wait_for_text("first"), "first");
  }

  sway.reset();
  sway = std::make_unique<PrivateSway>();
  ASSERT_EQ(sway->display_name(), name);

  auto after = make_keyboard();
  TextTarget entry(TextTarget::Kind::Entry);
  ASSERT_TRUE(after->type_text("second").has_value());
  EXPECT_EQ(entry.wait_for_text("second"), "second");
  // A synthesizer made before the restart fails instead of crashing.
  EXPECT_FALSE(before->type_text("lost").has_value());
}

}  // namespace
}  // namespace sonorix::platform
