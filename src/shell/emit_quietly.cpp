#include "shell/emit_quietly.h"

#include <exception>

namespace sonorix::shell {

void emit_quietly(core::EventSink& events, std::string_view name) {
  try {
    events.emit(name, Json(nullptr));
  } catch (const std::exception&) {
    // The page may be gone or reloading; the press is simply lost.
  }
}

}  // namespace sonorix::shell
