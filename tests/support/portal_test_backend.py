#!/usr/bin/python3
"""A GlobalShortcuts backend of the desktop portal for tests, driven by lines on stdin.

Serves org.freedesktop.impl.portal.GlobalShortcuts on the session bus, writes a `.portal` file
naming it into FOLDER and prints "ready". The real portal then uses it when started with that
folder and desktop name:

  portal_test_backend.py FOLDER
  XDG_CURRENT_DESKTOP=sonorix-test XDG_DESKTOP_PORTAL_DIR=FOLDER /usr/libexec/xdg-desktop-portal -r

The portal (1.16 here) picks the backend by the .portal file's UseIn and XDG_CURRENT_DESKTOP and
passes every call of its clients on to it. The backend records them, exports the session object
whose Close the portal calls (org.freedesktop.impl.portal.Session; the portal needs no Request
object while calls are answered at once), grants bindings with the preferred triggers and emits
key presses when told. Each command prints one answer line:

  wait <call>            -> JSON object of the next call of that name not yet reported, once it
                            came: "CreateSession", "BindShortcuts", "ListShortcuts" or "Close" (a
                            session closed); {"call", "session", ...the call's own arguments}
  count <call>           -> how many calls of that name came so far
  bind-response <code>   -> "ok"; later BindShortcuts answer with this code (0 granted, 1 dismissed
                            by the user, 2 failed)
  bind-mode <mode>       -> "ok"; how later sessions get their shortcuts: "granted" (the default:
                            those given to BindShortcuts), "from-session" (as xdg-desktop-portal-kde
                            5.27: those named in CreateSession's "shortcuts" option, and
                            BindShortcuts answers with none), "nothing" (BindShortcuts answers with
                            none, and none are bound)
  press <id>             -> "ok" after Activated of that shortcut in the latest session
  release <id>           -> "ok" after Deactivated of it
  quit                   -> exits
Errors print "error <text>".
"""
import json
import os
import sys
import time

from portal_backend_base import (PORTAL_PATH, Backend, GLib, interface, request_method, signal,
                                 uint_property)

BUS_NAME = "org.freedesktop.impl.portal.desktop.sonorix_test"
DESKTOP = "sonorix-test"
SHORTCUTS = "org.freedesktop.impl.portal.GlobalShortcuts"

XML = interface(
    SHORTCUTS,
    request_method("CreateSession", "o", "o", "s", "a{sv}"),
    request_method("BindShortcuts", "o", "o", "a(sa{sv})", "s", "a{sv}"),
    request_method("ListShortcuts", "o", "o"),
    signal("Activated", "o", "s", "t", "a{sv}"),
    signal("Deactivated", "o", "s", "t", "a{sv}"),
    signal("ShortcutsChanged", "o", "a(sa{sv})"),
    uint_property("version"))


class ShortcutsBackend(Backend):
    def __init__(self):
        super().__init__(SHORTCUTS, XML)
        self.calls = []  # every call, in order of arrival
        self.seen = set()  # indexes of the calls `wait` reported already
        self.bound = {}  # session path -> bound shortcuts
        self.latest_session = None
        self.bind_response = 0
        self.bind_mode = "granted"

    def on_call(self, _bus, _sender, _path, _interface, method, params, invocation):
        args = params.unpack()
        if method == "CreateSession":
            _handle, session, app_id, options = args
            self.record(method, session, app_id=app_id, options=options)
            self.add_session(session)
            self.bound[session] = []
            if self.bind_mode == "from-session":
                self.bound[session] = self.granted(options.get("shortcuts", []))
            self.latest_session = session
            invocation.return_value(GLib.Variant("(ua{sv})", (0, {})))
        elif method == "BindShortcuts":
            _handle, session, shortcuts, parent_window, _options = args
            self.record(method, session, shortcuts=shortcuts, parent_window=parent_window)
            results = {}
            if self.bind_response == 0:
                bound = self.granted(shortcuts) if self.bind_mode == "granted" else []
                if session in self.sessions and self.bind_mode == "granted":
                    self.bound[session] = bound
                results = {"shortcuts": GLib.Variant("a(sa{sv})", bound)}
            invocation.return_value(GLib.Variant("(ua{sv})", (self.bind_response, results)))
        elif method == "ListShortcuts":
            _handle, session = args
            self.record(method, session)
            bound = self.bound.get(session, [])
            invocation.return_value(
                GLib.Variant("(ua{sv})", (0, {"shortcuts": GLib.Variant("a(sa{sv})", bound)})))
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    @staticmethod
    def granted(shortcuts):
        return [(name, {"description": GLib.Variant("s", props.get("description", "")),
                        "trigger_description":
                            GLib.Variant("s", props.get("preferred_trigger", ""))})
                for name, props in shortcuts]

    def session_closed(self, path):
        self.record("Close", path)
        self.bound.pop(path, None)

    def record(self, call, session, **arguments):
        self.calls.append(dict(call=call, session=session, **arguments))

    def emit(self, signal, shortcut):
        if self.latest_session is None:
            return "error no session"
        self.bus.emit_signal(None, PORTAL_PATH, SHORTCUTS, signal,
                             GLib.Variant("(osta{sv})", (self.latest_session, shortcut,
                                                         int(time.monotonic() * 1000), {})))
        self.bus.flush_sync(None)
        return "ok"

    def next_call(self, name):
        for index, call in enumerate(self.calls):
            if index not in self.seen and call["call"] == name:
                self.seen.add(index)
                return call
        return None

    def command(self, line):
        words = line.split()
        name = words[0]
        if name == "wait" and len(words) == 2:
            found = []

            def arrived():
                if not found:
                    call = self.next_call(words[1])
                    if call:
                        found.append(call)
                return bool(found)

            self.run_until(arrived)
            return json.dumps(found[0]) if found else "error no " + words[1]
        if name == "count" and len(words) == 2:
            return str(sum(1 for call in self.calls if call["call"] == words[1]))
        if name == "bind-response" and len(words) == 2:
            self.bind_response = int(words[1])
            return "ok"
        if name == "bind-mode" and len(words) == 2 and words[1] in ("granted", "from-session",
                                                                      "nothing"):
            self.bind_mode = words[1]
            return "ok"
        if name in ("press", "release") and len(words) == 2:
            return self.emit("Activated" if name == "press" else "Deactivated", words[1])
        return "error unknown command " + line


def write_portal_file(folder):
    with open(os.path.join(folder, DESKTOP + ".portal"), "w", encoding="utf-8") as portal:
        portal.write(f"[portal]\nDBusName={BUS_NAME}\nInterfaces={SHORTCUTS}\nUseIn={DESKTOP}\n")


def main():
    backend = ShortcutsBackend()
    backend.own(BUS_NAME)
    write_portal_file(sys.argv[1])
    backend.serve()


if __name__ == "__main__":
    main()
