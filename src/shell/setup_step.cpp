/*
 * Hands build_shell the platform's own hotkey and tray factories; every set-up step happens there.
 */
#include "shell/setup_step.h"

namespace sonorix::shell {

std::expected<std::unique_ptr<Shell>, std::string> run_setup_step(SetupContext& context) {
  return build_shell(context,
                     ShellPlatform{platform::make_global_hotkeys, platform::make_tray_icon});
}

}  // namespace sonorix::shell
