// Presses keys through XTest on request, for latency measurements: reads lines such as
// "ctrl+space" or "Escape" from standard input, sends the press and release, and prints the
// wall-clock time (milliseconds since the epoch) at which the presses were sent to the X server
// (written to its socket).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

double now_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

std::vector<KeyCode> keycodes(Display* display, const std::string& combo) {
  std::vector<KeyCode> codes;
  std::stringstream parts(combo);
  std::string part;
  while (std::getline(parts, part, '+')) {
    KeySym sym = part == "ctrl" ? XK_Control_L : XStringToKeysym(part.c_str());
    if (sym == NoSymbol) continue;
    codes.push_back(XKeysymToKeycode(display, sym));
  }
  return codes;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "key_presser: no display\n";
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    const auto codes = keycodes(display, line);
    for (KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
    XFlush(display);
    const double pressed = now_ms();
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // a key held as briefly as a tap
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
      XTestFakeKeyEvent(display, *it, False, CurrentTime);
    XSync(display, False);
    std::printf("%.3f\n", pressed);
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
