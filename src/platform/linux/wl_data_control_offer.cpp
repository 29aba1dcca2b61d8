/*
 * Collects the types announced for one offer, one event at a time, and picks the best text type
 * among them.
 */
#include "platform/linux/wl_data_control_offer.h"

#include <algorithm>

namespace sonorix::platform::wl {
namespace {

// Types that carry text, in the order they are preferred when reading.
constexpr const char* kReadableTextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING",
                                              "text/plain", "TEXT", "STRING"};

}  // namespace

const zwlr_data_control_offer_v1_listener DataControlOffer::kListener{.offer = on_offer};

// The listener keeps `this`, so the object must stay at one address.
DataControlOffer::DataControlOffer(zwlr_data_control_offer_v1* proxy) : proxy_(proxy) {
  zwlr_data_control_offer_v1_add_listener(proxy_.get(), &kListener, this);
}

std::optional<std::string> DataControlOffer::text_type() const {
  // Preference decides, not announcement order: given STRING, then text/plain, the result is
  // text/plain.
  for (const char* type : kReadableTextTypes)
    if (std::ranges::find(types_, type) != types_.end()) return type;
  return std::nullopt;
}

void DataControlOffer::on_offer(void* self, zwlr_data_control_offer_v1*, const char* mime_type) {
  static_cast<DataControlOffer*>(self)->types_.emplace_back(mime_type);
}

}  // namespace sonorix::platform::wl
