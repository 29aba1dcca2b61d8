#!/usr/bin/python3
# A text field that reports every change with the time it happened, for latency measurements:
# prints "changed <epoch ms> <text as JSON>" per change.
import json
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

title = sys.argv[1] if len(sys.argv) > 1 else "Latency Target"
window = Gtk.Window(title=title)
entry = Gtk.Entry()
window.add(entry)


def changed(widget):
    print(f"changed {time.time() * 1000:.3f} {json.dumps(widget.get_text())}", flush=True)


entry.connect("changed", changed)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
