#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonorix::platform {

struct TrayMenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
};

enum class MouseButton { Left, Middle, Right, Other };
enum class ButtonState { Down, Up };

// What happened on the tray icon itself (the menu reports through its own handler).
struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave };
  Kind kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

struct TrayIconSpec {
  std::span<const unsigned char> icon_png;  // the image, PNG encoded; read during creation only
  std::vector<TrayMenuItem> menu;           // in display order
  bool left_click_opens_menu = false;
  std::function<void(std::string_view item_id)> on_menu_item;
  std::function<void(const TrayIconEvent&)> on_icon_event;
};

// An icon in the desktop's notification area with a context menu. Both handlers run on the main
// thread. The icon stays until the object is destroyed.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
};

// Main thread only. Fails when the image cannot be read or the icon cannot be published.
std::expected<std::unique_ptr<TrayIcon>, std::string> make_tray_icon(TrayIconSpec spec);

}  // namespace sonorix::platform
