#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonorix::audio::testing {

// Runs a shell command; returns its exit status.
int run(const std::string& command);

// A private folder removed at the end of the test.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Waits until `done` holds, polling; false if it never did within a generous bound (a guard
// against hanging, not a speed check).
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds bound = std::chrono::seconds(20));

// 32-bit float WAV writer and raw reader for test signals.
void write_float_wav(const std::filesystem::path& path, std::uint32_t rate, std::uint16_t channels,
                     const std::vector<float>& samples);
std::vector<float> read_raw_floats(const std::filesystem::path& path);

// A PulseAudio server of the test's own, started from `script` lines after the native protocol
// module, and killed by its process id.
class PrivatePulseServer {
 public:
  explicit PrivatePulseServer(const std::vector<std::string>& script);
  ~PrivatePulseServer();
  PrivatePulseServer(const PrivatePulseServer&) = delete;
  PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

  const std::string& address() const { return address_; }  // "unix:/…/native"
  int pactl(const std::string& arguments) const;
  int play(const std::string& sink, const std::filesystem::path& file) const;
  void kill_now();  // SIGKILL, as a crash would
  void restart();   // a new server at the same address (killing the running one first)

 private:
  void start();

  TempFolder folder_;
  std::string address_;
  pid_t pid_ = -1;
};

}  // namespace sonorix::audio::testing
