#pragma once

#include <filesystem>

namespace sonorix::host {

// The user's home folder: $HOME, else the password database entry.
std::filesystem::path user_home();

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::filesystem::path user_data_home();

// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::filesystem::path user_config_home();

// $XDG_STATE_HOME when it is an absolute path, else ~/.local/state: where the log file lives.
std::filesystem::path user_state_home();

}  // namespace sonorix::host
