"""A real Secret Service for a test session: gnome-keyring on the session's bus, unlocked with a
throwaway password, and a reader of the mailbox access code as any Secret Service client sees it."""

import json
import subprocess

from harness import stop_process, wait_for

KEYRING_PASSWORD = "plumoki-test-keyring"  # a throwaway login keyring for this session only
SECRETS_NAME = "org.freedesktop.secrets"

# Reads the code the way any Secret Service client would: by the entry's attribute, no schema.
KEYRING_LOOKUP = """
import gi, json
gi.require_version("Secret", "1")
from gi.repository import Secret
service = Secret.Service.get_sync(Secret.ServiceFlags.OPEN_SESSION, None)
items = service.search_sync(None, {"entry": "reply-code"},
                            Secret.SearchFlags.ALL | Secret.SearchFlags.UNLOCK | Secret.SearchFlags.LOAD_SECRETS, None)
print(json.dumps([item.get_secret().get_text() for item in items]))
"""


def bus_names(session):
    return session.on_bus("busctl", "--user", "list", "--no-pager", "--no-legend", what="the list of bus names",
                          check=False)


def start_keyring(test, session):
    process = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                               env=session.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    process.stdin.write(KEYRING_PASSWORD.encode())
    process.stdin.close()
    test.addCleanup(stop_process, process)
    wait_for(lambda: SECRETS_NAME in bus_names(session),
             what=f"the keyring (pid {process.pid}) as {SECRETS_NAME} on the bus {session.bus.address}")
    return process


def keyring_codes(session):
    out = session.on_bus("/usr/bin/python3", "-c", KEYRING_LOOKUP, what="the keyring's entries")
    return json.loads(out)
