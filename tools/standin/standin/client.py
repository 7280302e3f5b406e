"""Client for tests: starts the stand-in in a subprocess, waits until it is ready, and drives
it through its control API.

    from standin.client import StandIn
    with StandIn(work_dir) as service:                 # free ports
        env = service.test_env()                       # PLUMOKI_TEST_CA_FILE, PLUMOKI_TEST_SERVER_CERT
        service.script("/api/plumoki/community", {"status": 500, "body": {"error": "점검 중"}})
        service.wait_for_request("/api/plumoki/community")

Use `StandIn.for_origin(origin, work_dir)` when the program under test was built for a fixed
origin such as https://localhost:8443.
"""
import base64
import json
import os
import select
import ssl
import subprocess
import sys
import time
import urllib.error
import urllib.request
from urllib.parse import urlencode, urlsplit

PACKAGE_PARENT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class StandInError(RuntimeError):
    pass


class StandIn:
    def __init__(self, work_dir: str, *, service_port: int = 0, host: str = "localhost",
                 video_channel_id: str = None, start_timeout: float = 30.0):
        self.work_dir = work_dir
        self.service_port = service_port
        self.host = host
        self.video_channel_id = video_channel_id
        self.start_timeout = start_timeout
        self.info = None
        self._process = None
        self._stderr = None

    @classmethod
    def for_origin(cls, origin: str, work_dir: str, **kwargs) -> "StandIn":
        """A stand-in listening where the program's compiled-in service origin points."""
        parts = urlsplit(origin)
        if parts.scheme != "https" or not parts.port or parts.path not in ("", "/"):
            raise StandInError("the origin must be https with an explicit port: %r" % origin)
        return cls(work_dir, service_port=parts.port, host=parts.hostname, **kwargs)

    # Life cycle ------------------------------------------------------------------------------------
    def start(self) -> "StandIn":
        if self._process is not None:
            raise StandInError("already started")
        os.makedirs(self.work_dir, exist_ok=True)
        command = [sys.executable, "-m", "standin", "--cert-dir", os.path.join(self.work_dir, "certs"),
                   "--host", self.host, "--service-port", str(self.service_port), "--exit-on-stdin-eof"]
        if self.video_channel_id:
            command += ["--video-channel-id", self.video_channel_id]
        self._stderr = open(os.path.join(self.work_dir, "standin.log"), "ab")
        self._process = subprocess.Popen(command, cwd=PACKAGE_PARENT, stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=self._stderr)
        line = self._read_ready_line()
        self.info = json.loads(line)
        return self

    def _read_ready_line(self) -> bytes:
        deadline = time.monotonic() + self.start_timeout
        buffer = b""
        while b"\n" not in buffer:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or self._process.poll() is not None:
                self.stop()
                raise StandInError("the stand-in did not start; see %s"
                                   % os.path.join(self.work_dir, "standin.log"))
            readable, _, _ = select.select([self._process.stdout], [], [], min(remaining, 0.5))
            if readable:
                chunk = os.read(self._process.stdout.fileno(), 4096)
                if not chunk:
                    continue
                buffer += chunk
        return buffer.split(b"\n", 1)[0]

    def stop(self) -> None:
        process, self._process = self._process, None
        if process is not None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait(10)
            for stream in (process.stdin, process.stdout):
                stream.close()
        if self._stderr is not None:
            self._stderr.close()
            self._stderr = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    # Where it is -----------------------------------------------------------------------------------
    @property
    def origin(self) -> str:
        return self.info["origin"]

    @property
    def foreign_origin(self) -> str:
        return self.info["foreign_origin"]

    @property
    def control_url(self) -> str:
        return self.info["control_url"]

    @property
    def ca_file(self) -> str:
        return self.info["ca_file"]

    @property
    def server_cert(self) -> str:
        return self.info["server_cert"]

    def url(self, path: str) -> str:
        return self.origin + path

    def test_env(self) -> dict:
        """Environment for the program's test build."""
        return {"PLUMOKI_TEST_CA_FILE": self.ca_file, "PLUMOKI_TEST_SERVER_CERT": self.server_cert}

    # Control API -----------------------------------------------------------------------------------
    def _control(self, method: str, path: str, body=None, params=None):
        url = self.control_url + path + ("?" + urlencode(params) if params else "")
        data = None if body is None else json.dumps(body).encode("utf-8")
        request = urllib.request.Request(url, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=10) as response:
                return json.loads(response.read().decode("utf-8"))
        except urllib.error.HTTPError as e:
            raise StandInError("%s %s: %s %s" % (method, path, e.code, e.read().decode("utf-8", "replace")))

    def reset(self) -> None:
        self._control("POST", "/reset")

    def release(self) -> None:
        """Ends every stall, endless body and unanswered connection now held."""
        self._control("POST", "/release")

    def script(self, path: str, *answers: dict, method: str = None, query: str = None) -> None:
        """Queues answers for a path (optionally only for one method or raw query).

        An answer holds any of: status, body (JSON value) | body_text | body_base64, headers,
        delay, stall_after_headers, endless_body, no_answer, drop, times (n or "always").
        """
        self._control("POST", "/script", {"path": path, "method": method, "query": query, "answers": list(answers)})

    def pending_scripts(self) -> list:
        return self._control("GET", "/script")["scripts"]

    def requests(self, path: str = None, method: str = None, since: int = 0, listener: str = None) -> list:
        params = {k: v for k, v in (("path", path), ("method", method), ("since", since),
                                    ("listener", listener)) if v}
        return self._control("GET", "/log", params=params)["entries"]

    def mark(self) -> int:
        """A `since` that leaves out every request logged so far: the newest one's seq, or 0 before
        any. Seqs are never reused, so it holds across clear_log() and reset() too."""
        return self._control("GET", "/log/mark")["seq"]

    def clear_log(self) -> None:
        self._control("DELETE", "/log")

    def wait_for_request(self, path: str, method: str = None, since: int = 0, where=None,
                         timeout: float = 30.0) -> dict:
        """The first logged request to path (newer than `since`, matching `where`), waiting up to timeout."""
        deadline = time.monotonic() + timeout
        while True:
            for entry in self.requests(path=path, method=method, since=since):
                if where is None or where(entry):
                    return entry
            if time.monotonic() >= deadline:
                raise StandInError("no %s request to %s within %.0f s" % (method or "", path, timeout))
            time.sleep(0.1)

    def data(self, name: str):
        return self._control("GET", "/data/" + name)

    def set_data(self, name: str, value) -> None:
        self._control("PUT", "/data/" + name, value)

    def patch_data(self, name: str, patch):
        """JSON merge patch: objects merge, null removes a key, lists are replaced whole."""
        return self._control("PATCH", "/data/" + name, patch)

    def set_cookie(self, name: str, value: str, attributes: str = "") -> None:
        self._control("POST", "/cookies", {"name": name, "value": value, "attributes": attributes})

    def clear_cookies(self) -> None:
        self._control("DELETE", "/cookies")

    def offer_update(self, version: str, archive: bytes, signature: str, url: str = None,
                     notes: str = "스탠드인 업데이트", pub_date: str = "2025-01-01T00:00:00Z") -> str:
        """Makes the update endpoint offer `version`; the archive is served at its URL (by default
        /downloads/plumoki-desktop-VERSION.tar.gz on the service) until reset. Gives the URL."""
        path = "/downloads/plumoki-desktop-%s.tar.gz" % version
        self.script(path, {"body_base64": base64.b64encode(archive).decode("ascii"), "times": "always",
                           "headers": {"Content-Type": "application/gzip"}}, method="GET")
        offered = url or self.url(path)
        self.set_data("desktop-update", {"offer": {"version": version, "notes": notes, "pub_date": pub_date,
                                                   "url": offered, "signature": signature}})
        return offered

    def withdraw_update(self) -> None:
        """The update endpoint answers 204 again."""
        self.set_data("desktop-update", {"offer": None})

    # Talking to the service itself ----------------------------------------------------------------
    def fetch(self, path: str, method: str = "GET", body=None, headers=None, origin: str = None,
              timeout: float = 10.0):
        """One request over real TLS, trusting only the test CA: (status, headers, body bytes).

        Redirects are not followed."""
        data = None if body is None else (body if isinstance(body, bytes) else json.dumps(body).encode("utf-8"))
        request = urllib.request.Request((origin or self.origin) + path, data=data, method=method,
                                         headers=dict(headers or {}))
        if data is not None and not request.has_header("Content-type"):
            request.add_header("Content-Type", "application/json")
        opener = urllib.request.build_opener(
            urllib.request.HTTPSHandler(context=ssl.create_default_context(cafile=self.ca_file)), _NoRedirect())
        try:
            with opener.open(request, timeout=timeout) as response:
                return response.status, response.headers, response.read()
        except urllib.error.HTTPError as e:
            return e.code, e.headers, e.read()


class _NoRedirect(urllib.request.HTTPRedirectHandler):
    """Redirects come back as answers, as the program's client (which follows none) sees them."""

    def redirect_request(self, *args, **kwargs):
        return None
