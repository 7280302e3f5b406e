"""A small GTK window that offers one link for dragging, as a browser's address or a file manager
does: XDND with text/uri-list and plain text. Run as a program on the test display:

    drag_source.py URL X Y

It prints "ready" once its window is mapped at (X, Y), "ended" once a drag from it is over (the
target has taken the drop or refused it), and runs until it is ended."""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

URI_LIST, TEXT = 0, 1
SIZE = 160


def main():
    url, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    window = Gtk.Window(title="drag source")
    window.set_decorated(False)
    window.set_default_size(SIZE, SIZE)
    window.move(x, y)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="link"))
    window.add(box)

    targets = [Gtk.TargetEntry.new("text/uri-list", 0, URI_LIST),
               Gtk.TargetEntry.new("UTF8_STRING", 0, TEXT),
               Gtk.TargetEntry.new("text/plain", 0, TEXT)]
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY | Gdk.DragAction.LINK)

    def on_data_get(_widget, _context, data, info, _time):
        if info == URI_LIST:
            data.set_uris([url])
        else:
            data.set_text(url, -1)

    box.connect("drag-data-get", on_data_get)
    box.connect("drag-end", lambda *_: print("ended", flush=True))
    window.connect("destroy", Gtk.main_quit)

    def announce(*_):
        print("ready", flush=True)
        return False

    window.connect("map-event", lambda *_: GLib.idle_add(announce))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
