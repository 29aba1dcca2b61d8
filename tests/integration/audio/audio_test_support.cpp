/*
 * Gives the audio tests their temporary folders, polling, WAV files and a PulseAudio server that
 * is separate from the desktop's. The server's constructor writes a startup script into its own
 * folder and spawns the daemon on it; the script stays there, so a restart brings up the same
 * setup at the same socket. Clients reach the server through that socket address, and the command
 * line helpers pass it explicitly. The process id ties the life cycle together: it is positive
 * while a child has to be reaped and -1 once that is done.
 */
#include "audio_test_support.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace sonorix::audio::testing {

int run(const std::string& command) {
  int status = std::system(command.c_str());
  // std::system returns a wait status, not an exit code, so it has to be decoded: a command that
  // exits with 3 gives 3, and one ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "sonorix-audio.XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and the same
  // string holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  auto until = std::chrono::steady_clock::now() + bound;
  // The condition is tested before the clock, so one that already holds succeeds whatever the
  // bound is.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

namespace {

template <class T>
void put(std::ofstream& out, T value) {
  // Copies the value in the machine's own byte order. WAV fields are little-endian, so the files
  // come out right on a little-endian host.
  out.write(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

void write_float_wav(const std::filesystem::path& path, std::uint32_t rate, std::uint16_t channels,
                     const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  auto data_bytes = static_cast<std::uint32_t>(samples.size() * sizeof(float));
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
  // and 8 for the data chunk's header make 36. With 100 samples the data is 400 bytes and this
  // field is 436.
  put<std::uint32_t>(out, 36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put<std::uint32_t>(out, 16);
  put<std::uint16_t>(out, 3);  // IEEE float
  put<std::uint16_t>(out, channels);
  put<std::uint32_t>(out, rate);
  put<std::uint32_t>(out, rate * channels * 4);
  put<std::uint16_t>(out, static_cast<std::uint16_t>(channels * 4));
  put<std::uint16_t>(out, 32);
  out.write("data", 4);
  put<std::uint32_t>(out, data_bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
}

std::vector<float> read_raw_floats(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // Rounds down to whole floats, so a cut-off last sample is dropped: 10 bytes give 2 samples.
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

PrivatePulseServer::PrivatePulseServer(const std::vector<std::string>& script) {
  auto socket = folder_.path() / "native";
  address_ = "unix:" + socket.string();
  {
    // The inner scope closes the file, and so flushes it, before start() has the daemon read it.
    std::ofstream pa(folder_.path() / "server.pa");
    // With .fail the daemon gives up on the first command that fails, so a bad line in a test's
    // script shows up as a server that does not start. Anonymous access spares the clients the
    // authentication cookie.
    pa << ".fail\nload-module module-native-protocol-unix auth-anonymous=1 socket="
       << socket.string() << "\n";
    for (const auto& line : script) pa << line << "\n";
  }
  start();
}

void PrivatePulseServer::restart() {
  // The check matters: kill() with -1 as process id signals every process the user may signal.
  if (pid_ > 0) kill_now();
  start();
}

void PrivatePulseServer::start() {
  std::string script_path = (folder_.path() / "server.pa").string();
  std::string log = "--log-target=file:" + (folder_.path() / "pulse.log").string();
  std::string runtime = "PULSE_RUNTIME_PATH=" + (folder_.path() / "runtime").string();
  std::vector<std::string> args{"pulseaudio",
                                "-n",
                                "-F",
                                script_path,
                                "--daemonize=no",
                                "--exit-idle-time=-1",
                                "--use-pid-file=no",
                                "--disallow-exit",
                                log};
  std::vector<char*> argv;
  // These pointers go into the strings of args, so args must not grow or change from here until
  // the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // Off the session bus (found also through XDG_RUNTIME_DIR): a second server there would
  // find its D-Bus name taken and quit.
  auto inherited = [](const char* entry) {
    for (const char* name :
         {"PULSE_RUNTIME_PATH=", "XDG_RUNTIME_DIR=", "DISPLAY=", "DBUS_SESSION_BUS_ADDRESS="})
      if (std::strncmp(entry, name, std::strlen(name)) == 0) return false;
    return true;
  };
  // The inherited environment without the four filtered names, followed by this server's own
  // runtime folders. DISPLAY and the session bus address are dropped without a replacement.
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e)
    if (inherited(*e)) envp.push_back(*e);
  std::string xdg_runtime = "XDG_RUNTIME_DIR=" + folder_.path().string();
  envp.push_back(runtime.data());
  envp.push_back(xdg_runtime.data());
  envp.push_back(nullptr);
  if (posix_spawnp(&pid_, "pulseaudio", nullptr, nullptr, argv.data(), envp.data()) != 0)
    throw std::runtime_error("cannot start pulseaudio");
  // A successful spawn does not mean that the socket accepts clients yet, so the server counts as
  // started once pactl gets an answer.
  if (!eventually([this] { return pactl("info") == 0; }))
    throw std::runtime_error("private pulseaudio did not start");
}

PrivatePulseServer::~PrivatePulseServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // With WNOHANG, waitpid returns 0 while the child still runs and its id once it has ended, so
  // the poll waits and reaps in one step. After SIGKILL the blocking call does the reaping.
  if (!eventually([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; },
                  std::chrono::seconds(5))) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

int PrivatePulseServer::pactl(const std::string& arguments) const {
  // The arguments reach the shell unquoted, so a caller can add a pipe: with "list samples short |
  // grep -q name" the result is grep's exit status.
  return run("pactl -s '" + address_ + "' " + arguments + " >/dev/null 2>&1");
}

int PrivatePulseServer::play(const std::string& sink, const std::filesystem::path& file) const {
  return run("paplay -s '" + address_ + "' --device=" + sink + " '" + file.string() + "'");
}

void PrivatePulseServer::kill_now() {
  ::kill(pid_, SIGKILL);
  // Reaping makes sure the process is gone before a new one is started, and the -1 that follows
  // tells the destructor that nothing is left to stop.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace sonorix::audio::testing
