#!/usr/bin/python3
"""A minimal StatusNotifierWatcher and host for tests, driven by lines on stdin.

Owns org.kde.StatusNotifierWatcher on the session bus, records item registrations and acts
like a panel on the item: reads its properties, calls Activate and clicks its dbusmenu items.
Each command prints one answer line on stdout:

  wait-registered         -> "registered <service>" (the next registration not yet reported)
  props                   -> JSON object of the item's properties (pixmaps as [w, h, bytes, first ARGB])
  activate                -> "ok" after Activate(0, 0)
  context-menu            -> "ok" after ContextMenu(0, 0) (the item shows its own menu)
  menu                    -> JSON list of {"id", "label", "enabled", "visible"}
  click <label>           -> "ok" after the dbusmenu "clicked" event of that item
  restart-watcher         -> "watcher-ready" once the watcher name is dropped and owned again
  quit                    -> exits
Errors print "error <text>".
"""
import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
</interface></node>"""


class Host:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        self.pending = []  # (service, sender) not yet reported
        self.item = None  # (bus name, object path) of the last registration
        self.owner_id = 0
        self.object_id = 0
        self.acquired = False

    # --- the watcher -----------------------------------------------------------------------
    def own(self):
        self.acquired = False
        self.object_id = self.bus.register_object(
            "/StatusNotifierWatcher", self.node.interfaces[0], self.on_call, self.on_get, None)
        self.owner_id = Gio.bus_own_name_on_connection(
            self.bus, WATCHER, Gio.BusNameOwnerFlags.NONE, self.on_acquired, None)
        self.run_until(lambda: self.acquired)

    def disown(self):
        Gio.bus_unown_name(self.owner_id)
        self.bus.unregister_object(self.object_id)
        # Wait until the bus has really dropped the name, so items see it vanish.
        self.run_until(lambda: not self.name_has_owner(WATCHER))

    def on_acquired(self, *_):
        self.acquired = True

    def on_call(self, _bus, sender, _path, _iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            path = "/StatusNotifierItem"
            if service.startswith("/"):
                service, path = sender, service
            self.pending.append(service)
            self.item = (service, path)
            self.bus.emit_signal(None, "/StatusNotifierWatcher", WATCHER,
                                 "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
        invocation.return_value(None)

    def on_get(self, _bus, _sender, _path, _iface, prop):
        if prop == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [self.item[0]] if self.item else [])
        if prop == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    # --- helpers ---------------------------------------------------------------------------
    def run_until(self, done, timeout=10.0):
        ctx = GLib.MainContext.default()
        end = time.monotonic() + timeout
        while not done():
            if time.monotonic() > end:
                raise TimeoutError("timed out")
            ctx.iteration(False)
            time.sleep(0.005)

    def name_has_owner(self, name):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner",
                                   GLib.Variant("(s)", (name,)), None, 0, -1, None)
        return reply.unpack()[0]

    def call_item(self, iface, method, args, path=None):
        service, item_path = self.item
        return self.bus.call_sync(service, path or item_path, iface, method, args, None,
                                  Gio.DBusCallFlags.NONE, 5000, None)

    def menu_items(self):
        menu_path = self.props()["Menu"]
        reply = self.call_item("com.canonical.dbusmenu", "GetLayout",
                               GLib.Variant("(iias)", (0, -1, [])), menu_path)
        _revision, (_root_id, _root_props, children) = reply.unpack()
        items = []
        for child_id, child_props, _ in children:
            items.append({"id": child_id, "label": child_props.get("label", ""),
                          "enabled": child_props.get("enabled", True),
                          "visible": child_props.get("visible", True)})
        return menu_path, items

    # --- commands --------------------------------------------------------------------------
    def props(self):
        reply = self.call_item("org.freedesktop.DBus.Properties", "GetAll",
                               GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)))
        props = reply.unpack()[0]
        for key in ("IconPixmap", "OverlayIconPixmap", "AttentionIconPixmap"):
            if key in props:
                props[key] = [[w, h, len(data), list(data[:4])] for w, h, data in props[key]]
        if "ToolTip" in props:
            name, pixmaps, title, text = props["ToolTip"]
            props["ToolTip"] = [name, len(pixmaps), title, text]
        return props

    def command(self, line):
        words = line.split(" ", 1)
        name = words[0]
        if name == "wait-registered":
            self.run_until(lambda: self.pending)
            return "registered " + self.pending.pop(0)
        if name == "props":
            return json.dumps(self.props(), sort_keys=True)
        if name == "activate":
            self.call_item("org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (0, 0)))
            return "ok"
        if name == "context-menu":
            self.call_item("org.kde.StatusNotifierItem", "ContextMenu", GLib.Variant("(ii)", (0, 0)))
            return "ok"
        if name == "menu":
            return json.dumps(self.menu_items()[1])
        if name == "click":
            menu_path, items = self.menu_items()
            wanted = [item["id"] for item in items if item["label"] == words[1]]
            if not wanted:
                return "error no item " + words[1]
            self.call_item("com.canonical.dbusmenu", "AboutToShow", GLib.Variant("(i)", (0,)),
                           menu_path)
            self.call_item("com.canonical.dbusmenu", "Event",
                           GLib.Variant("(isvu)", (wanted[0], "clicked", GLib.Variant("i", 0),
                                                   int(time.time()) & 0xFFFFFFFF)), menu_path)
            return "ok"
        if name == "restart-watcher":
            self.disown()
            self.own()
            return "watcher-ready"
        return "error unknown command " + name


def main():
    host = Host()
    host.own()
    print("watcher-ready", flush=True)
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        if line == "quit":
            break
        try:
            answer = host.command(line)
        except Exception as error:  # report and keep serving
            answer = "error " + str(error).replace("\n", " ")
        print(answer, flush=True)


if __name__ == "__main__":
    main()
