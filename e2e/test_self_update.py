"""Self-update of the real program, and the page's file facilities the backup uses.

The program under test is a copy in a temporary folder, so installing an update replaces only
that copy. Updates are signed with a key pair made here with `minisign -G -W`; the test build
reads its public half from PLUMOKI_TEST_UPDATE_PUBLIC_KEY instead of the compiled-in key.

The "new version" in the update archive is a small shell script rather than a second build of
the program (which would take minutes): once installed and started by the restart, it writes
which version it is and how many arguments it got into PLUMOKI_TEST_UPDATE_MARKER. That shows
the bytes at the program's path were replaced by the archive's file and that the restart ran
the new file, not the old image, with no arguments.
"""

import hashlib
import io
import json
import os
import shutil
import tarfile
import tempfile
import time
import unittest

import harness
from harness import BINARY, SERVICE_ORIGIN, Session, run_client, wait_for, wait_for_exit
import ui

ENDPOINT = "/api/plumoki/desktop-update"
NEW_VERSION = "0.7.32"
NEW_PROGRAM = b"""#!/bin/sh
# The update's program: reports its version and how it was started, then ends.
printf 'plumoki-desktop 0.7.32 started with %s arguments\\n' "$#" > "$PLUMOKI_TEST_UPDATE_MARKER"
"""
RETRY_LABEL = "자동 업데이트 재시도 예정"
# What the backup's status says while the chosen file is read.
CHECKING = "백업을 확인하고 있어요…"


def skip_unless_test_build():
    if os.environ.get("PLUMOKI_TEST_BUILD", "").upper() not in ("1", "ON", "TRUE"):
        raise unittest.SkipTest("needs the test build (update key override, inspection socket)")
    if not BINARY or not SERVICE_ORIGIN:
        raise unittest.SkipTest("PLUMOKI_BINARY and PLUMOKI_SERVICE_ORIGIN are not set")


# The stand-in listens on the compiled-in origin's port: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401


def make_archive(program: bytes, name: str = "plumoki-desktop") -> bytes:
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w:gz") as archive:
        info = tarfile.TarInfo(name)
        info.size = len(program)
        info.mode = 0o755
        info.mtime = int(time.time())
        archive.addfile(info, io.BytesIO(program))
    return buffer.getvalue()


class Keys:
    """minisign key pairs made for this run, and signing with them."""

    def __init__(self, folder):
        self.folder = folder
        for name in ("update", "stranger"):
            run_client(["minisign", "-G", "-W", "-f", "-p", self.public(name), "-s", self.secret(name)], os.environ)

    def public(self, name="update"):
        return os.path.join(self.folder, name + ".pub")

    def secret(self, name):
        return os.path.join(self.folder, name + ".key")

    def sign(self, data: bytes, version: str, key="update") -> str:
        path = os.path.join(self.folder, "archive.tar.gz")
        with open(path, "wb") as f:
            f.write(data)
        run_client(["minisign", "-S", "-s", self.secret(key), "-m", path, "-x", path + ".minisig",
                    "-t", "version:%s file:plumoki-desktop-%s.tar.gz" % (version, version)], os.environ)
        with open(path + ".minisig", encoding="utf-8") as f:
            return f.read()


class InstalledCopy:
    """A copy of the program in a folder of its own: what an update may replace."""

    def __init__(self, folder):
        os.makedirs(folder)
        self.folder = folder
        self.path = os.path.join(folder, "plumoki-desktop")
        shutil.copy2(BINARY, self.path)
        self.original_digest = self.digest()

    def digest(self):
        with open(self.path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()

    def listing(self):
        return sorted(os.listdir(self.folder))


def run_copy(test_class, copy, extra_env):
    """A session whose program is `copy`; the harness starts whatever BINARY names."""
    session = Session(extra_env)
    test_class.addClassCleanup(session.close)
    harness.BINARY = copy.path
    test_class.addClassCleanup(setattr, harness, "BINARY", BINARY)
    return session


def open_settings(session):
    session.eval("main", """
        const button = [...document.querySelectorAll('.pixel-dock button')].find(b => b.title === '설정');
        if (button.dataset.active !== 'true') button.click();
        return null;""")
    wait_for(lambda: session.eval("main", "return document.body.innerText.includes('JSON 가져오기')"),
             what="the settings panel")


def page_text(session):
    return session.eval("main", "return document.body.innerText")


# Runs the update through the bridge as the page does, recording the progress events it hears.
DOWNLOAD_AND_INSTALL = """
const post = (cmd, args) => window.webkit.messageHandlers.plumoki.postMessage({cmd, args});
const events = [];
const hear = (e) => { if (e.detail && e.detail.event === 'updater-progress') events.push(e.detail.payload); };
window.addEventListener('plumoki-shell-event', hear);
await post('event.listen', {event: 'updater-progress'});
let result;
try {
  result = {ok: await post('updater.download_and_install', {})};
} catch (error) {
  result = {error: String(error && error.message || error)};
}
const heardBeforeAnswer = events.length;
window.removeEventListener('plumoki-shell-event', hear);
return {result, events, heardBeforeAnswer};
"""


class AutomaticUpdateTest(unittest.TestCase):
    """The page's own update run: check, download and install, restart into the new program."""

    def setUp(self):
        skip_unless_test_build()
        self.root = tempfile.mkdtemp(prefix="plumoki-update-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.keys = Keys(self.root)
        self.copy = InstalledCopy(os.path.join(self.root, "app"))
        self.marker = os.path.join(self.root, "started-version")

    def test_a_newer_signed_version_is_installed_and_started(self):
        session = run_copy(self, self.copy, {"PLUMOKI_TEST_UPDATE_PUBLIC_KEY": self.keys.public(),
                                             "PLUMOKI_TEST_UPDATE_MARKER": self.marker})
        service = ui.start_standin(self, session)
        archive = make_archive(NEW_PROGRAM)
        url = service.offer_update(NEW_VERSION, archive, self.keys.sign(archive, NEW_VERSION))
        session.env.update(service.test_env())

        # The main view runs its first update check a few seconds after it mounts.
        process = session.start(wait=False)
        wait_for(lambda: os.path.exists(self.marker) and os.path.getsize(self.marker) > 0, timeout=90,
                 what="the restarted program (log: %s)" % session.stderr_path)

        with open(self.marker, encoding="utf-8") as f:
            self.assertEqual(f.read(), "plumoki-desktop 0.7.32 started with 0 arguments\n")
        self.assertEqual(wait_for_exit(process, 30), 0, "the restart replaced the process itself")
        with open(self.copy.path, "rb") as f:
            self.assertEqual(f.read(), NEW_PROGRAM)
        self.assertEqual(os.stat(self.copy.path).st_mode & 0o777, 0o755)
        self.assertEqual(self.copy.listing(), ["plumoki-desktop"], "no temporary file is left beside it")

        downloads = service.requests(path=url[len(service.origin):])
        self.assertEqual([(d["method"], d["status"]) for d in downloads], [("GET", 200)])
        agent = dict((k.lower(), v) for k, v in downloads[0]["headers"])["user-agent"]
        self.assertEqual(agent, "PlumokiDesktop/0.7.31")
        self.assertTrue(service.requests(path=ENDPOINT, method="GET"))


class RefusedUpdateTest(unittest.TestCase):
    """Updates that must not be installed leave the program's file as it was."""

    @classmethod
    def setUpClass(cls):
        skip_unless_test_build()
        cls.root = tempfile.mkdtemp(prefix="plumoki-update-")
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        cls.keys = Keys(cls.root)
        cls.copy = InstalledCopy(os.path.join(cls.root, "app"))
        cls.marker = os.path.join(cls.root, "started-version")
        cls.session = run_copy(cls, cls.copy, {"PLUMOKI_TEST_UPDATE_PUBLIC_KEY": cls.keys.public(),
                                               "PLUMOKI_TEST_UPDATE_MARKER": cls.marker})
        cls.service = ui.start_standin(cls, cls.session)
        cls.session.env.update(cls.service.test_env())

        # The page's own run meets an update signed by a stranger.
        cls.archive = make_archive(NEW_PROGRAM)
        cls.page_url = cls.service.offer_update(NEW_VERSION, cls.archive,
                                                cls.keys.sign(cls.archive, NEW_VERSION, key="stranger"))
        cls.session.start()
        cls.service.wait_for_request(cls.page_url[len(cls.service.origin):], where=lambda e: e["status"] == 200,
                                     timeout=60)
        open_settings(cls.session)
        wait_for(lambda: RETRY_LABEL in page_text(cls.session), timeout=30, what="the retry label")

    def assert_untouched(self):
        self.assertEqual(self.copy.digest(), self.copy.original_digest)
        self.assertEqual(self.copy.listing(), ["plumoki-desktop"])
        self.assertIsNone(self.session.process.poll(), "the program is still running")
        self.assertFalse(os.path.exists(self.marker))

    def test_the_pages_own_run_refuses_a_foreign_signature(self):
        self.assertIn(RETRY_LABEL, page_text(self.session))
        self.assert_untouched()

    def test_refused_updates_change_nothing(self):
        service = self.service
        tampered = bytearray(self.archive)
        tampered[len(tampered) // 2] ^= 0x01
        old_archive = make_archive(b"#!/bin/sh\necho 0.7.20\n")
        moved = service.origin + "/downloads/moved.tar.gz"
        foreign = service.foreign_origin + "/downloads/plumoki-desktop-0.7.32.tar.gz"

        cases = [
            # name, archive served, signature, offered URL (None: the default), check error, install error
            ("signed by another key", self.archive, self.keys.sign(self.archive, NEW_VERSION, key="stranger"),
             None, None, "업데이트가 다른 키로 서명되었어요."),
            ("tampered archive", bytes(tampered), self.keys.sign(self.archive, NEW_VERSION), None, None,
             "업데이트 서명이 파일과 맞지 않아요."),
            ("older archive offered as the newer version", old_archive, self.keys.sign(old_archive, "0.7.20"),
             None, None, "업데이트 서명이 이 버전의 것이 아니에요."),
            ("archive on another host", self.archive, self.keys.sign(self.archive, NEW_VERSION), foreign,
             "업데이트 파일 주소가 허용되지 않아요.", None),
            ("archive redirected to another host", self.archive, self.keys.sign(self.archive, NEW_VERSION),
             moved, None, "업데이트 파일을 내려받지 못했어요."),
        ]
        for name, archive, signature, url, check_error, install_error in cases:
            with self.subTest(name):
                service.reset()
                service.offer_update(NEW_VERSION, archive, signature, url=url)
                service.script("/downloads/moved.tar.gz", {"status": 302, "headers": {"Location": foreign},
                                                           "times": "always"})
                checked = ui.invoke(self.session, "main", "updater.check")
                if check_error:
                    self.assertEqual(checked, {"error": check_error})
                else:
                    self.assertEqual(checked["ok"]["version"], NEW_VERSION)
                    run = self.session.eval("main", DOWNLOAD_AND_INSTALL)
                    self.assertEqual(run["result"], {"error": install_error})
                    if name == "tampered archive":
                        # The whole download was reported before the refusal.
                        kinds = [e["event"] for e in run["events"]]
                        self.assertEqual(kinds[0], "Started")
                        self.assertEqual(kinds[-1], "Finished")
                        self.assertEqual(run["events"][0]["contentLength"], len(archive))
                        self.assertEqual(sum(e["chunkLength"] for e in run["events"] if e["event"] == "Progress"),
                                         len(archive))
                        self.assertEqual(run["heardBeforeAnswer"], len(run["events"]))
                self.assertEqual(service.requests(listener="foreign"), [], "nothing is fetched from another host")
                self.assert_untouched()

    def test_an_older_version_is_no_update(self):
        self.service.reset()
        self.service.offer_update("0.7.30", self.archive, self.keys.sign(self.archive, "0.7.30"))
        self.assertEqual(ui.invoke(self.session, "main", "updater.check"), {"ok": None})
        self.assertEqual(ui.invoke(self.session, "main", "updater.download_and_install"),
                         {"error": "설치할 업데이트가 없어요."})
        self.assert_untouched()


class BackupFileTest(unittest.TestCase):
    """The backup's download lands in the download folder; its import reads the chosen file."""

    @classmethod
    def setUpClass(cls):
        skip_unless_test_build()
        cls.root = tempfile.mkdtemp(prefix="plumoki-backup-")
        cls.addClassCleanup(shutil.rmtree, cls.root, True)
        cls.chosen = os.path.join(cls.root, "chosen backup.json")
        cls.session = Session({"PLUMOKI_TEST_FILE_CHOOSER_ANSWER": cls.chosen})
        cls.addClassCleanup(cls.session.close)
        # The user's download folder, as xdg-user-dirs names it.
        cls.downloads = os.path.join(cls.session.home, "내려받기 폴더")
        user_dirs = os.path.join(cls.session.env["XDG_CONFIG_HOME"], "user-dirs.dirs")
        os.makedirs(os.path.dirname(user_dirs), exist_ok=True)
        with open(user_dirs, "w", encoding="utf-8") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/내려받기 폴더"\n')
        cls.session.start()
        open_settings(cls.session)

    def test_export_saves_the_backup_file_without_overwriting(self):
        ui.click(self.session, "main", "button", text="내보내기")
        first = wait_for(lambda: self.saved_files(1), timeout=30, what="the exported file")
        name = first[0]
        self.assertRegex(name, r"^plumoki-backup-\d{4}-\d{2}-\d{2}\.json$")
        with open(os.path.join(self.downloads, name), encoding="utf-8") as f:
            backup = json.load(f)
        self.assertEqual((backup["format"], backup["version"]), ("plumoki-desktop-backup", 1))

        ui.click(self.session, "main", "button", text="내보내기")
        both = wait_for(lambda: self.saved_files(2), timeout=30, what="the second exported file")
        self.assertEqual(both, sorted([name, name[:-len(".json")] + " (1).json"]))

    def saved_files(self, count):
        if not os.path.isdir(self.downloads):
            return None
        # WebKit writes beside the target while the download runs.
        names = sorted(n for n in os.listdir(self.downloads) if n.endswith(".json"))
        complete = all(os.path.getsize(os.path.join(self.downloads, n)) > 0 for n in names)
        return names if len(names) == count and complete else None

    def test_import_reads_the_file_the_chooser_gives(self):
        now = int(time.time() * 1000)
        memo = {"id": "e2e-memo-%d", "text": "가져온 메모", "color": "mint", "pinned": False,
                "createdAt": now, "updatedAt": now}
        todo = {"id": "e2e-todo-1", "title": "가져온 할 일", "dueAt": now + 86400000, "completed": False, "createdAt": now,
                "updatedAt": now, "completedAt": None, "repeat": "none", "notifiedAt": None}
        backup = {"format": "plumoki-desktop-backup", "version": 1,
                  "exportedAt": time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime()),
                  "memos": [dict(memo, id=memo["id"] % i) for i in (1, 2)], "todos": [todo]}
        with open(self.chosen, "w", encoding="utf-8") as f:
            json.dump(backup, f, ensure_ascii=False)

        # A real click: the page opens the chooser only on a user's gesture.
        ui.click(self.session, "main", "button", text="JSON 가져오기")
        # The status says the file is being checked before it tells the result.
        def result():
            text = ui.text_of(self.session, "main", ".settings-backup__status")
            return None if text == CHECKING else text
        status = wait_for(result, timeout=30, what="the import result")
        self.assertEqual(status, "2개 메모와 1개 할 일을 병합했어요.")
        memos = ui.page_json(self.session, "main", "plumoki-desktop:memos:v1")
        self.assertIn("가져온 메모", json.dumps(memos, ensure_ascii=False))


if __name__ == "__main__":
    unittest.main()
