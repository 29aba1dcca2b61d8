#!/usr/bin/env python3
"""Owns the X11 CLIPBOARD with several targets, as a program the user copied from would.

Usage: clipboard_owner.py TARGET=FILE...  Serves each target with the bytes of its file, prints
"owned" once it holds the clipboard, and exits when another program takes the clipboard over.
"""
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

formats = []
for argument in sys.argv[1:]:
    target, _, path = argument.rpartition("=")  # a MIME type may hold "=" itself
    with open(path, "rb") as source:
        formats.append((target, source.read()))

window = Gtk.Invisible()
window.realize()
selection = Gdk.SELECTION_CLIPBOARD
targets = [Gtk.TargetEntry.new(target, 0, index) for index, (target, _) in enumerate(formats)]
Gtk.selection_add_targets(window, selection, targets)


def on_get(_widget, data, info, _time):
    target, payload = formats[info]
    data.set(Gdk.Atom.intern(target, False), 8, payload)


def on_clear(_widget, _event):
    Gtk.main_quit()
    return True


window.connect("selection-get", on_get)
window.connect("selection-clear-event", on_clear)
if not Gtk.selection_owner_set(window, selection, Gdk.CURRENT_TIME):
    sys.exit("could not own the clipboard")
print("owned", flush=True)
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, Gtk.main_quit)
Gtk.main()
