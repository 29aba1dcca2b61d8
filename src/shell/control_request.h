#pragma once

#include <optional>
#include <string_view>

namespace sonorix::shell {

// What `sonorix --toggle`, `--press`, `--release` and `--cancel` ask of the running copy: the
// desktop's own key bindings run them where Sonorix cannot hold keys itself. `--settings`,
// `--history` and `--quit` do what the tray's items do, for desktops without a tray.
enum class ControlRequest { Toggle, Press, Release, Cancel, Settings, History, Quit };

// The request's word on the single-instance channel ("toggle", "press", …).
std::string_view request_word(ControlRequest request);
std::optional<ControlRequest> parse_request_word(std::string_view word);

}  // namespace sonorix::shell
