#!/usr/bin/python3
"""A RemoteDesktop portal backend for tests, behind the real xdg-desktop-portal.

Serves org.freedesktop.impl.portal.RemoteDesktop under the bus name given with --bus-name and
appends every call it receives to the --log file as one JSON object a line:
{"method": ..., "args": [...]}, variants unpacked. It grants keyboard and pointer on Start, with
restore data ("grant-N" for the Nth grant) for the portal to keep, unless --refuse is given
(then the user "cancels": response 1). What a later run brings back shows in the log.

Prints "ready" once the name is owned, then answers lines on stdin:
  close   -> "closed" once every open session was closed from this side (as when the user
             revokes the grant) and the portal has dropped it
  quit    -> exits
"""
import argparse
import json
import time

from portal_backend_base import Backend, Gio, GLib, interface, method, request_method, uint_property

REMOTE_DESKTOP = "org.freedesktop.impl.portal.RemoteDesktop"
XML = interface(
    REMOTE_DESKTOP,
    request_method("CreateSession", "o", "o", "s", "a{sv}"),
    request_method("SelectDevices", "o", "o", "s", "a{sv}"),
    request_method("Start", "o", "o", "s", "s", "a{sv}"),
    method("NotifyPointerMotion", "o", "a{sv}", "d", "d"),
    method("NotifyPointerMotionAbsolute", "o", "a{sv}", "u", "d", "d"),
    method("NotifyPointerButton", "o", "a{sv}", "i", "u"),
    method("NotifyPointerAxis", "o", "a{sv}", "d", "d"),
    method("NotifyPointerAxisDiscrete", "o", "a{sv}", "u", "i"),
    method("NotifyKeyboardKeycode", "o", "a{sv}", "i", "u"),
    method("NotifyKeyboardKeysym", "o", "a{sv}", "i", "u"),
    method("NotifyTouchDown", "o", "a{sv}", "u", "u", "d", "d"),
    method("NotifyTouchMotion", "o", "a{sv}", "u", "u", "d", "d"),
    method("NotifyTouchUp", "o", "a{sv}", "u"),
    uint_property("AvailableDeviceTypes"),
    uint_property("version"))

KEYBOARD, POINTER = 1, 2
VENDOR = "sonorix-test"


class RemoteDesktopBackend(Backend):
    def __init__(self, args):
        super().__init__(REMOTE_DESKTOP, XML)
        self.args = args
        self.log = open(args.log, "a", encoding="utf-8")
        self.grants = 0

    def record(self, method, args):
        self.log.write(json.dumps({"method": method, "args": args}) + "\n")
        self.log.flush()

    # --- the portal interface ------------------------------------------------------------------
    def on_call(self, _bus, _sender, _path, _iface, method, params, invocation):
        args = params.unpack()
        self.record(method, list(args))
        if method == "CreateSession":
            self.add_session(args[1])
            invocation.return_value(GLib.Variant("(ua{sv})", (0, {})))
        elif method == "SelectDevices":
            invocation.return_value(GLib.Variant("(ua{sv})", (0, {})))
        elif method == "Start":
            invocation.return_value(GLib.Variant("(ua{sv})", self.start()))
        else:
            invocation.return_value(None)

    def start(self):
        if self.args.refuse:
            return (1, {})
        self.grants += 1
        results = {"devices": GLib.Variant("u", KEYBOARD)}
        results["restore_data"] = GLib.Variant(
            "(suv)", (VENDOR, 1, GLib.Variant("s", "grant-%d" % self.grants)))
        results["persist_mode"] = GLib.Variant("u", 2)
        return (0, results)

    def on_get(self, _bus, _sender, _path, _iface, prop):
        if prop == "AvailableDeviceTypes":
            return GLib.Variant("u", KEYBOARD | POINTER)
        return GLib.Variant("u", 2)

    # --- sessions ------------------------------------------------------------------------------
    def session_closed(self, path):
        self.record("Session.Close", [path])

    def close_all(self):
        paths = list(self.sessions)
        for path in paths:
            self.bus.emit_signal(None, path, self.session_interface.name, "Closed", None)
            self.drop_session(path)
        self.bus.flush_sync(None)
        # The portal drops its own session object once it has seen the signal.
        for path in paths:
            while self.portal_exports(path):
                GLib.MainContext.default().iteration(False)
                time.sleep(0.01)

    def portal_exports(self, path):
        try:
            reply = self.bus.call_sync("org.freedesktop.portal.Desktop", path,
                                       "org.freedesktop.DBus.Introspectable", "Introspect", None,
                                       GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None)
        except GLib.Error:
            return False
        return "org.freedesktop.portal.Session" in reply.unpack()[0]

    # --- stdin ---------------------------------------------------------------------------------
    def command(self, line):
        if line == "close":
            self.close_all()
            return "closed"
        return "error unknown command %r" % line


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bus-name", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--refuse", action="store_true")
    backend = RemoteDesktopBackend(parser.parse_args())
    backend.own(backend.args.bus_name)
    backend.serve()


if __name__ == "__main__":
    main()
