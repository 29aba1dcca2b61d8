// Sends keys into KWin as a keyboard would, through KWin's fake-input protocol, for the tests of
// the Plasma session. The arguments are wtype's:
//
//   kwin_fake_keyboard [-M MOD] [-m MOD] [-k KEY] [-P KEY] [-p KEY] [-s MS] [-t] ...
//
// -M/-m press/release a modifier (ctrl, alt, shift, super, altgr), -k presses and releases a key,
// -P/-p press/release a key, -s pauses for MS milliseconds. Keys are xkb keysym names (space,
// Escape, Return, a, F1, comma...), found on the US keymap that KWin uses by default; a keysym
// that needs Shift there is sent with Shift. Each event has reached KWin before the next one is
// sent, so a key pressed with -P and followed by -s stays down for the whole pause (KWin repeats
// it meanwhile). Keys still down at the end are released, as when a keyboard is unplugged.
//
// -t, which wtype lacks, is for latency measurements: the key event of the next key option (the
// press of -k) is stamped with the wall-clock time at which it was written to KWin's socket, and
// the time is printed as a line of milliseconds since the epoch once KWin has handled the event:
// `-M ctrl -t -P space -s 15 -p space -m ctrl` prints when the press of space was sent.
//
// KWin offers the protocol only to programs it trusts: a .desktop file in
// $XDG_DATA_HOME/applications whose Exec is this program's absolute path and which has
// X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input.
#define _POSIX_C_SOURCE 200809L  // nanosleep, clock_gettime

#include <errno.h>
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "fake-input-client-protocol.h"

enum { kReleased = 0, kPressed = 1, kMaxDown = 64 };

struct injector {
  struct wl_display* display;
  struct org_kde_kwin_fake_input* fake_input;
  struct xkb_keymap* keymap;
  unsigned down[kMaxDown];
  int down_count;
  int stamp_next;  // -t came: stamp the next key event of an option
};

static void on_global(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
  struct injector* injector = data;
  if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
    injector->fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static void pause_ms(long ms) {
  struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) == -1 && errno == EINTR) {
  }
}

static double wall_clock_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return (double)now.tv_sec * 1000.0 + (double)now.tv_nsec / 1e6;
}

// Sends one key event and waits until KWin has handled it. With `stamp`, prints the time at
// which the event was written to KWin's socket.
static int send_key(struct injector* injector, unsigned code, unsigned state, int stamp) {
  org_kde_kwin_fake_input_keyboard_key(injector->fake_input, code, state);
  double sent = 0;
  if (stamp) {
    if (wl_display_flush(injector->display) < 0) {
      fprintf(stderr, "kwin_fake_keyboard: the connection to KWin broke\n");
      return -1;
    }
    sent = wall_clock_ms();
  }
  if (wl_display_roundtrip(injector->display) < 0) {
    fprintf(stderr, "kwin_fake_keyboard: the connection to KWin broke\n");
    return -1;
  }
  if (stamp) {
    printf("%.3f\n", sent);
    fflush(stdout);
  }
  if (state == kPressed) {
    if (injector->down_count < kMaxDown) injector->down[injector->down_count++] = code;
  } else {
    for (int i = 0; i < injector->down_count; i++) {
      if (injector->down[i] != code) continue;
      injector->down[i] = injector->down[--injector->down_count];
      break;
    }
  }
  return 0;
}

static int modifier_code(const char* name, unsigned* code) {
  static const struct {
    const char* name;
    unsigned code;
  } modifiers[] = {{"ctrl", KEY_LEFTCTRL},   {"control", KEY_LEFTCTRL}, {"alt", KEY_LEFTALT},
                   {"shift", KEY_LEFTSHIFT}, {"super", KEY_LEFTMETA},   {"logo", KEY_LEFTMETA},
                   {"win", KEY_LEFTMETA},    {"altgr", KEY_RIGHTALT}};
  for (size_t i = 0; i < sizeof modifiers / sizeof modifiers[0]; i++) {
    if (strcmp(name, modifiers[i].name) != 0) continue;
    *code = modifiers[i].code;
    return 0;
  }
  fprintf(stderr, "kwin_fake_keyboard: unknown modifier \"%s\"\n", name);
  return -1;
}

// The evdev code of the key that yields KEYSYM on the first layout, and whether it needs Shift.
static int key_code(struct injector* injector, const char* name, unsigned* code, int* shifted) {
  xkb_keysym_t keysym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
  if (keysym == XKB_KEY_NoSymbol) keysym = xkb_keysym_from_name(name, XKB_KEYSYM_CASE_INSENSITIVE);
  if (keysym == XKB_KEY_NoSymbol) {
    fprintf(stderr, "kwin_fake_keyboard: \"%s\" is no keysym name\n", name);
    return -1;
  }
  for (xkb_level_index_t level = 0; level < 2; level++) {
    for (xkb_keycode_t keycode = xkb_keymap_min_keycode(injector->keymap);
         keycode <= xkb_keymap_max_keycode(injector->keymap); keycode++) {
      const xkb_keysym_t* syms;
      int count = xkb_keymap_key_get_syms_by_level(injector->keymap, keycode, 0, level, &syms);
      for (int i = 0; i < count; i++) {
        if (syms[i] != keysym) continue;
        *code = keycode - 8;  // xkb keycodes are evdev codes plus 8
        *shifted = level == 1;
        return 0;
      }
    }
  }
  fprintf(stderr, "kwin_fake_keyboard: no key yields \"%s\" on the US keymap\n", name);
  return -1;
}

// Presses and/or releases the key that yields NAME; `stamp` stamps its first event (not Shift's).
static int press_key(struct injector* injector, const char* name, int press, int release,
                     int stamp) {
  unsigned code;
  int shifted;
  if (key_code(injector, name, &code, &shifted) < 0) return -1;
  if (shifted && press && send_key(injector, KEY_LEFTSHIFT, kPressed, 0) < 0) return -1;
  if (press && send_key(injector, code, kPressed, stamp) < 0) return -1;
  if (release && send_key(injector, code, kReleased, stamp && !press) < 0) return -1;
  if (shifted && release && send_key(injector, KEY_LEFTSHIFT, kReleased, 0) < 0) return -1;
  return 0;
}

static int run(struct injector* injector, int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    const char* option = argv[i];
    if (strcmp(option, "-t") == 0) {
      injector->stamp_next = 1;
      continue;
    }
    if (strlen(option) != 2 || option[0] != '-' || !strchr("MmkPps", option[1]) || i + 1 >= argc) {
      fprintf(stderr,
              "kwin_fake_keyboard: expected -t, or -M, -m, -k, -P, -p, -s and a value, at \"%s\"\n",
              option);
      return -1;
    }
    const char* value = argv[++i];
    const int stamp = injector->stamp_next && option[1] != 's';
    if (stamp) injector->stamp_next = 0;
    unsigned code;
    switch (option[1]) {
      case 'M':
      case 'm':
        if (modifier_code(value, &code) < 0) return -1;
        if (send_key(injector, code, option[1] == 'M' ? kPressed : kReleased, stamp) < 0) return -1;
        break;
      case 'k':
        if (press_key(injector, value, 1, 1, stamp) < 0) return -1;
        break;
      case 'P':
      case 'p':
        if (press_key(injector, value, option[1] == 'P', option[1] == 'p', stamp) < 0) return -1;
        break;
      case 's':
        pause_ms(strtol(value, NULL, 10));
        break;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  struct injector injector = {0};
  struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
  injector.keymap =
      context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
  if (!injector.keymap) {
    fprintf(stderr, "kwin_fake_keyboard: cannot compile the US keymap\n");
    return 1;
  }
  injector.display = wl_display_connect(NULL);
  if (!injector.display) {
    fprintf(stderr, "kwin_fake_keyboard: cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(injector.display);
  wl_registry_add_listener(registry, &registry_listener, &injector);
  wl_display_roundtrip(injector.display);
  if (!injector.fake_input) {
    fprintf(stderr,
            "kwin_fake_keyboard: KWin offers no org_kde_kwin_fake_input version 4 to this "
            "program (no trusted .desktop file for %s?)\n",
            argv[0]);
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(injector.fake_input, "Sonorix tests",
                                       "sends the keys of end-to-end tests");
  int status = run(&injector, argc, argv) < 0 ? 1 : 0;
  while (injector.down_count > 0 &&
         send_key(&injector, injector.down[injector.down_count - 1], kReleased, 0) == 0) {
  }
  org_kde_kwin_fake_input_destroy(injector.fake_input);
  wl_registry_destroy(registry);
  wl_display_disconnect(injector.display);
  xkb_keymap_unref(injector.keymap);
  xkb_context_unref(context);
  return status;
}
