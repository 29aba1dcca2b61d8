#pragma once

#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/credential_store.h"

namespace sonorix::platform::secret {

// Longest wait for one Secret Service call. A locked keyring may open an unlock prompt and a
// stuck service may never answer; neither may freeze the window that asked.
inline constexpr std::chrono::milliseconds kCallTimeout{2000};

std::string timeout_text();

// Runs a blocking Secret Service call on a thread of its own and waits for it for at most
// `timeout`. A call that overruns is cancelled and left to end on its own thread; its outcome is
// dropped and the caller gets the timeout error.
template <class T>
std::expected<T, CredentialError> call_with_timeout(
    std::function<std::expected<T, CredentialError>(GCancellable*)> call,
    std::chrono::milliseconds timeout = kCallTimeout) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    std::optional<std::expected<T, CredentialError>> outcome;
    GCancellable* cancellable = g_cancellable_new();
    ~Shared() { g_object_unref(cancellable); }
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, call = std::move(call)] {
    auto outcome = call(shared->cancellable);
    std::lock_guard lock(shared->mutex);
    shared->outcome = std::move(outcome);
    shared->finished.notify_all();
  }).detach();

  std::unique_lock lock(shared->mutex);
  if (shared->finished.wait_for(lock, timeout, [&] { return shared->outcome.has_value(); }))
    return std::move(*shared->outcome);
  g_cancellable_cancel(shared->cancellable);
  return std::unexpected(CredentialError{CredentialError::Kind::Other, timeout_text()});
}

}  // namespace sonorix::platform::secret
