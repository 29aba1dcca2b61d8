"""What the test backends of the desktop portal share: a connection to the session bus, the
backend's interface exported at the portal's path under a bus name of its own, the session
objects the real portal closes, and a loop answering command lines on stdin.

A backend subclasses Backend, serves its interface in on_call and on_get, answers its commands
in command, and calls serve once it owns its name. The module sits next to the backends, which
import it by name.
"""
import os
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PORTAL_PATH = "/org/freedesktop/portal/desktop"
SESSION = "org.freedesktop.impl.portal.Session"
WAIT_SECONDS = 10


# --- introspection XML, from the D-Bus types of the arguments ---------------------------------
def interface(name, *members):
    return f'<interface name="{name}">' + "".join(members) + "</interface>"


def method(name, *arguments, answers=()):
    args = [f'<arg type="{kind}" direction="in"/>' for kind in arguments]
    args += [f'<arg type="{kind}" direction="out"/>' for kind in answers]
    return f'<method name="{name}">' + "".join(args) + "</method>"


def request_method(name, *arguments):
    """A method that answers as a portal request does: a response code and results."""
    return method(name, *arguments, answers=("u", "a{sv}"))


def signal(name, *arguments):
    args = [f'<arg type="{kind}"/>' for kind in arguments]
    return f'<signal name="{name}">' + "".join(args) + "</signal>"


def uint_property(name):
    return f'<property name="{name}" type="u" access="read"/>'


SESSION_XML = interface(SESSION, method("Close"), signal("Closed"), uint_property("version"))


class Backend:
    def __init__(self, name, xml):
        """Serves the interface `name`, described by its <interface> element `xml`."""
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        node = Gio.DBusNodeInfo.new_for_xml("<node>" + xml + SESSION_XML + "</node>")
        self.portal_interface = node.lookup_interface(name)
        self.session_interface = node.lookup_interface(SESSION)
        self.sessions = {}  # session path -> registration id
        self.loop = None

    # --- what a backend provides ---------------------------------------------------------------
    def on_call(self, _bus, _sender, _path, _interface, method, _params, invocation):
        invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def on_get(self, *_):
        return GLib.Variant("u", 1)

    def session_closed(self, path):
        """The portal closed the session at `path`."""

    def command(self, line):
        """The answer line to a command line from stdin."""
        return "error unknown command " + line

    # --- the bus -------------------------------------------------------------------------------
    def own(self, bus_name):
        """Exports the interface at the portal's path and waits until `bus_name` is ours."""
        self.bus.register_object(PORTAL_PATH, self.portal_interface, self.on_call, self.on_get,
                                 None)
        acquired = []
        Gio.bus_own_name_on_connection(self.bus, bus_name, Gio.BusNameOwnerFlags.NONE,
                                       lambda *_: acquired.append(True), None)
        if not self.run_until(lambda: acquired):
            raise RuntimeError("cannot own " + bus_name)

    def add_session(self, path):
        self.sessions[path] = self.bus.register_object(path, self.session_interface,
                                                       self.on_session_call, self.on_get, None)

    def drop_session(self, path):
        registration = self.sessions.pop(path, None)
        if registration:
            self.bus.unregister_object(registration)

    def on_session_call(self, _bus, _sender, path, _interface, method, _params, invocation):
        if method == "Close":
            self.session_closed(path)
            self.drop_session(path)
        invocation.return_value(None)

    def run_until(self, done, seconds=WAIT_SECONDS):
        """Runs the default main context until `done()` holds or `seconds` passed; `done()`."""
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while not done() and time.monotonic() < end:
            context.iteration(False) or time.sleep(0.002)
        return done()

    # --- stdin ---------------------------------------------------------------------------------
    def serve(self):
        """Prints "ready", then answers each line on stdin until "quit" or its end."""
        print("ready", flush=True)
        self.loop = GLib.MainLoop()
        pending = b""

        def on_input(fd, _condition):
            nonlocal pending
            data = os.read(fd, 4096)
            if not data:
                self.loop.quit()
                return False
            pending += data
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                line = line.decode().strip()
                if not line:
                    continue
                if line == "quit":
                    self.loop.quit()
                    return False
                try:
                    answer = self.command(line)
                except Exception as error:  # report and keep serving
                    answer = "error " + str(error).replace("\n", " ")
                print(answer, flush=True)
            return True

        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
        self.loop.run()
