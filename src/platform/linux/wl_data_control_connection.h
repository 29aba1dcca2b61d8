#pragma once

#include <wayland-client.h>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/wl_data_control_device.h"
#include "platform/linux/wl_data_control_handles.h"

namespace sonorix::platform::wl {

// A connection to the compositor for the clipboard, with the thread that dispatches its events.
// Every Wayland call happens on that thread: callers post tasks to it. The connection is shared
// by the whole process and outlives the clipboard objects, because the selection it set must be
// served until another program takes it over.
class DataControlConnection {
 public:
  // Runs on the dispatch thread with the device, or with null when the connection is gone (then
  // possibly on the posting thread).
  using Task = std::move_only_function<void(DataControlDevice*)>;

  // The process's connection: made on first use, and again when the compositor closed the
  // previous one.
  static std::expected<std::shared_ptr<DataControlConnection>, std::string> shared();

  DataControlConnection(const DataControlConnection&) = delete;
  DataControlConnection& operator=(const DataControlConnection&) = delete;
  ~DataControlConnection();

  void post(Task task);
  bool alive() const { return alive_; }

 private:
  using Display = WlOwned<wl_display>;

  DataControlConnection(Display display, std::unique_ptr<DataControlDevice> device, UniqueFd wake);
  static std::expected<std::shared_ptr<DataControlConnection>, std::string> connect();

  void dispatch();
  // One poll of the display, the wake-up and the transfers; false when the connection is lost.
  bool dispatch_once();
  void run_tasks(DataControlDevice* device);

  Display display_;
  std::unique_ptr<DataControlDevice> device_;
  UniqueFd wake_;  // an eventfd that interrupts the dispatch thread's poll

  std::mutex tasks_mutex_;
  std::vector<Task> tasks_;
  bool stopping_ = false;  // with tasks_mutex_
  std::atomic<bool> alive_ = true;
  std::thread thread_;
};

}  // namespace sonorix::platform::wl
