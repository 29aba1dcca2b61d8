// Stands in for another program that holds a key combination system-wide (as fcitx5 or IBus do
// with Control+Space): grabs it on the root window, prints "held", and keeps it until its
// standard input closes. Usage: key_grabber <keysym name> [ctrl] [alt] [shift] [super]
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

int grab_error = 0;

int remember_error(Display*, XErrorEvent* event) {
  grab_error = event->error_code;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <keysym> [ctrl] [alt] [shift] [super]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  unsigned mask = 0;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "ctrl") == 0) mask |= ControlMask;
    if (std::strcmp(argv[i], "alt") == 0) mask |= Mod1Mask;
    if (std::strcmp(argv[i], "shift") == 0) mask |= ShiftMask;
    if (std::strcmp(argv[i], "super") == 0) mask |= Mod4Mask;
  }
  const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
  if (code == 0) {
    std::fprintf(stderr, "no such key: %s\n", argv[1]);
    return 1;
  }
  const unsigned numlock = XkbKeysymToModifiers(display, XK_Num_Lock);
  XSetErrorHandler(remember_error);
  const Window root = DefaultRootWindow(display);
  for (unsigned locks : {0u, static_cast<unsigned>(LockMask), numlock, LockMask | numlock})
    XGrabKey(display, code, mask | locks, root, False, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  if (grab_error != 0) {
    std::fprintf(stderr, "the combination is held already (X error %d)\n", grab_error);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof(buffer)) > 0) {
  }
  XCloseDisplay(display);
  return 0;
}
