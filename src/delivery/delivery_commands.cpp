#include "delivery/delivery_commands.h"

#include <chrono>
#include <exception>
#include <thread>

#include "core/event_names.h"
#include "delivery/paste_trail.h"
#include "delivery/text_injector.h"
#include "logging/log.h"
#include "logging/log_stream.h"
#include "platform/focused_program.h"

namespace sonorix::delivery {

void bind_delivery_commands(core::CommandCatalog& catalog) {
  catalog.bind(
      "inject_text",
      [](const core::CommandArgs& args, core::CommandContext& context) -> core::CommandResult {
        const auto started = std::chrono::steady_clock::now();
        auto clipboard = platform::make_clipboard();
        LoggedClipboard logged_clipboard(*clipboard);
        core::EventSink* events = context.events;
        const platform::ConsentNotice tell_the_page = [events] {
          if (events == nullptr) return;
          try {
            events->emit(core::events::kPasteConsentRequested, Json(nullptr));
          } catch (const std::exception&) {
            // The page is gone: nobody to tell.
          }
        };
        // Asked once: the log names the program the text goes to.
        const std::vector<std::string> program = platform::focused_program_names();
        logging::LogStream diagnostics(logging::Severity::Warning);
        const InjectionPorts ports{
            .clipboard = logged_clipboard,
            .make_keyboard = [&]()
                -> std::expected<std::unique_ptr<platform::KeyboardSynthesizer>, std::string> {
              auto made = platform::make_keyboard_synthesizer(tell_the_page);
              if (!made) return std::unexpected(std::move(made.error()));
              return std::make_unique<LoggedKeyboard>(std::move(*made));
            },
            .focused_program = [&program] { return program; },
            .sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); },
            .diagnostics = diagnostics,
        };
        const std::string setting = args.optional_text("method").value_or("");
        logging::info(paste_start_line(args.text("text"), setting, program));
        // The setting's value; one this version does not know counts as automatic.
        const PasteMethod method = paste_method_named(setting).value_or(PasteMethod::Automatic);
        if (auto injected = inject_text(args.text("text"), method, ports); !injected)
          return core::command_error(injected.error());
        logging::info(paste_done_line(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started)));
        return Json(nullptr);
      });
}

}  // namespace sonorix::delivery
