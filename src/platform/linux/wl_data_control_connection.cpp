/*
 * Runs the clipboard's Wayland connection on one background thread that other threads reach only
 * by posting tasks. A posted task is queued under a mutex and an eventfd write ends the thread's
 * poll, which then runs it with the device. The same poll loop reads compositor events and moves
 * outgoing transfers on. When the loop ends, the device is destroyed and tasks still queued run
 * with null.
 */
#include "platform/linux/wl_data_control_connection.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace sonorix::platform::wl {
namespace {

// Adds to the eventfd's counter, so wake-ups add up until drained: three posts leave 3, and a
// single read returns 3 and resets it to 0.
void wake(int eventfd) {
  const std::uint64_t one = 1;
  (void)!::write(eventfd, &one, sizeof one);
}

void drain(int eventfd) {
  std::uint64_t count = 0;
  (void)!::read(eventfd, &count, sizeof count);
}

std::string no_display_text() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return std::string("Cannot connect to the Wayland display") +
         (name != nullptr ? std::string(" \"") + name + "\"" : std::string()) + ": " +
         std::strerror(errno);
}

}  // namespace

std::expected<std::shared_ptr<DataControlConnection>, std::string> DataControlConnection::shared() {
  // The mutex stays held while connecting, so two first callers cannot make two connections. A
  // failed attempt leaves `current` empty, and the next call tries again.
  static std::mutex mutex;
  static std::shared_ptr<DataControlConnection> current;
  std::lock_guard lock(mutex);
  if (current && current->alive()) return current;
  current.reset();
  auto made = connect();
  if (made) current = *made;
  return made;
}

std::expected<std::shared_ptr<DataControlConnection>, std::string>
DataControlConnection::connect() {
  Display display(wl_display_connect(nullptr));
  if (!display) return std::unexpected(no_display_text());
  auto device = DataControlDevice::bind(display.get());
  if (!device) return std::unexpected(device.error());
  // The device's blocking round trips are over before the constructor starts the thread, so two
  // threads never dispatch this display at once.
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return std::unexpected(std::string("No eventfd: ") + std::strerror(errno));
  return std::shared_ptr<DataControlConnection>(
      new DataControlConnection(std::move(display), std::move(*device), std::move(wake)));
}

DataControlConnection::DataControlConnection(Display display,
                                             std::unique_ptr<DataControlDevice> device,
                                             UniqueFd wake)
    : display_(std::move(display)), device_(std::move(device)), wake_(std::move(wake)) {
  thread_ = std::thread([this] { dispatch(); });
}

DataControlConnection::~DataControlConnection() {
  {
    std::lock_guard lock(tasks_mutex_);
    stopping_ = true;
  }
  wake(wake_.get());
  // The thread uses this object until it ends, so it is joined before the members go. The last
  // reference must therefore not be dropped on the dispatch thread, which cannot join itself.
  thread_.join();
  device_.reset();
}

void DataControlConnection::post(Task task) {
  {
    std::lock_guard lock(tasks_mutex_);
    if (!stopping_) {
      tasks_.push_back(std::move(task));
      wake(wake_.get());
      return;
    }
  }
  // Runs outside the lock, so the task may itself call post().
  task(nullptr);
}

void DataControlConnection::dispatch() {
  // Signals belong to the application's other threads. A reader that closes its pipe early must
  // not kill the process: writes to it then fail with EPIPE instead of raising SIGPIPE.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  while (dispatch_once()) {
  }
  alive_ = false;
  // Selection changes still waiting for the compositor learn that it is gone.
  device_.reset();
  {
    std::lock_guard lock(tasks_mutex_);
    stopping_ = true;
  }
  // Tasks posted before `stopping_` was set learn that the connection is gone.
  run_tasks(nullptr);
}

bool DataControlConnection::dispatch_once() {
  wl_display* display = display_.get();
  // Preparing to read fails while events are still queued, so these are dispatched until the queue
  // is empty.
  while (wl_display_prepare_read(display) != 0)
    if (wl_display_dispatch_pending(display) < 0) return false;
  // EAGAIN means the socket is full: the poll then also waits for POLLOUT, and the next round
  // flushes the rest.
  const bool flushed = wl_display_flush(display) >= 0 || errno != EAGAIN;

  // Entry 0 is the display and entry 1 the wake-up; transfers follow from index 2, which resume()
  // relies on.
  std::vector<pollfd> entries{
      {wl_display_get_fd(display), static_cast<short>(POLLIN | (flushed ? 0 : POLLOUT)), 0},
      {wake_.get(), POLLIN, 0}};
  OutgoingTransfers& transfers = device_->transfers();
  transfers.add_poll_entries(entries);
  const auto deadline = transfers.next_deadline();
  const int timeout = deadline ? static_cast<int>(deadline->count()) : -1;
  if (::poll(entries.data(), entries.size(), timeout) < 0 && errno != EINTR) {
    wl_display_cancel_read(display);
    return false;
  }

  // Before dispatching: events may start new transfers, which have no poll entry yet.
  transfers.resume(entries.data() + 2);
  // A prepared read must end in either a read or a cancel. After EINTR `revents` is still 0, so it
  // is cancelled.
  if (entries[0].revents & (POLLIN | POLLERR | POLLHUP)) {
    if (wl_display_read_events(display) < 0) return false;
  } else {
    wl_display_cancel_read(display);
  }
  if (wl_display_dispatch_pending(display) < 0) return false;

  // Drained before the tasks are taken: a post arriving in between signals the eventfd again and
  // is not missed.
  if (entries[1].revents & POLLIN) drain(wake_.get());
  {
    std::lock_guard lock(tasks_mutex_);
    if (stopping_) return false;
  }
  run_tasks(device_.get());
  return device_->usable() && wl_display_get_error(display) == 0;
}

void DataControlConnection::run_tasks(DataControlDevice* device) {
  std::vector<Task> tasks;
  {
    std::lock_guard lock(tasks_mutex_);
    // Swapping lets the tasks run unlocked; whatever they post waits for the next round.
    tasks.swap(tasks_);
  }
  for (auto& task : tasks) task(device);
}

}  // namespace sonorix::platform::wl
