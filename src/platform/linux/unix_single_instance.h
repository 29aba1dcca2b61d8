#pragma once

#include <glib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/single_instance.h"

namespace sonorix::platform::linux_unix {

// The running copy: an flock()ed lock file, and a listening unix socket beside it through which
// a later start asks this copy to come forward. Both live in a directory only the user can
// enter ($XDG_RUNTIME_DIR, else a private folder under /tmp).
class UnixInstanceClaim final : public InstanceClaim {
 public:
  UnixInstanceClaim(int lock_fd, int listen_fd, std::filesystem::path socket_path);
  ~UnixInstanceClaim() override;
  UnixInstanceClaim(const UnixInstanceClaim&) = delete;
  UnixInstanceClaim& operator=(const UnixInstanceClaim&) = delete;

  void on_second_start(std::function<void()> handler) override;
  void on_request(std::function<bool(std::string_view request)> handler) override;

 private:
  static gboolean on_incoming(gint fd, GIOCondition condition, gpointer self);
  void accept_all();
  // Serves one connection: reads its request line and answers it.
  void serve(int fd);

  int lock_fd_;
  int listen_fd_;
  std::filesystem::path socket_path_;
  guint source_ = 0;
  std::function<void()> handler_;
  int pending_ = 0;
  std::function<bool(std::string_view)> request_handler_;
  std::vector<std::string> pending_requests_;
};

// The folder for the lock and the socket: `runtime_dir` when it is a directory of the user's own
// that nobody else may enter, else a private folder made under /tmp. Empty with `problem` set
// when neither is safe.
std::filesystem::path instance_dir(const char* runtime_dir, std::string_view app_id,
                                   std::string& problem);

InstanceOutcome claim_in(const std::filesystem::path& dir, std::string_view app_id);

std::expected<void, std::string> send_request_in(const std::filesystem::path& dir,
                                                 std::string_view app_id, std::string_view request);

}  // namespace sonorix::platform::linux_unix
