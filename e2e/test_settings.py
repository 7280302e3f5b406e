"""Settings that reach the system: the mailbox access code kept in a real keyring (gnome-keyring on
the session's bus) and nowhere in the clear, launch at login as an XDG autostart entry, and a
session without any keyring in which the panel still works."""

import json
import os
import unittest

import ui
from harness import Session, wait_for
from secret_service import SECRETS_NAME, bus_names, keyring_codes, start_keyring

CODE = "907153"
CODE_INPUT = ".settings-panel input[type=password]"
AUTOSTART_SWITCH = ".settings-panel button[role=switch][aria-label='로그인 시 자동 실행']"

# Every page-storage record of the page's origin, as key -> value.
ALL_STORAGE = """
const all = {};
for (let i = 0; i < localStorage.length; i++) { const k = localStorage.key(i); all[k] = localStorage.getItem(k); }
return all;
"""


def open_settings(session):
    ui.click(session, "main", ".pixel-dock button[title='설정']")
    wait_for(lambda: ui.element_rect(session, "main", CODE_INPUT), what="the settings panel")


def code_in_panel(session):
    return session.eval("main", "const i = document.querySelector(%s); return i ? i.value : null"
                        % json.dumps(CODE_INPUT))


def stored_settings(session):
    return json.loads(session.eval("main", "return localStorage.getItem('plumoki-desktop:settings:v1')"))


def files_holding(root, needle, skip_dirs=()):
    """Files under `root` whose bytes hold `needle` as UTF-8 or UTF-16 (how web storage keeps text)."""
    forms = [needle.encode("utf-8"), needle.encode("utf-16-le")]
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if os.path.join(folder, d) not in skip_dirs]
        for name in files:
            path = os.path.join(folder, name)
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if any(form in data for form in forms):
                found.append(path)
    return found


class KeyringSettingsTest(unittest.TestCase):
    def setUp(self):
        self.session = Session({"TZ": "UTC"})
        self.addCleanup(self.session.close)
        start_keyring(self, self.session)
        self.session.start()

    def test_access_code_lives_only_in_the_keyring_across_a_restart(self):
        session = self.session
        open_settings(session)
        ui.click(session, "main", CODE_INPUT)
        ui.type_text(session, "main", CODE)
        wait_for(lambda: code_in_panel(session) == CODE, what="the typed code in the field")
        wait_for(lambda: keyring_codes(session) == [CODE], what="the code in the keyring")

        session.stop()
        session.start()
        open_settings(session)
        wait_for(lambda: code_in_panel(session) == CODE, what="the code read back into the panel")
        self.assertEqual(keyring_codes(session), [CODE])

        storage = session.eval("main", ALL_STORAGE)
        self.assertIn("plumoki-desktop:settings:v1", storage)
        self.assertEqual({key: value for key, value in storage.items() if CODE in value}, {})
        self.assertNotIn("messageAccessCode", json.loads(storage["plumoki-desktop:settings:v1"]))
        # Nothing the program writes keeps it in the clear: layout file, web storage, caches, log.
        session.stop()
        keyrings = os.path.join(session.env["XDG_DATA_HOME"], "keyrings")
        self.assertTrue(os.path.isdir(keyrings))
        self.assertEqual(files_holding(session.home, CODE, skip_dirs=(keyrings,)), [])
        # The scan does reach the page's storage on disk and the layout file.
        self.assertNotEqual(files_holding(session.home, "plumoki-desktop:settings:v1", skip_dirs=(keyrings,)), [])
        self.assertTrue(any(files for _, _, files in os.walk(session.config_dir)))
        self.assertNotIn(CODE, session.program_log())

    def test_launch_at_login_switch_writes_and_removes_the_autostart_entry(self):
        session = self.session
        entry = session.autostart_entry
        self.assertFalse(os.path.exists(entry))
        open_settings(session)

        ui.click(session, "main", AUTOSTART_SWITCH)
        wait_for(lambda: os.path.exists(entry), what="the autostart entry")
        wait_for(lambda: session.eval("main", "return document.querySelector(%s).getAttribute('aria-checked')"
                                      % json.dumps(AUTOSTART_SWITCH)) == "true", what="the switch on")
        with open(entry, encoding="utf-8") as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[0], "[Desktop Entry]")
        execs = [line[len("Exec="):] for line in lines if line.startswith("Exec=")]
        self.assertEqual(len(execs), 1, lines)
        self.assertTrue(os.path.isabs(execs[0]), execs[0])
        self.assertNotIn(" ", execs[0])  # no arguments
        self.assertEqual(os.path.realpath(execs[0]), os.path.realpath(session.process.args[0]))
        self.assertIn("Type=Application", lines)
        # The record is written a moment after the switch is drawn on.
        wait_for(lambda: stored_settings(session)["autostart"] is True, what="the switch on in the stored settings")

        ui.click(session, "main", AUTOSTART_SWITCH)
        wait_for(lambda: not os.path.exists(entry), what="the autostart entry removed")
        wait_for(lambda: session.eval("main", "return document.querySelector(%s).getAttribute('aria-checked')"
                                      % json.dumps(AUTOSTART_SWITCH)) == "false", what="the switch off")


class NoKeyringTest(unittest.TestCase):
    def setUp(self):
        # No bus activation: the standard session bus would start gnome-keyring on the first call.
        self.session = Session({"TZ": "UTC"}, bus_activation=False)
        self.addCleanup(self.session.close)
        self.session.start()

    def test_panel_and_page_keep_working_without_a_keyring(self):
        session = self.session
        self.assertNotIn(SECRETS_NAME, bus_names(session))
        # The command answers (with an error), it does not hang the page.
        self.assertIn("error", ui.invoke(session, "main", "secret.get_reply_code"))
        self.assertIn("error", ui.invoke(session, "main", "secret.set_reply_code", {"code": CODE}))

        open_settings(session)
        ui.click(session, "main", CODE_INPUT)
        ui.type_text(session, "main", CODE)
        wait_for(lambda: code_in_panel(session) == CODE, what="the typed code in the field")
        # Still not written in the clear for want of a keyring.
        storage = session.eval("main", ALL_STORAGE)
        self.assertEqual({key: value for key, value in storage.items() if CODE in value}, {})

        # The rest of the panel still answers.
        entry = session.autostart_entry
        ui.click(session, "main", AUTOSTART_SWITCH)
        wait_for(lambda: os.path.exists(entry), what="the autostart entry")
        self.assertIsNone(session.process.poll())
        self.assertEqual(session.eval("main", "return 1 + 1"), 2)


if __name__ == "__main__":
    unittest.main()
