#pragma once

#include <array>
#include <string_view>

namespace sonorix::platform {

// Targets that belong to the X11 selection machinery (ICCCM), not to the content: every owner
// answers them for itself, and bridges to Wayland may pass them on as types.
inline bool is_selection_machinery_target(std::string_view target) {
  static constexpr std::array<std::string_view, 8> kMachinery{
      "TARGETS",          "MULTIPLE",        "TIMESTAMP", "SAVE_TARGETS",
      "INSERT_SELECTION", "INSERT_PROPERTY", "DELETE",    "CLIPBOARD_MANAGER"};
  for (std::string_view own : kMachinery)
    if (target == own) return true;
  return false;
}

}  // namespace sonorix::platform
