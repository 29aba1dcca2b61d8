#include "platform/linux/wl_data_control_source.h"

#include <string_view>

namespace sonorix::platform::wl {
DataControlSource::DataControlSource(zwlr_data_control_manager_v1* manager,
                                     std::shared_ptr<const ServedText> served,
                                     OutgoingTransfers& transfers, Cancelled cancelled)
    : proxy_(zwlr_data_control_manager_v1_create_data_source(manager)),
      served_(std::move(served)),
      transfers_(transfers),
      cancelled_(std::move(cancelled)) {
  zwlr_data_control_source_v1_add_listener(proxy_.get(), &kListener, this);
  for (const char* type : kTextTypes) zwlr_data_control_source_v1_offer(proxy_.get(), type);
  if (served_->retention == ClipboardRetention::Transient)
    zwlr_data_control_source_v1_offer(proxy_.get(), kPasswordManagerHint);
}

void DataControlSource::on_send(void* data, zwlr_data_control_source_v1*, const char* mime_type,
                                int32_t fd) {
  auto& self = *static_cast<DataControlSource*>(data);
  UniqueFd pipe(fd);
  const std::string_view type(mime_type);
  if (type == kPasswordManagerHint) {
    if (self.served_->retention == ClipboardRetention::Transient)
      self.transfers_.start(std::move(pipe), kPasswordManagerHintContent, nullptr);
    return;
  }
  // Any other type asked for gets the text: the source offers nothing else.
  self.served_->fetched->notify();
  self.transfers_.start(std::move(pipe), self.served_->text, self.served_);
}

void DataControlSource::on_cancelled(void* data, zwlr_data_control_source_v1*) {
  auto& self = *static_cast<DataControlSource*>(data);
  self.cancelled_(self);  // destroys `self`
}

const zwlr_data_control_source_v1_listener DataControlSource::kListener{
    .send = DataControlSource::on_send, .cancelled = DataControlSource::on_cancelled};

}  // namespace sonorix::platform::wl
