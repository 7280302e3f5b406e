"""The tray icon and its menu in the real program: as a StatusNotifierItem with its menu on the
bus when a watcher is there, and as an XEmbed icon in a tray panel (trayer) otherwise, clicked
with the pointer and driven from the keyboard like a user would."""

import json
import os
import shutil
import signal
import subprocess
import sys
import unittest

from harness import (SERVICE_ORIGIN, Session, Timeout, call_with_limit, limit, read_line, run_client, stop_process,
                     wait_for, wait_for_exit)

HERE = os.path.dirname(os.path.abspath(__file__))


MENU = [("플루모키 보기", "standard"), ("플루모키 실행", "standard"), ("", "separator"), ("플루모키 종료", "standard")]


def watcher_report(watcher):
    """The next thing the watcher reports, as JSON."""
    return json.loads(read_line(watcher, "the StatusNotifierItem watcher"))


def hide_main(session):
    assert session.call("main", "window.hide") == {"ok": None}
    wait_for(lambda: not session.windows()["main"]["visible"], what="main hidden")


class XEmbedTrayTest(unittest.TestCase):
    def setUp(self):
        if not shutil.which("trayer"):
            self.fail("trayer is not installed (scripts/setup.sh --tests installs it)")
        self.session = Session()
        self.addCleanup(self.session.close)
        panel = subprocess.Popen(
            ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width", "120",
             "--height", "32", "--SetDockType", "false", "--SetPartialStrut", "false"],
            env=self.session.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, panel, sig=signal.SIGKILL)
        self.session.start()
        # The icon's window is there a moment before the panel has taken it in and shown it.
        self.icon = wait_for(lambda: self.session.x("xdotool", "search", "--onlyvisible", "--classname", "plumoki-tray",
                                                    check=False).split(),
                             what="the tray icon in the panel")[0]

    def menu_windows(self):
        """Mapped windows of the program other than its web-view windows: the popped-up menu."""
        own = {str(state["xid"]) for state in self.session.windows().values()}
        # xdotool's search fails when it finds nothing, which here is an answer.
        found = self.session.x("xdotool", "search", "--onlyvisible", "--class", "Plumoki-desktop", check=False).split()
        return [window for window in found if window not in own]

    def choose(self, *keys, program_stays=True):
        """Opens the menu with a right click on the icon and picks an entry from the keyboard."""
        self.session.x("xdotool", "mousemove", "--window", self.icon, "10", "10", "click", "3")
        wait_for(self.menu_windows, what="the tray menu")
        self.session.x("xdotool", "key", *keys)
        if program_stays:
            wait_for(lambda: not self.menu_windows(), what="the tray menu closed")

    def test_icon_with_its_name_and_the_show_and_launch_items(self):
        self.assertIn('"플루모키"', self.session.x("xprop", "-id", self.icon, "_NET_WM_NAME"))

        hide_main(self.session)
        self.choose("Down", "Return")
        wait_for(lambda: self.session.windows()["main"]["visible"], what="main shown from the tray")

        self.choose("Down", "Down", "Return")
        game = wait_for(lambda: self.session.windows().get("plumoki-game"), what="the game window")
        self.assertEqual((game["title"], game["uri"]), ("플루모키", SERVICE_ORIGIN + "/plumoki"))
        self.choose("Down", "Down", "Return")
        self.assertEqual(self.session.windows()["plumoki-game"]["xid"], game["xid"])

    def test_quit_ends_with_status_zero_and_open_notes_come_back(self):
        self.assertEqual(self.session.call("main", "open_sticky_note", {"noteId": "kept", "alwaysOnTop": False}),
                         {"ok": None})
        # Its page's own request to be shown and focused comes before the menu takes the keyboard.
        self.session.wait_for_sticky_note("sticky-kept")

        self.choose("Up", "Return", program_stays=False)
        self.assertEqual(wait_for_exit(self.session.process), 0)

        self.session.stop()
        self.session.start()
        self.session.wait_for_page("sticky-kept")

    def test_a_left_click_shows_main_and_other_buttons_do_not(self):
        hide_main(self.session)
        # The middle button does nothing; the right one opens the menu, which Escape closes.
        self.session.x("xdotool", "mousemove", "--window", self.icon, "10", "10", "click", "2")
        self.choose("Escape")
        self.assertFalse(self.session.windows()["main"]["visible"])

        self.session.x("xdotool", "mousemove", "--window", self.icon, "10", "10", "click", "1")
        wait_for(lambda: self.session.windows()["main"]["visible"], what="main shown by a left click")
        self.assertEqual(self.menu_windows(), [], "a left click opened the menu")

    def test_a_watcher_coming_and_going_moves_the_icon(self):
        def icon_shown():
            return bool(self.session.x("xdotool", "search", "--onlyvisible", "--classname", "plumoki-tray",
                                       check=False).split())

        watcher = start_watcher(self, self.session)
        self.assertEqual(watcher_report(watcher)["path"], "/StatusNotifierItem")
        wait_for(lambda: not icon_shown(), what="the panel icon gone while a watcher holds the item")

        watcher.stdin.close()
        wait_for_exit(watcher)
        wait_for(icon_shown, what="the panel icon back once the watcher is gone")


def start_watcher(test, session):
    watcher = subprocess.Popen([sys.executable, os.path.join(HERE, "sni_watcher.py")], env=session.env,
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    test.addCleanup(wait_for_exit, watcher)
    test.addCleanup(lambda: watcher.stdin.closed or watcher.stdin.close())
    test.assertEqual(watcher_report(watcher), {"ready": True})
    return watcher


class StatusNotifierItemTest(unittest.TestCase):
    """With a watcher on the bus the icon is a StatusNotifierItem whose menu is exported over
    com.canonical.dbusmenu; activating an entry there is what a tray host does on a click."""

    def setUp(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.session = Session()
        self.addCleanup(self.session.close)
        self.watcher = start_watcher(self, self.session)
        address = self.session.bus.address
        self.bus = self.with_limit(lambda cancellable: Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, cancellable), f"a connection to the bus {address}")
        self.addCleanup(self.with_limit, self.bus.close_sync, f"the connection to the bus {address} to close")
        self.session.start()
        self.item = watcher_report(self.watcher)

    def with_limit(self, operation, what):
        """Runs a GIO call that takes a cancellable but has no time limit (a connection's
        handshake, its close) with one; one that runs out is cancelled, as far as GIO can."""
        cancellable = self.Gio.Cancellable()
        try:
            return call_with_limit(lambda: operation(cancellable), what)
        except Timeout:
            cancellable.cancel()
            raise

    def call(self, path, interface, method, args, reply_type, timeout=5):
        timeout = limit(timeout)
        try:
            result = self.bus.call_sync(self.item["service"], path, interface, method, args,
                                        self.GLib.VariantType(reply_type), self.Gio.DBusCallFlags.NONE,
                                        round(timeout * 1000), None)
        except self.GLib.GError as error:
            if not error.matches(self.Gio.io_error_quark(), self.Gio.IOErrorEnum.TIMED_OUT):
                raise
            raise Timeout(f"timed out after {timeout:.3g} s waiting for the answer to {interface}.{method} on "
                          f"{path} of {self.item['service']} on the bus {self.session.bus.address}") from None
        return result.unpack()

    def item_properties(self):
        (properties,) = self.call(self.item["path"], "org.freedesktop.DBus.Properties", "GetAll",
                                  self.GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)), "(a{sv})")
        return properties

    def menu_entries(self, menu_path):
        _, (_, _, children) = self.call(menu_path, "com.canonical.dbusmenu", "GetLayout",
                                        self.GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        return [(child[0], child[1]) for child in children]

    def click(self, menu_path, entry_id, program_stays=True):
        try:
            self.call(menu_path, "com.canonical.dbusmenu", "Event",
                      self.GLib.Variant("(isvu)", (entry_id, "clicked", self.GLib.Variant("i", 0), 0)), "()")
        except self.GLib.GError as error:
            # An entry that ends the program may take the program away before its answer.
            if program_stays or "NoReply" not in str(error):
                raise

    def item_call(self, method, *args):
        signature = "(is)" if method == "Scroll" else "(ii)"
        self.call(self.item["path"], "org.kde.StatusNotifierItem", method, self.GLib.Variant(signature, args), "()")

    def test_activate_shows_main_and_the_other_clicks_do_not(self):
        hide_main(self.session)
        self.item_call("SecondaryActivate", 5, 5)
        self.item_call("Scroll", 1, "vertical")
        # A round trip through the page: anything the clicks set off on the main thread is done.
        self.assertEqual(self.session.eval("main", "return 1"), 1)
        self.assertFalse(self.session.windows()["main"]["visible"])

        self.item_call("Activate", 5, 5)
        wait_for(lambda: self.session.windows()["main"]["visible"], what="main shown by the host's primary click")

    def test_item_menu_and_its_entries(self):
        properties = self.item_properties()
        self.assertEqual(properties["Id"], "plumoki-tray")
        self.assertEqual(properties["Title"], "플루모키")
        self.assertEqual(properties["Status"], "Active")
        self.assertFalse(properties["ItemIsMenu"])
        self.assertEqual(properties["ToolTip"][2], "플루모키")
        ((width, height, pixels),) = properties["IconPixmap"]
        self.assertEqual((width, height, len(pixels)), (32, 32, 32 * 32 * 4))
        self.assertEqual(properties["IconName"], "plumoki-tray")
        icon_file = os.path.join(properties["IconThemePath"], "plumoki-tray.png")
        self.assertEqual(run_client(["identify", "-format", "%wx%h", icon_file], os.environ,
                                    f"identify {icon_file}").stdout, "32x32")

        menu = properties["Menu"]
        entries = self.menu_entries(menu)
        shown = [(props.get("label", ""), props.get("type", "standard")) for _, props in entries]
        self.assertEqual(shown, MENU)
        self.assertTrue(all(props.get("enabled", True) for _, props in entries))
        self.assertTrue(all("shortcut" not in props for _, props in entries))
        ids = {props.get("label"): entry_id for entry_id, props in entries}

        hide_main(self.session)
        self.click(menu, ids["플루모키 보기"])
        wait_for(lambda: self.session.windows()["main"]["visible"], what="main shown from the menu")

        self.click(menu, ids["플루모키 종료"], program_stays=False)
        self.assertEqual(wait_for_exit(self.session.process), 0)


if __name__ == "__main__":
    unittest.main()
