#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/wl_data_control_handles.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace sonorix::platform::wl {

// Another owner's selection as the compositor describes it: an offer and the types it lists.
// Lives on the dispatch thread.
class DataControlOffer {
 public:
  // Takes over an offer the compositor just introduced and collects the types it lists.
  explicit DataControlOffer(zwlr_data_control_offer_v1* proxy);
  DataControlOffer(const DataControlOffer&) = delete;
  DataControlOffer& operator=(const DataControlOffer&) = delete;

  zwlr_data_control_offer_v1* proxy() const { return proxy_.get(); }
  // The listed type that carries text best, UTF-8 types first; nothing when none carries text.
  std::optional<std::string> text_type() const;
  // Every type listed, in the owner's order.
  const std::vector<std::string>& types() const { return types_; }

 private:
  static void on_offer(void* self, zwlr_data_control_offer_v1*, const char* mime_type);
  static const zwlr_data_control_offer_v1_listener kListener;

  WlOwned<zwlr_data_control_offer_v1> proxy_;
  std::vector<std::string> types_;
};

}  // namespace sonorix::platform::wl
