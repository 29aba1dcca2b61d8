#include "delivery/delivery_commands.h"

#include <exception>
#include <iostream>
#include <thread>

#include "core/event_names.h"
#include "delivery/paste_method.h"
#include "delivery/text_injector.h"
#include "platform/focused_program.h"

namespace sonorix::delivery {

void bind_delivery_commands(core::CommandCatalog& catalog) {
  // Where a dictation is meant to go: the window with the focus when it started. Null when the
  // desktop does not tell.
  catalog.bind("get_focused_window",
               [](const core::CommandArgs&, core::CommandContext&) -> core::CommandResult {
                 const auto window = platform::focused_window();
                 if (!window) return Json(nullptr);
                 const bool terminal =
                     paste_method_for_program(window->names) == PasteMethod::ControlShiftV;
                 return Json{{"id", window->id}, {"title", window->title}, {"terminal", terminal}};
               });
  catalog.bind(
      "inject_text",
      [](const core::CommandArgs& args, core::CommandContext& context) -> core::CommandResult {
        auto clipboard = platform::make_clipboard();
        core::EventSink* events = context.events;
        const platform::ConsentNotice tell_the_page = [events] {
          if (events == nullptr) return;
          try {
            events->emit(core::events::kPasteConsentRequested, Json(nullptr));
          } catch (const std::exception&) {
            // The page is gone: nobody to tell.
          }
        };
        const InjectionPorts ports{
            .clipboard = *clipboard,
            .make_keyboard = [&] { return platform::make_keyboard_synthesizer(tell_the_page); },
            .focused_program = platform::focused_program_names,
            .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
            .diagnostics = std::cerr,
        };
        // The setting's value; one this version does not know counts as automatic.
        const PasteMethod method = paste_method_named(args.optional_text("method").value_or(""))
                                       .value_or(PasteMethod::Automatic);
        if (auto injected = inject_text(args.text("text"), method, ports); !injected)
          return core::command_error(injected.error());
        return Json(nullptr);
      });
}

}  // namespace sonorix::delivery
