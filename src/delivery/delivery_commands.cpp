#include "delivery/delivery_commands.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "core/event_names.h"
#include "delivery/paste_method.h"
#include "delivery/paste_trail.h"
#include "delivery/text_injector.h"
#include "logging/log.h"
#include "logging/log_stream.h"
#include "platform/focused_program.h"

namespace sonorix::delivery {
namespace {

// The setting's value; one this version does not know counts as automatic.
PasteMethod method_of_setting(std::string_view name) {
  return paste_method_named(name).value_or(PasteMethod::Automatic);
}

// The user's programs with their own method: one line each, the program's name, a tab and the
// method's setting. Lines without a name are left out.
std::vector<ProgramPasteMethod> program_methods(std::string_view lines) {
  std::vector<ProgramPasteMethod> programs;
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(std::min(end + 1, lines.size()));
    const std::size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string_view::npos) continue;
    programs.push_back({.program = std::string(line.substr(0, tab)),
                        .method = method_of_setting(line.substr(tab + 1))});
  }
  return programs;
}

// What the page learns: the program the text went to, by the name to show the user (null when
// the desktop did not tell), and the method used.
Json delivery_reply(const Delivery& delivery) {
  const std::string program = program_name_to_show(delivery.program);
  return Json{{"program", program.empty() ? Json(nullptr) : Json(program)},
              {"method", std::string(paste_method_name(delivery.method))}};
}

}  // namespace

void bind_delivery_commands(core::CommandCatalog& catalog) {
  // Where a dictation is meant to go: the window with the focus when it started. Null when the
  // desktop does not tell.
  catalog.bind("get_focused_window",
               [](const core::CommandArgs&, core::CommandContext&) -> core::CommandResult {
                 const auto window = platform::focused_window();
                 if (!window) return Json(nullptr);
                 const bool terminal = is_terminal_emulator(window->names);
                 return Json{{"id", window->id}, {"title", window->title}, {"terminal", terminal}};
               });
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
        const PastePreferences preferences{
            .method = method_of_setting(setting),
            .programs = program_methods(args.optional_text("programs").value_or("")),
        };
        auto injected = inject_text(args.text("text"), preferences, ports);
        if (!injected) return core::command_error(injected.error());
        logging::info(paste_done_line(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started)));
        return delivery_reply(*injected);
      });
}

}  // namespace sonorix::delivery
