/*
 * Starts and stops the helper processes of the portal tests and carries lines to and from them.
 * PortalDesktop and BareBus are both built on ChildProcess, whose pipes also serve to learn when a
 * helper is up: the backend prints "ready", the bus daemon prints its address. The portal prints
 * nothing that is read, so its start is recognised by who owns its bus name. Calls that reach the
 * backend come back through a log file with one JSON object per line.
 */
#include "portal_test_desktop.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/linux/sni_gobject_ptr.h"

extern char** environ;

namespace sonorix::platform::portal::testing {
namespace {

using namespace std::chrono_literals;
using linux_tray::GObjectPtr;
using linux_tray::GVariantPtr;

// The limit for one read_line or one eventually, not for a whole test: starting a desktop with a
// backend can use it twice.
constexpr auto kPatience = 20s;
constexpr const char* kBackendName = "org.freedesktop.impl.portal.desktop.sonorixtest";
// Stands both in the backend's UseIn entry and in the portal's XDG_CURRENT_DESKTOP; the portal
// picks the backend because the two match.
constexpr const char* kDesktopName = "sonorixtest";

void write_file(const std::filesystem::path& file, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is in the file before any
  // process that reads it is started.
  std::ofstream(file) << text;
}

// A call on the session bus; its reply or null.
GVariantPtr call(const char* name, const char* path, const char* interface, const char* method,
                 GVariant* parameters, const char* reply_type) {
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
  if (!bus) return nullptr;
  // GIO treats a reply of another type than reply_type as an error, so a non-null reply can be
  // unpacked without a further check.
  return GVariantPtr(g_dbus_connection_call_sync(bus.get(), name, path, interface, method,
                                                 parameters, G_VARIANT_TYPE(reply_type),
                                                 G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
}

// The process that owns `name` on the session bus, or 0.
pid_t owner_pid(const char* name) {
  auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)");
  guint32 pid = 0;
  // The bus answers with an error when nobody owns the name; pid then stays 0, which no child has.
  if (reply) g_variant_get(reply.get(), "(u)", &pid);
  return static_cast<pid_t>(pid);
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> environment) {
  std::array<int, 2> in{}, out{};
  // With O_CLOEXEC, children started later do not inherit these pipe ends, which would hide the
  // end of a sibling's output. The copies made by dup2 as 0 and 1 lose the flag and stay open in
  // the child.
  if (pipe2(in.data(), O_CLOEXEC) != 0 || pipe2(out.data(), O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  std::vector<char*> env;
  // The given entries go before the inherited ones: where a name occurs twice, as
  // DBUS_SESSION_BUS_ADDRESS may, getenv in glibc finds the first.
  for (auto& entry : environment) env.push_back(entry.data());
  for (char** entry = environ; *entry != nullptr; ++entry) env.push_back(*entry);
  env.push_back(nullptr);
  // posix_spawn does not search PATH, so argv[0] has to be a path.
  const int spawned = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data());
  // The child's pipe ends are closed here as well: as long as this process held out[1], reading
  // would never see the end of the output.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  in_ = in[1];
  out_ = out[0];
  if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
}

// Closing the pipes gives a child that reads stdin its end of input, and SIGTERM stops one that
// does not. The wait has no time limit, so a child has to end on SIGTERM.
ChildProcess::~ChildProcess() {
  ::close(in_);
  ::close(out_);
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

std::string ChildProcess::read_line() {
  // One deadline covers the whole line, however many chunks it arrives in.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    if (const auto newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      // One read may bring several lines: of "ready\nclosed\n" the first call returns "ready" and
      // the next finds "closed" without reading.
      buffered_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{out_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
      return "(no answer)";
    char chunk[4096];
    const ssize_t got = ::read(out_, chunk, sizeof chunk);
    // 0 means the child closed its output; an unfinished last line is not returned.
    if (got <= 0) return "(no answer)";
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

// Question and answer are paired by order alone, so a line left unread would be taken for the next
// answer.
std::string ChildProcess::ask(const std::string& line) {
  const std::string text = line + "\n";
  if (::write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    return "(no answer)";
  return read_line();
}

bool eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // The condition is tested at least once and again after each pause, so it must bear being called
  // repeatedly.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

PortalDesktop::PortalDesktop(const std::filesystem::path& folder,
                             std::vector<std::string> backend_options, bool with_backend)
    : log_(folder / "backend-calls.jsonl") {
  const auto portals = folder / "portals";
  // Without a backend this folder stays empty, and as XDG_DESKTOP_PORTAL_DIR it keeps the portal
  // from finding the backends installed on the machine.
  std::filesystem::create_directories(portals);
  if (with_backend) {
    write_file(portals / "sonorixtest.portal",
               std::string("[portal]\nDBusName=") + kBackendName +
                   "\nInterfaces=org.freedesktop.impl.portal.RemoteDesktop;\nUseIn=" +
                   kDesktopName + "\n");
    std::vector<std::string> argv{
        "/usr/bin/python3", REMOTE_DESKTOP_TEST_BACKEND, "--bus-name", kBackendName, "--log",
        log_.string()};
    argv.insert(argv.end(), backend_options.begin(), backend_options.end());
    backend_ = std::make_unique<ChildProcess>(std::move(argv));
    // Waits here so that the backend is up before the portal looks for it; this also takes "ready"
    // out of the way of later answers.
    if (backend_->read_line() != "ready")
      throw std::runtime_error("the test backend did not start");
  }
  portal_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/libexec/xdg-desktop-portal", "--replace"},
      std::vector<std::string>{std::string("XDG_CURRENT_DESKTOP=") + kDesktopName,
                               "XDG_DESKTOP_PORTAL_DIR=" + portals.string()});
  const pid_t pid = portal_->pid();
  // With --replace an earlier portal may still own the name for a moment, so the owner's process
  // id is compared, not just whether the name is owned.
  if (!eventually([&] { return owner_pid("org.freedesktop.portal.Desktop") == pid; }))
    throw std::runtime_error("xdg-desktop-portal did not start");
}

std::vector<nlohmann::json> PortalDesktop::calls() const {
  std::vector<nlohmann::json> calls;
  // A log that does not exist yet reads as no calls.
  std::ifstream log(log_);
  for (std::string line; std::getline(log, line);) calls.push_back(nlohmann::json::parse(line));
  return calls;
}

std::vector<nlohmann::json> PortalDesktop::calls_of(const std::string& method) const {
  std::vector<nlohmann::json> matching;
  for (auto& call : calls())
    if (call["method"] == method) matching.push_back(call);
  return matching;
}

unsigned PortalDesktop::portal_version() {
  auto reply =
      call("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
           "org.freedesktop.DBus.Properties", "Get",
           g_variant_new("(ss)", "org.freedesktop.portal.RemoteDesktop", "version"), "(v)");
  if (!reply) return 0;
  guint32 version = 0;
  GVariant* raw_value = nullptr;
  // Unpacking "v" hands over a new reference, which GVariantPtr releases.
  g_variant_get(reply.get(), "(v)", &raw_value);
  GVariantPtr value(raw_value);
  if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_UINT32))
    version = g_variant_get_uint32(value.get());
  return version;
}

BareBus::BareBus(const std::filesystem::path& folder) {
  const auto config = folder / "bare-bus.conf";
  // No service directory is configured, so this bus cannot start a portal on demand. The daemon
  // chooses the socket name inside the folder, which is why the address has to be read from its
  // output.
  write_file(config,
             "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
             "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
             "<busconfig><type>session</type><listen>unix:dir=" +
                 folder.string() +
                 "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                 "<allow own=\"*\"/></policy></busconfig>\n");
  // With --nofork the daemon remains the spawned process, so destroying ChildProcess stops it.
  daemon_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--nofork", "--nopidfile",
                               "--print-address=1", "--config-file=" + config.string()});
  address_ = daemon_->read_line();
}

}  // namespace sonorix::platform::portal::testing
