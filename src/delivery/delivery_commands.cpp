#include "delivery/delivery_commands.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <thread>

#include "core/event_names.h"
#include "delivery/text_injector.h"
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
        const PastePreferences preferences{
            .method = method_of_setting(args.optional_text("method").value_or("")),
            .programs = program_methods(args.optional_text("programs").value_or("")),
        };
        auto injected = inject_text(args.text("text"), preferences, ports);
        if (!injected) return core::command_error(injected.error());
        return delivery_reply(*injected);
      });
}

}  // namespace sonorix::delivery
