#!/usr/bin/python3
"""The hands and eyes of the GNOME test session: one long-lived helper that holds GNOME's own
remote-desktop session (org.gnome.Mutter.RemoteDesktop) as the session's keyboard and owns the
bus name under which GNOME Shell takes screenshots, and the small commands that ask it for one
thing each.

    gnome_desktop.py serve SOCKET          the helper (scripts/sessions/gnome.sh starts it)
    gnome_desktop.py keys ARGS...          keys, with wtype's arguments (below)
    gnome_desktop.py screenshot FILE.png   the whole screen
    gnome_desktop.py consent share|cancel  answers the portal's "Remote desktop" dialog, which
                                           must have the focus

The commands find the helper through SONORIX_GNOME_HELPER (its socket) and return once it has
done what they asked; they exit with status 1 and the reason on stderr when it could not.

Keys as wtype takes them: -M MOD / -m MOD a modifier down / up (shift, capslock, ctrl, alt,
altgr, super, logo, win), -k KEY a key pressed and released, -P KEY / -p KEY a key down / up,
-s MS a pause, -d MS the pause after each character of the texts that follow, and any other
argument a text to type. Keys are xkb keysym names (space, Escape, Return, Tab, a, F1, ...).
GNOME's headless seat has the US keymap: a key or character that it lacks is refused before any
key is sent. Each event is an evdev key code, as a physical keyboard sends it, so GNOME repeats
held keys and runs custom shortcuts as it would for a hand; keys still down when the arguments
end are released.

The seat has a keyboard only while a remote-desktop session exists, and loses it when the
session stops: the helper keeps one session for the whole test session and sends a Shift tap
before it takes requests, since the keyboard appears with the first key.
"""
import ctypes
import json
import os
import socket
import socketserver
import sys
import threading
import time

XKB_KEYSYM_CASE_INSENSITIVE = 1
MODIFIERS = {
    "shift": "Shift_L",
    "capslock": "Caps_Lock",
    "ctrl": "Control_L",
    "alt": "Alt_L",
    "altgr": "ISO_Level3_Shift",
    "super": "Super_L",
    "logo": "Super_L",
    "win": "Super_L",
}

# The keys that answer xdg-desktop-portal-gnome's "Remote desktop" dialog as a user would: its
# switch "Allow remote interaction" has the focus, then come [Cancel] and, once the switch is
# on, [Share]. [Share] turns sensitive only when the switch has finished sliding over (100-200 ms
# after the key here): Tab pressed sooner passes it by, and Return then turns the switch off.
TAB = ["-s", "30", "-k", "Tab"]
CONSENT = {
    "share": ["-k", "space", "-s", "400", "-k", "Tab", *TAB, *TAB, "-s", "30", "-k", "Return"],
    "cancel": ["-k", "Tab", *TAB, "-s", "30", "-k", "Return"],
}


class Keymap:
    """GNOME's default keymap (evdev rules, pc105, us), read with libxkbcommon: the key and the
    shift level that type each keysym."""

    class RuleNames(ctypes.Structure):
        _fields_ = [
            (name, ctypes.c_char_p) for name in ("rules", "model", "layout", "variant", "options")
        ]

    def __init__(self):
        xkb = ctypes.CDLL("libxkbcommon.so.0")
        pointer, u32 = ctypes.c_void_p, ctypes.c_uint32
        xkb.xkb_context_new.restype = pointer
        xkb.xkb_keymap_new_from_names.restype = pointer
        xkb.xkb_keymap_new_from_names.argtypes = [pointer, pointer, ctypes.c_int]
        for name in ("xkb_keymap_min_keycode", "xkb_keymap_max_keycode"):
            getattr(xkb, name).argtypes = [pointer]
            getattr(xkb, name).restype = u32
        xkb.xkb_keymap_num_levels_for_key.argtypes = [pointer, u32, u32]
        xkb.xkb_keymap_key_get_syms_by_level.argtypes = [
            *(pointer, u32, u32, u32),
            ctypes.POINTER(ctypes.POINTER(u32)),
        ]
        xkb.xkb_keysym_from_name.argtypes = [ctypes.c_char_p, ctypes.c_int]
        xkb.xkb_keysym_from_name.restype = u32
        xkb.xkb_utf32_to_keysym.argtypes = [u32]
        xkb.xkb_utf32_to_keysym.restype = u32
        self.xkb = xkb
        names = Keymap.RuleNames(b"evdev", b"pc105", b"us", b"", b"")
        keymap = xkb.xkb_keymap_new_from_names(xkb.xkb_context_new(0), ctypes.byref(names), 0)
        if not keymap:
            raise RuntimeError("libxkbcommon made no US keymap")
        self.keys = {}  # keysym -> (evdev code, shift level)
        first, last = xkb.xkb_keymap_min_keycode(keymap), xkb.xkb_keymap_max_keycode(keymap)
        for keycode in range(first, last + 1):
            for level in range(min(2, xkb.xkb_keymap_num_levels_for_key(keymap, keycode, 0))):
                syms = ctypes.POINTER(u32)()
                count = xkb.xkb_keymap_key_get_syms_by_level(
                    keymap, keycode, 0, level, ctypes.byref(syms)
                )
                for i in range(count):
                    self.keys.setdefault(syms[i], (keycode - 8, level))

    def named(self, name):
        keysym = self.xkb.xkb_keysym_from_name(name.encode(), 0)
        if not keysym:
            keysym = self.xkb.xkb_keysym_from_name(name.encode(), XKB_KEYSYM_CASE_INSENSITIVE)
        if not keysym:
            raise ValueError(f'"{name}" is no key name')
        if keysym not in self.keys:
            raise ValueError(f'"{name}" is not on the keymap')
        return self.keys[keysym]

    def character(self, char):
        keysym = {"\n": 0xFF0D, "\t": 0xFF09}.get(char) or self.xkb.xkb_utf32_to_keysym(ord(char))
        if keysym not in self.keys:
            raise ValueError(f"{char!r} is not on the keymap")
        return self.keys[keysym]


def key_steps(keymap, args):
    """The key events and pauses that wtype's arguments describe: ("down" | "up", evdev code)
    or ("pause", seconds). Raises ValueError on a bad argument."""
    shift = keymap.named("Shift_L")[0]
    steps = []
    pause = 0.0
    i = 0
    while i < len(args):
        option = args[i]
        if option not in ("-M", "-m", "-k", "-P", "-p", "-s", "-d"):
            i += 1
            for char in option:
                code, level = keymap.character(char)
                steps += [("down", shift)] if level else []
                steps += [("down", code), ("up", code)]
                steps += [("up", shift)] if level else []
                steps += [("pause", pause)] if pause else []
            continue
        if i + 1 >= len(args):
            raise ValueError(f"{option} needs a value")
        value = args[i + 1]
        i += 2
        if option in ("-M", "-m"):
            if value not in MODIFIERS:
                raise ValueError(f'"{value}" is no modifier ({", ".join(MODIFIERS)})')
            code = keymap.named(MODIFIERS[value])[0]
            steps.append(("down" if option == "-M" else "up", code))
        elif option in ("-s", "-d"):
            if not value.isdigit():
                raise ValueError(f"{option} needs milliseconds")
            if option == "-s":
                steps.append(("pause", int(value) / 1000))
            else:
                pause = int(value) / 1000
        else:
            code = keymap.named(value)[0]
            steps += [("down", code)] if option in ("-k", "-P") else []
            steps += [("up", code)] if option in ("-k", "-p") else []
    return steps


class Desktop:
    """The helper's remote-desktop session and the calls it makes for the commands."""

    def __init__(self):
        import gi

        gi.require_version("Gio", "2.0")
        from gi.repository import Gio, GLib

        self.Gio, self.GLib = Gio, GLib
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.keymap = Keymap()
        self.lock = threading.Lock()
        mutter = ("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
        self.session = self.call(*mutter, "org.gnome.Mutter.RemoteDesktop", "CreateSession")[0]
        self.session_call("Start")
        # GNOME Shell takes screenshots only for a few callers, known by their bus names.
        owned = self.call(
            *("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus"),
            "RequestName",
            GLib.Variant("(su)", ("org.gnome.Screenshot", 4)),  # 4: do not queue
        )[0]
        if owned != 1:
            raise RuntimeError("the bus name org.gnome.Screenshot is taken")
        self.keys(["-k", "Shift_L"])

    def call(self, name, path, interface, method, parameters=None):
        flags = self.Gio.DBusCallFlags.NONE
        reply = self.bus.call_sync(name, path, interface, method, parameters, None, flags, 10000)
        return reply.unpack()

    def session_call(self, method, parameters=None):
        name, interface = "org.gnome.Mutter.RemoteDesktop", "org.gnome.Mutter.RemoteDesktop.Session"
        return self.call(name, self.session, interface, method, parameters)

    def key(self, code, pressed):
        with self.lock:
            self.session_call("NotifyKeyboardKeycode", self.GLib.Variant("(ub)", (code, pressed)))

    def keys(self, args):
        held = []
        try:
            for kind, value in key_steps(self.keymap, args):
                if kind == "pause":
                    time.sleep(value)
                    continue
                self.key(value, kind == "down")
                if kind == "down":
                    held.append(value)
                elif value in held:
                    held.remove(value)
        finally:
            for code in reversed(held):
                self.key(code, False)

    def screenshot(self, path):
        done, _ = self.call(
            *("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot"),
            "org.gnome.Shell.Screenshot",
            "Screenshot",
            self.GLib.Variant("(bbs)", (False, False, path)),
        )
        if not done:
            raise RuntimeError(f"GNOME Shell wrote no screenshot to {path}")


def serve(path):
    desktop = Desktop()

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            try:
                request = json.loads(self.rfile.readline())
                command = request["command"]
                if command == "keys":
                    desktop.keys(request["args"])
                elif command == "consent":
                    desktop.keys(CONSENT[request["answer"]])
                elif command == "screenshot":
                    desktop.screenshot(request["file"])
                else:
                    raise ValueError(f'no command "{command}"')
                answer = "ok"
            except Exception as error:  # every failure goes back to the caller
                answer = f"error: {error}"
            self.wfile.write((answer.replace("\n", " ") + "\n").encode())

    class Server(socketserver.ThreadingMixIn, socketserver.UnixStreamServer):
        daemon_threads = True

    if os.path.exists(path):
        os.unlink(path)
    with Server(path, Handler) as server:
        server.serve_forever()


def ask(request):
    path = os.environ.get("SONORIX_GNOME_HELPER")
    if not path:
        sys.exit("gnome_desktop.py: SONORIX_GNOME_HELPER is not set: run inside a GNOME session")
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as connection:
        connection.connect(path)
        connection.sendall((json.dumps(request) + "\n").encode())
        answer = connection.makefile().readline().strip()
    if answer != "ok":
        sys.exit(f"gnome_desktop.py: {answer or 'the helper gave no answer'}")


def main(argv):
    if len(argv) == 2 and argv[0] == "serve":
        serve(argv[1])
    elif argv and argv[0] == "keys":
        ask({"command": "keys", "args": argv[1:]})
    elif len(argv) == 2 and argv[0] == "consent" and argv[1] in CONSENT:
        ask({"command": "consent", "answer": argv[1]})
    elif len(argv) == 2 and argv[0] == "screenshot":
        ask({"command": "screenshot", "file": os.path.abspath(argv[1])})
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
