/*
 * Gathers emitted events as JSON text in one shared buffer and writes them to the page's stream
 * from the main thread. Ordinary events queue a flush at once, level readings share a delayed one,
 * and whichever flush runs first takes all that is pending. Queued flushes and timers hold a plain
 * pointer, so the object must outlive them.
 */
#include "host/page_events.h"

#include <glib.h>

#include <utility>

#include "core/event_names.h"
#include "host/main_thread.h"

namespace sonorix::host {
namespace {

bool is_level_reading(std::string_view name) {
  return name == core::events::kAudioLevel || name == core::events::kMicTestLevel;
}

}  // namespace

std::string to_page_json(const Json& value) {
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

void PageEvents::emit(std::string_view name, const Json& payload) {
  // Appended piece by piece: g++ 12 -O3 reports a false overlap for chained `+` of strings.
  std::string event = to_page_json(Json(std::string(name)));
  event += ',';
  event += to_page_json(payload);
  std::lock_guard lock(mutex_);
  // Two events leave ["a",1],["b",2] here; flush() adds the outer brackets and the newline.
  if (!pending_.empty()) pending_ += ',';
  pending_ += '[';
  pending_ += event;
  pending_ += ']';
  if (is_level_reading(name)) {
    schedule_level_flush();
  } else {
    post_to_main_thread([this] { flush(); });
  }
}

void PageEvents::schedule_level_flush() {
  // A flush is already on its way and will take this reading along.
  if (level_flush_scheduled_) return;
  level_flush_scheduled_ = true;
  const auto since_last = std::chrono::steady_clock::now() - last_level_flush_;
  if (since_last >= kLevelBatch) {
    post_to_main_thread([this] { flush(); });
    return;
  }
  // Rounding up keeps the timer from firing early: 40.5 ms after the last flush, 84.5 ms remain
  // and the wait is 85.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(kLevelBatch - since_last);
  // The timer only queues the flush, so it runs behind everything posted before it.
  g_timeout_add(
      static_cast<guint>(wait.count()),
      [](gpointer self) {
        post_to_main_thread([self] { static_cast<PageEvents*>(self)->flush(); });
        return G_SOURCE_REMOVE;
      },
      this);
}

void PageEvents::flush() {
  std::string events;
  {
    // The lock covers only the exchange, so emitting threads do not wait for the stream write.
    std::lock_guard lock(mutex_);
    events = std::exchange(pending_, {});
    // A flush caused by another event also carries the gathered readings, so it restarts the
    // interval as well.
    if (level_flush_scheduled_) {
      level_flush_scheduled_ = false;
      last_level_flush_ = std::chrono::steady_clock::now();
    }
  }
  // An earlier flush may have taken everything, leaving this one nothing to send.
  if (events.empty() || !stream_.is_open()) return;
  stream_.write("[" + events + "]\n");
}

}  // namespace sonorix::host
