#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sonorix::platform::portal::testing {

// A child process with pipes on its stdin and stdout. Destroying it stops and reaps it.
class ChildProcess {
 public:
  // `environment` entries ("NAME=value") are added to this process's environment.
  explicit ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // The next line the child prints; "(no answer)" when it ended or stayed silent too long.
  std::string read_line();
  // Sends a line and returns the child's answer line.
  std::string ask(const std::string& line);

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffered_;
};

// Polls `done` until it holds or a generous while has passed; whether it held.
bool eventually(const std::function<bool()>& done);

// The real xdg-desktop-portal on the session bus, with the test RemoteDesktop backend behind it
// (started with `backend_options`), or with no backend at all.
class PortalDesktop {
 public:
  PortalDesktop(const std::filesystem::path& folder, std::vector<std::string> backend_options,
                bool with_backend = true);

  ChildProcess& backend() { return *backend_; }
  // Every call the backend received so far, in order.
  std::vector<nlohmann::json> calls() const;
  // The calls of one method.
  std::vector<nlohmann::json> calls_of(const std::string& method) const;
  // The interface version the portal itself reports for RemoteDesktop.
  static unsigned portal_version();

 private:
  std::filesystem::path log_;
  std::unique_ptr<ChildProcess> backend_;
  std::unique_ptr<ChildProcess> portal_;
};

// A session bus of its own with nothing on it and nothing to start.
class BareBus {
 public:
  explicit BareBus(const std::filesystem::path& folder);
  const std::string& address() const { return address_; }

 private:
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};

}  // namespace sonorix::platform::portal::testing
