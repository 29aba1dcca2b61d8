/*
 * Moves frames between transfers and the helper process, and decides when that process runs. A
 * session's reader thread sorts arriving frames by id into channels, where the transfers' threads
 * pick them up; outgoing frames share the socket under a mutex of their own. HelperLink counts the
 * transfers in flight, and its lifetime thread starts a held helper after a delay and drops an
 * idle one after the linger. That thread sleeps until its next deadline, so end(), hold() and
 * release() wake it through note_change().
 */
#include "services/http_helper_link.h"

#include "logging/log.h"
#include "platform/linux/unix_socket_io.h"
#include "platform/socket_child.h"

namespace sonorix::services {
namespace {

// Frames queued for one transfer before the reader waits: a model download is written to disk
// as fast as it arrives, so this is only reached when the disk is slower than the network.
constexpr std::size_t kMaxQueuedBytes = 8u << 20;

constexpr const char* kHelperName = "sonorix-http";

// The names have to match those the helper's settings_from() looks for: it skips an argument it
// does not know, and the setting would silently keep its default there.
std::vector<std::string> helper_arguments(const HttpClientSettings& settings) {
  return {
      "--connect-timeout-ms=" + std::to_string(settings.connect_timeout.count()),
      "--low-speed-limit=" + std::to_string(settings.low_speed_limit),
      "--low-speed-time-s=" + std::to_string(settings.low_speed_time.count()),
      "--max-idle-per-host=" + std::to_string(settings.max_idle_per_host),
      "--idle-lifetime-ms=" + std::to_string(settings.idle_lifetime.count()),
  };
}

}  // namespace

bool WireChannel::push(WireFrame frame) {
  std::unique_lock lock(mutex_);
  // The limit is tested before the frame is added, so a queue one byte short of 8 MiB still takes
  // a whole frame. A closed channel ends the wait, which frees the reader thread for the other
  // transfers.
  changed_.wait(lock, [this] { return closed_ || queued_bytes_ < kMaxQueuedBytes; });
  if (closed_) return false;
  queued_bytes_ += frame.payload.size();
  frames_.push_back(std::move(frame));
  changed_.notify_all();
  return true;
}

std::optional<WireFrame> WireChannel::pop(std::optional<std::chrono::milliseconds> wait) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return !frames_.empty() || ended_; };
  if (wait)
    changed_.wait_for(lock, *wait, ready);
  else
    changed_.wait(lock, ready);
  // Either the wait passed or the stream ended; the caller tells them apart with gone().
  if (frames_.empty()) return std::nullopt;
  WireFrame frame = std::move(frames_.front());
  frames_.pop_front();
  queued_bytes_ -= frame.payload.size();
  // Wakes a push() waiting for room; both directions share one condition variable.
  changed_.notify_all();
  return frame;
}

void WireChannel::end_of_stream() {
  std::lock_guard lock(mutex_);
  // Queued frames stay, so pop() still hands them out before gone() turns true.
  ended_ = true;
  changed_.notify_all();
}

bool WireChannel::gone() const {
  std::lock_guard lock(mutex_);
  return ended_ && frames_.empty();
}

void WireChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  // The receiver has left, so what is queued is discarded and a later push() returns false.
  frames_.clear();
  queued_bytes_ = 0;
  changed_.notify_all();
}

std::expected<std::unique_ptr<HelperSession>, std::string> HelperSession::start(
    const HttpClientSettings& settings) {
  const std::string program = settings.helper_program.empty()
                                  ? platform::program_beside_self(kHelperName)
                                  : settings.helper_program;
  auto child = platform::start_socket_child(program, helper_arguments(settings));
  if (!child) return std::unexpected(child.error());
  return std::unique_ptr<HelperSession>(new HelperSession(child->pid, child->socket));
}

// The thread starts in the body, after the members it uses have been initialised.
HelperSession::HelperSession(int pid, int socket) : pid_(pid), socket_(socket) {
  reader_ = std::thread([this] { read_frames(); });
}

// Runs on whichever thread drops the last reference and can block it for up to kExitWait. Closing
// our sending side ends the helper's serve loop; its exit then ends our reader. Killing a helper
// that is too slow closes its end of the socket as well, so the join below can finish.
HelperSession::~HelperSession() {
  // The helper ends its transfers and exits when our side closes.
  platform::end_sending(socket_);
  {
    std::unique_lock lock(mutex_);
    if (!reader_ended_.wait_for(lock, kExitWait, [this] { return reader_done_; })) {
      logging::warning("The HTTP helper did not end in time and was stopped");
      platform::kill_child(pid_);
    }
  }
  reader_.join();
  // Closed after the join, because the reader uses the socket until then.
  platform::close_socket(socket_);
  platform::wait_for_child(pid_);
}

std::pair<std::uint32_t, std::shared_ptr<WireChannel>> HelperSession::open() {
  auto channel = std::make_shared<WireChannel>();
  std::lock_guard lock(mutex_);
  const std::uint32_t id = next_id_++;
  // alive_ and channels_ change together under mutex_, so a channel is either registered in time
  // for read_frames() to end it or ended here. Otherwise its pop() could wait for ever.
  if (alive_)
    channels_[id] = channel;
  else
    channel->end_of_stream();
  return {id, channel};
}

void HelperSession::close(std::uint32_t id) {
  std::shared_ptr<WireChannel> channel;
  {
    std::lock_guard lock(mutex_);
    const auto found = channels_.find(id);
    // Nothing to do when the helper has ended, as read_frames() has already emptied the map.
    if (found == channels_.end()) return;
    channel = std::move(found->second);
    channels_.erase(found);
  }
  channel->close();
}

bool HelperSession::send(WireKind kind, std::uint32_t id,
                         const std::vector<std::string_view>& pieces) {
  // Keeps frames from mixing on the socket. It is not mutex_, so a write that blocks does not keep
  // the reader from finding channels.
  std::lock_guard lock(write_mutex_);
  return write_frame(socket_, kind, id, pieces);
}

bool HelperSession::alive() const {
  std::lock_guard lock(mutex_);
  return alive_;
}

void HelperSession::read_frames() {
  while (auto frame = read_frame(socket_)) {
    std::shared_ptr<WireChannel> channel;
    {
      std::lock_guard lock(mutex_);
      const auto found = channels_.find(frame->id);
      // An unknown id is normal: the transfer was closed while the helper was still sending.
      if (found != channels_.end()) channel = found->second;
    }
    // Pushed without mutex_ held, because push() can wait for room and close() needs mutex_ to
    // reach the channel and end that wait.
    if (channel) channel->push(std::move(*frame));
  }
  std::map<std::uint32_t, std::shared_ptr<WireChannel>> left;
  {
    std::lock_guard lock(mutex_);
    alive_ = false;
    left.swap(channels_);
  }
  if (!left.empty())
    logging::warning("The HTTP helper ended while " + std::to_string(left.size()) +
                     " transfer(s) ran");
  // Wakes the waiting transfers, which return their remaining frames first and then report the
  // ended helper.
  for (auto& [id, channel] : left) channel->end_of_stream();
  std::lock_guard lock(mutex_);
  reader_done_ = true;
  reader_ended_.notify_all();
}

// lifetime_ is the last member declared, so the state its thread reads exists before it starts.
HelperLink::HelperLink(HttpClientSettings settings)
    : settings_(std::move(settings)),
      lifetime_([this](std::stop_token stop) { keep_lifetime(stop); }) {}

HelperLink::~HelperLink() {
  // The lifetime thread's waits take the stop token, so this wakes it at once, whatever deadline
  // it sleeps towards.
  lifetime_.request_stop();
  lifetime_.join();
  std::lock_guard lock(mutex_);
  session_.reset();
}

// Called with mutex_ held, also during the start, so concurrent first transfers share one helper.
// After a failed start session_ is empty and the next call tries again.
std::expected<std::shared_ptr<HelperSession>, std::string> HelperLink::running_or_started() {
  if (session_ && session_->alive()) return session_;
  // An ended helper goes with the last transfer that still holds it; a new one serves what
  // comes next.
  session_.reset();
  auto started = HelperSession::start(settings_);
  if (!started) return std::unexpected(started.error());
  session_ = std::move(*started);
  return session_;
}

std::expected<std::shared_ptr<HelperSession>, std::string> HelperLink::begin() {
  std::lock_guard lock(mutex_);
  auto session = running_or_started();
  // Counted under the same lock that gave out the session, so the lifetime thread cannot take it
  // for idle in between. A failed begin is not counted and must not be matched by end().
  if (session) ++in_flight_;
  return session;
}

std::shared_ptr<HelperSession> HelperLink::begin_if_running() {
  std::lock_guard lock(mutex_);
  if (!session_ || !session_->alive()) return nullptr;
  ++in_flight_;
  return session_;
}

void HelperLink::end() {
  std::lock_guard lock(mutex_);
  --in_flight_;
  // Each end restarts the linger, which therefore runs from the latest one.
  last_end_ = Clock::now();
  note_change();
}

// Holds are not counted: a second one replaces the deadlines and origins of the first, and one
// release() ends both.
void HelperLink::hold(std::vector<std::string> origins) {
  std::lock_guard lock(mutex_);
  held_until_ = Clock::now() + kHoldLimit;
  start_at_ = Clock::now() + kStartDelay;
  preconnect_origins_ = std::move(origins);
  note_change();
}

void HelperLink::release() {
  std::lock_guard lock(mutex_);
  held_until_.reset();
  start_at_.reset();  // a take that ended at once: its first request starts the helper
  preconnect_origins_.clear();
  // The linger runs from the release, even if the last transfer ended long before.
  last_end_ = Clock::now();
  note_change();
}

void HelperLink::note_change() {
  // The count lets the waiting thread tell a real change from a spurious wake-up.
  ++changes_;
  changed_.notify_all();
}

bool HelperLink::helper_running() const {
  std::lock_guard lock(mutex_);
  return session_ != nullptr;
}

// Each pass does what is due, works out the nearest deadline and sleeps until then, a change or a
// stop. For a hold taken at 0 ms it wakes at 150 ms to start the helper, then aims for the hold's
// end at 15 minutes.
void HelperLink::keep_lifetime(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    auto now = Clock::now();
    if (start_at_ && now >= *start_at_) {
      start_at_.reset();
      // A transfer may have started the helper during the delay; then just the pre-connections are
      // asked for.
      auto started = running_or_started();
      if (!started) logging::warning("The HTTP helper did not start: " + started.error());
      for (const std::string& origin : preconnect_origins_)
        if (started) (*started)->send(WireKind::Preconnect, 0, {origin});
      preconnect_origins_.clear();
      // Starting a process takes time, so the checks below need a fresh clock.
      now = Clock::now();
    }
    if (held_until_ && now >= *held_until_) held_until_.reset();
    std::optional<Clock::time_point> wake = held_until_;
    if (start_at_) wake = wake ? std::min(*wake, *start_at_) : *start_at_;
    if (session_ && in_flight_ == 0 && !held_until_) {
      const auto due = last_end_ + settings_.helper_linger;
      // A helper that has already ended is dropped without waiting for the linger.
      if (now >= due || !session_->alive()) {
        // Taken out under the lock and destroyed without it: a begin() meanwhile finds no session
        // and starts a new helper instead of waiting for this one to exit. The state may have
        // changed by then, so the loop starts over.
        auto ending = std::move(session_);
        lock.unlock();
        ending.reset();  // waits for the helper to exit
        lock.lock();
        continue;
      }
      wake = wake ? std::min(*wake, due) : due;
    }
    const std::uint64_t seen = changes_;
    const auto changed = [this, seen] { return changes_ != seen; };
    if (wake)
      changed_.wait_until(lock, stop, *wake, changed);
    else
      changed_.wait(lock, stop, changed);
  }
}

}  // namespace sonorix::services
