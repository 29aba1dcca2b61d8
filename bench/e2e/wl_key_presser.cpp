// Presses keys through a Wayland virtual keyboard on request, for latency measurements in a
// Wayland session: reads lines such as "ctrl+space", sends the presses and releases in order and
// prints the wall-clock time (milliseconds since the epoch) at which the last press was sent to
// the compositor. The keyboard is made once, as a physical one exists before the user types.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/wl_virtual_keyboard.h"
#include "platform/linux/wl_virtual_keyboard_session.h"

namespace {

using sonorix::platform::Key;

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// "ctrl+space" → Control, then the key that types a space.
std::vector<Key> keys_of(const std::string& combo) {
  std::vector<Key> keys;
  std::stringstream parts(combo);
  std::string part;
  while (std::getline(parts, part, '+')) {
    if (part == "ctrl") {
      keys.push_back(Key::control());
    } else if (part == "space") {
      keys.push_back(Key::producing(U' '));
    } else if (part.size() == 1) {
      keys.push_back(Key::producing(static_cast<char32_t>(part[0])));
    }
  }
  return keys;
}

}  // namespace

int main() {
  auto keyboard = sonorix::platform::wl::make_wl_virtual_keyboard();
  if (!keyboard) {
    std::cerr << "wl_key_presser: " << keyboard.error() << '\n';
    return 1;
  }
  // A new keyboard holds its first keys back this long; none is sent sooner from here.
  std::this_thread::sleep_for(sonorix::platform::wl::kNewKeyboardSettle);
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto keys = keys_of(line);
    double pressed = 0;
    for (const Key& key : keys) {
      // press() writes the event at once, then waits for the compositor's round trip.
      pressed = now_ms();
      if (auto sent = (*keyboard)->press(key); !sent)
        std::cerr << "wl_key_presser: " << sent.error() << '\n';
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // a key held as briefly as a tap
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) (void)(*keyboard)->release(*key);
    std::printf("%.3f\n", pressed);
    std::fflush(stdout);
  }
  return 0;
}
