/*
 * Passes load requests from any thread to one worker and hands out counted leases on the result.
 * prepare and acquire only write wanted_, where a newer request overwrites an older one; serve
 * takes it, runs the loader and wakes the waiters through changed_. Only the worker changes
 * state_, current_ and model_, and mutex_ guards them all. The loader and the freeing of an idle
 * model run with the mutex released, so callers are not held up meanwhile.
 */
#include "local_engine/model_keeper.h"

#include "logging/log.h"

namespace sonorix::local_engine {

// A moved-from lease has a null keeper, so each lease is counted down once. The keeper must
// outlive its leases.
ModelLease::~ModelLease() {
  if (keeper_ != nullptr) keeper_->lease_ended();
}

ModelKeeper::ModelKeeper(Loader loader, std::chrono::milliseconds idle_release)
    : loader_(std::move(loader)),
      idle_release_(idle_release),
      worker_([this](std::stop_token stop) { serve(stop); }) {}

// worker_ is the last member and so is destroyed first: it joins while the mutex and the condition
// still exist, after finishing a load in progress.
ModelKeeper::~ModelKeeper() {
  worker_.request_stop();
  changed_.notify_all();
}

void ModelKeeper::prepare(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  if (wanted_ == file) return;
  if (current_ == file && (state_ == State::Loading || state_ == State::Loaded)) {
    if (state_ == State::Loaded && leases_ == 0) {
      idle_deadline_ = std::chrono::steady_clock::now() + idle_release_;
    }
    // Drops a request for another file that has not started: with A loading, prepare(B) and then
    // prepare(A) keeps A.
    wanted_.reset();
    changed_.notify_all();
    return;
  }
  wanted_ = file;
  changed_.notify_all();
}

std::expected<ModelLease, std::string> ModelKeeper::acquire(const std::filesystem::path& file) {
  std::unique_lock lock(mutex_);
  // A failure counts only when its load ended after this call began.
  const std::uint64_t ended_before = loads_ended_;
  bool waited = false;
  for (;;) {
    if (current_ == file && state_ == State::Loaded) {
      // Counted under the lock that saw Loaded, so the worker cannot release the model in between.
      // The worker needs no wake-up: at the old deadline it sees the lease and sleeps on.
      ++leases_;
      return ModelLease(model_, this);
    }
    // An older failure of the same file falls through to a new request, so each call gets a fresh
    // attempt.
    if (current_ == file && state_ == State::Failed && loads_ended_ > ended_before) {
      return std::unexpected(error_);
    }
    const bool on_its_way = wanted_ == file || (current_ == file && state_ == State::Loading);
    // Tested again after each wake-up, since another caller may have overwritten wanted_ or had
    // this file replaced before this thread ran.
    if (!on_its_way) {
      logging::warning("local model: " + file.filename().string() +
                       " is loaded when the dictation stops, not when it starts");
      wanted_ = file;
      changed_.notify_all();
    } else if (!waited) {
      logging::info("local model: the dictation waits for the load of " + file.filename().string());
    }
    waited = true;
    changed_.wait(lock);
  }
}

std::uint64_t ModelKeeper::loads() const {
  std::lock_guard lock(mutex_);
  return loads_started_;
}

bool ModelKeeper::holds_model() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Loaded || releasing_;
}

void ModelKeeper::lease_ended() {
  std::lock_guard lock(mutex_);
  // leases_ also counts leases on a model since replaced, so those hold off the idle release of
  // the new one too.
  if (--leases_ == 0) idle_deadline_ = std::chrono::steady_clock::now() + idle_release_;
  changed_.notify_all();
}

// The caller holds the lock on entry and again on return. The state turns Empty before the unlock,
// so an acquire during the freeing asks for a new load; releasing_ keeps holds_model true until
// the memory is back.
void ModelKeeper::release_idle_model(std::unique_lock<std::mutex>& lock) {
  std::shared_ptr<WhisperModel> released = std::move(model_);
  const std::string file = current_.filename().string();
  state_ = State::Empty;
  current_.clear();
  idle_deadline_ = std::chrono::steady_clock::time_point::max();
  releasing_ = true;
  lock.unlock();
  released.reset();
  logging::info("local model: released " + file + " after " +
                std::to_string(idle_release_.count() / 1000) + " s without a dictation");
  lock.lock();
  releasing_ = false;
  changed_.notify_all();
}

void ModelKeeper::serve(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (wanted_) {
      const std::filesystem::path file = std::move(*wanted_);
      wanted_.reset();
      if (current_ == file && state_ == State::Loaded) continue;
      // The old model goes first, so two never take memory at once.
      std::shared_ptr<WhisperModel> replaced = std::move(model_);
      state_ = State::Loading;
      current_ = file;
      ++loads_started_;
      changed_.notify_all();
      lock.unlock();
      // Gives up the keeper's reference only; a lease still out keeps the old model alive.
      replaced.reset();
      auto loaded = loader_(file);
      lock.lock();
      ++loads_ended_;
      if (loaded) {
        model_ = std::move(*loaded);
        state_ = State::Loaded;
        idle_deadline_ = std::chrono::steady_clock::now() + idle_release_;
      } else {
        error_ = std::move(loaded.error());
        state_ = State::Failed;
      }
      changed_.notify_all();
      continue;
    }
    if (state_ == State::Loaded && leases_ == 0 &&
        std::chrono::steady_clock::now() >= idle_deadline_) {
      release_idle_model(lock);
      continue;
    }
    // Sleep until something changes: a load asked for, a lease taken or given back, a new idle
    // deadline, or the deadline of the model held.
    const auto deadline = idle_deadline_;
    const int leases = leases_;
    const State state = state_;
    const auto changed = [&] {
      return wanted_.has_value() || idle_deadline_ != deadline || leases_ != leases ||
             state_ != state;
    };
    // Only a loaded model without leases has a deadline to wake for. Both waits also end when a
    // stop is requested.
    if (state_ == State::Loaded && leases_ == 0) {
      changed_.wait_until(lock, stop, deadline, changed);
    } else {
      changed_.wait(lock, stop, changed);
    }
  }
}

}  // namespace sonorix::local_engine
