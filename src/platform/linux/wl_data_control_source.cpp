/*
 * Serves clipboard content to other Wayland programs through a wlr data-control source. The
 * constructor announces the content's types; the compositor then calls on_send with a type and a
 * pipe for each paste, and the bytes go to OutgoingTransfers. Served content is shared and const,
 * so a transfer can outlast its source. Cancellation hands the source back to its owner, which
 * destroys it.
 */
#include "platform/linux/wl_data_control_source.h"

#include <string_view>

namespace sonorix::platform::wl {

ServedContent ServedContent::text(std::string_view text, ClipboardRetention retention,
                                  std::shared_ptr<FetchSignal> fetched) {
  ServedContent served{{}, retention, std::move(fetched)};
  for (const char* type : kTextTypes)
    served.content.formats.push_back({.name = type, .bytes = std::string(text), .type = type});
  return served;
}

const std::string* ServedContent::bytes_of(std::string_view type) const {
  for (const auto& format : content.formats)
    if (format.name == type) return &format.bytes;
  return nullptr;
}

DataControlSource::DataControlSource(zwlr_data_control_manager_v1* manager,
                                     std::shared_ptr<const ServedContent> served,
                                     OutgoingTransfers& transfers, Cancelled cancelled)
    : proxy_(zwlr_data_control_manager_v1_create_data_source(manager)),
      served_(std::move(served)),
      transfers_(transfers),
      cancelled_(std::move(cancelled)) {
  zwlr_data_control_source_v1_add_listener(proxy_.get(), &kListener, this);
  // The content's own types go out first, in the order of its formats; the hint type follows them
  // and is announced only for transient content.
  for (const auto& format : served_->content.formats)
    zwlr_data_control_source_v1_offer(proxy_.get(), format.name.c_str());
  if (served_->retention == ClipboardRetention::Transient)
    zwlr_data_control_source_v1_offer(proxy_.get(), kPasswordManagerHint);
}

void DataControlSource::on_send(void* data, zwlr_data_control_source_v1*, const char* mime_type,
                                int32_t fd) {
  auto& self = *static_cast<DataControlSource*>(data);
  // Owning the pipe before any return means each path closes it, which is how a reader learns that
  // the answer has ended.
  UniqueFd pipe(fd);
  const std::string_view type(mime_type);
  // Asking for the hint does not count as a fetch of the content, so this path leaves FetchSignal
  // alone.
  if (type == kPasswordManagerHint && self.served_->retention == ClipboardRetention::Transient) {
    self.transfers_.start(std::move(pipe), kPasswordManagerHintContent, nullptr);
    return;
  }
  const std::string* bytes = self.served_->bytes_of(type);
  if (bytes == nullptr) return;  // not offered: the reader sees an empty answer
  if (type != kPasswordManagerHint) self.served_->fetched->notify();
  // The bytes point into the served content, so it is passed along as the keeper for a transfer
  // that outlives this source.
  self.transfers_.start(std::move(pipe), *bytes, self.served_);
}

void DataControlSource::on_cancelled(void* data, zwlr_data_control_source_v1*) {
  auto& self = *static_cast<DataControlSource*>(data);
  self.cancelled_(self);  // destroys `self`
}

const zwlr_data_control_source_v1_listener DataControlSource::kListener{
    .send = DataControlSource::on_send, .cancelled = DataControlSource::on_cancelled};

}  // namespace sonorix::platform::wl
