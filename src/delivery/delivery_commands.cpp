#include "delivery/delivery_commands.h"

#include <iostream>
#include <thread>

#include "delivery/text_injector.h"

namespace sonorix::delivery {

void bind_delivery_commands(core::CommandCatalog& catalog) {
  catalog.bind(
      "inject_text",
      [](const core::CommandArgs& args, core::CommandContext&) -> core::CommandResult {
        auto clipboard = platform::make_clipboard();
        const InjectionPorts ports{
            .clipboard = *clipboard,
            .make_keyboard = platform::make_keyboard_synthesizer,
            .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
            .diagnostics = std::cerr,
        };
        if (auto injected = inject_text(args.text("text"), ports); !injected)
          return core::command_error(injected.error());
        return Json(nullptr);
      });
}

}  // namespace sonorix::delivery
