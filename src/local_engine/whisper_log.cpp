#include "local_engine/whisper_log.h"

#include <whisper.h>

#include <mutex>
#include <string>

#include "logging/log.h"

namespace sonorix::local_engine {
namespace {

struct Pending {
  std::string text;
  ggml_log_level level = GGML_LOG_LEVEL_INFO;
};

// The library writes a line in pieces at times (a continuation level): pieces are kept per
// thread until the line ends.
void forward(ggml_log_level level, const char* text, void*) {
  thread_local Pending pending;
  if (level != GGML_LOG_LEVEL_CONT) pending.level = level;
  if (pending.level == GGML_LOG_LEVEL_DEBUG || pending.level == GGML_LOG_LEVEL_NONE) return;
  pending.text += text;
  std::size_t end;
  while ((end = pending.text.find('\n')) != std::string::npos) {
    const std::string line = pending.text.substr(0, end);
    pending.text.erase(0, end + 1);
    if (line.empty()) continue;
    const logging::Severity severity =
        pending.level == GGML_LOG_LEVEL_ERROR  ? logging::Severity::Error
        : pending.level == GGML_LOG_LEVEL_WARN ? logging::Severity::Warning
                                               : logging::Severity::Info;
    logging::log(severity, "whisper: " + line);
  }
}

}  // namespace

void route_whisper_log() {
  static std::once_flag once;
  std::call_once(once, [] { whisper_log_set(forward, nullptr); });
}

}  // namespace sonorix::local_engine
