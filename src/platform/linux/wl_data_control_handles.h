#pragma once

#include <unistd.h>
#include <wayland-client.h>

#include <memory>
#include <utility>

#include "wlr-data-control-unstable-v1-client.h"

namespace sonorix::platform::wl {

// Owns a file descriptor and closes it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Releases a Wayland proxy with its protocol's destroy request, or disconnects the display.
struct WlRelease {
  void operator()(wl_display* display) const;
  void operator()(wl_registry* registry) const;
  void operator()(wl_seat* seat) const;
  void operator()(wl_callback* callback) const;
  void operator()(zwlr_data_control_manager_v1* manager) const;
  void operator()(zwlr_data_control_device_v1* device) const;
  void operator()(zwlr_data_control_source_v1* source) const;
  void operator()(zwlr_data_control_offer_v1* offer) const;
};
template <typename T>
using WlOwned = std::unique_ptr<T, WlRelease>;

}  // namespace sonorix::platform::wl
