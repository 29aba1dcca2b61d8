/*
 * Maps each Wayland handle type to the library call that frees it, chosen by overload on the
 * pointer type. None checks for null, because unique_ptr does not call its deleter for a null
 * pointer.
 */
#include "platform/linux/wl_data_control_handles.h"

namespace sonorix::platform::wl {

// Closes the connection, so proxies made from this display have to be released before it.
void WlRelease::operator()(wl_display* display) const { wl_display_disconnect(display); }
void WlRelease::operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
void WlRelease::operator()(wl_seat* seat) const { wl_seat_destroy(seat); }
void WlRelease::operator()(wl_callback* callback) const { wl_callback_destroy(callback); }
void WlRelease::operator()(zwlr_data_control_manager_v1* manager) const {
  zwlr_data_control_manager_v1_destroy(manager);
}
void WlRelease::operator()(zwlr_data_control_device_v1* device) const {
  zwlr_data_control_device_v1_destroy(device);
}
void WlRelease::operator()(zwlr_data_control_source_v1* source) const {
  zwlr_data_control_source_v1_destroy(source);
}
void WlRelease::operator()(zwlr_data_control_offer_v1* offer) const {
  zwlr_data_control_offer_v1_destroy(offer);
}

}  // namespace sonorix::platform::wl
