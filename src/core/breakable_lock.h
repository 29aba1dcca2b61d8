#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>

namespace sonorix::core {

// A value behind a mutex that becomes unusable for good when a holder leaves the lock by an
// exception ("broken"). Every later lock attempt then fails, and the record is never repaired.
template <class T>
class BreakableLock {
 public:
  class Guard {
   public:
    Guard(BreakableLock& owner) : owner_(&owner), lock_(owner.mutex_) {}
    Guard(Guard&&) = default;
    Guard& operator=(Guard&&) = default;
    ~Guard() {
      if (owner_ != nullptr && lock_.owns_lock() && std::uncaught_exceptions() > exceptions_)
        owner_->broken_.store(true);
    }
    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    BreakableLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_ = std::uncaught_exceptions();
  };

  template <class... Args>
  explicit BreakableLock(Args&&... args) : value_(std::forward<Args>(args)...) {}

  // Empty when the record is broken; the mutex is released again before returning.
  std::optional<Guard> lock() {
    Guard guard(*this);
    if (broken_.load()) return std::nullopt;
    return guard;
  }

  bool is_broken() const { return broken_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
  T value_;
};

}  // namespace sonorix::core
