#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/clipboard.h"
#include "platform/clipboard_fetch_signal.h"
#include "platform/linux/clipboard_history_hint.h"
#include "platform/linux/wl_data_control_handles.h"
#include "platform/linux/wl_data_control_transfers.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace sonorix::platform::wl {

// One write to the clipboard: every format its source serves, and who learns of fetches.
struct ServedContent {
  ClipboardContent content;
  ClipboardRetention retention;
  std::shared_ptr<FetchSignal> fetched;

  // The text under each of kTextTypes.
  static ServedContent text(std::string_view text, ClipboardRetention retention,
                            std::shared_ptr<FetchSignal> fetched);
  // The served bytes of a type, if the source offers it.
  const std::string* bytes_of(std::string_view type) const;
};

// The text types a source offers, the most precise first.
inline constexpr const char* kTextTypes[] = {"text/plain;charset=utf-8", "text/plain",
                                             "UTF8_STRING", "TEXT", "STRING"};

// A selection source that serves its formats until another owner takes the selection. Lives on
// the dispatch thread.
class DataControlSource {
 public:
  using Cancelled = std::function<void(DataControlSource&)>;

  // Offers the content's types on a new source; `cancelled` runs when the compositor withdraws it.
  DataControlSource(zwlr_data_control_manager_v1* manager,
                    std::shared_ptr<const ServedContent> served, OutgoingTransfers& transfers,
                    Cancelled cancelled);
  DataControlSource(const DataControlSource&) = delete;
  DataControlSource& operator=(const DataControlSource&) = delete;

  zwlr_data_control_source_v1* proxy() const { return proxy_.get(); }
  const ServedContent& served() const { return *served_; }

 private:
  static void on_send(void* self, zwlr_data_control_source_v1*, const char* mime_type, int32_t fd);
  static void on_cancelled(void* self, zwlr_data_control_source_v1*);
  static const zwlr_data_control_source_v1_listener kListener;

  WlOwned<zwlr_data_control_source_v1> proxy_;
  std::shared_ptr<const ServedContent> served_;
  OutgoingTransfers& transfers_;
  Cancelled cancelled_;
};

}  // namespace sonorix::platform::wl
