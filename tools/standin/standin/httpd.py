"""The HTTPS listeners: a threaded HTTP/1.1 server whose connections do their TLS handshake on
their own thread, and the request handler that logs each request, takes a scripted answer or
the normal one, and delivers it with the scripted delays, stalls and failures.
"""
import http.server
import math
import re
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
import traceback

from .scenario import Answer, json_answer

HANDSHAKE_TIMEOUT = 10.0
IDLE_TIMEOUT = 120.0  # an idle keep-alive connection is closed after this long
TRICKLE_PERIOD = 0.1  # an endless body sends one byte this often
_RANGE = re.compile(r"^bytes=(\d*)-(\d*)$")


class TlsServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    """One listener on 127.0.0.1; `role` is "service" or "foreign"."""
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port: int, context: ssl.SSLContext, role: str, scenario, router, stop: threading.Event):
        self.context = context
        self.role = role
        self.scenario = scenario
        self.router = router
        self.stop = stop
        super().__init__(("127.0.0.1", port), ServiceHandler)

    @property
    def port(self) -> int:
        return self.server_address[1]

    def finish_request(self, request, client_address):
        # The handshake runs here, on the connection's thread, so a client that never
        # finishes it holds up nobody else.
        tls = self.context.wrap_socket(request, server_side=True, do_handshake_on_connect=False)
        try:
            tls.settimeout(HANDSHAKE_TIMEOUT)
            tls.do_handshake()
            tls.settimeout(IDLE_TIMEOUT)
        except (OSError, ValueError):
            tls.close()
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            tls.close()

    def handle_error(self, request, client_address):
        exc = sys.exc_info()[1]
        if not isinstance(exc, (ConnectionError, ssl.SSLError, socket.timeout)):
            super().handle_error(request, client_address)


class ServiceHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "PlumokiStandIn/1"
    timeout = IDLE_TIMEOUT
    # Head and body go out as separate writes; with Nagle on, the body waits for the client's
    # delayed ACK (~40 ms a request).
    disable_nagle_algorithm = True

    def log_message(self, fmt, *args):
        sys.stderr.write("[%s] %s %s\n" % (self.server.role, self.address_string(), fmt % args))

    def do_GET(self):
        self._serve()

    do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = do_GET

    # Request ---------------------------------------------------------------------------------------
    def _read_body(self) -> bytes:
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            parts = []
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass  # trailers
                    return b"".join(parts)
                parts.append(self.rfile.read(size))
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _serve(self):
        server = self.server
        scenario = server.scenario
        path, _, query = self.path.partition("?")
        query = query.partition("#")[0]
        try:
            body = self._read_body()
        except (ValueError, OSError):
            self.close_connection = True
            return
        entry = scenario.log_request(server.role, self.command, path, query, self.headers.items(), body)
        try:
            script = scenario.take_script(self.command, path, query) if server.role == "service" else None
            if script is not None and script.has_own_answer:
                answer = script.build()
            else:
                route = server.router.route if server.role == "service" else server.router.route_foreign
                answer = route(self.command, path, query, body)
                if script is not None:
                    script.apply(answer)
            if server.role == "service":
                answer.headers += [["Set-Cookie", c] for c in scenario.cookies()]
        except Exception:
            traceback.print_exc()
            answer = json_answer({"error": "stand-in failure"}, 500)
        self._deliver(answer, entry)

    # Delivery --------------------------------------------------------------------------------------
    def _deliver(self, answer: Answer, entry: dict) -> None:
        scenario = self.server.scenario
        release = scenario.release_event()
        if answer.drop:
            scenario.set_status(entry, "dropped")
            self.close_connection = True
            return
        if answer.no_answer:
            scenario.set_status(entry, "no-answer")
            self._wait(math.inf, release)
            self.close_connection = True
            return
        if answer.delay and not self._wait(answer.delay, release):
            scenario.set_status(entry, "client-gone")
            self.close_connection = True
            return
        status, headers, body = answer.status, list(answer.headers), answer.body
        if answer.ranged and status == 200:
            status, headers, body = self._apply_range(headers, body)
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if not any(k.lower() == "cache-control" for k, _ in headers):
            self.send_header("Cache-Control", "no-store")
        if answer.ranged:
            self.send_header("Accept-Ranges", "bytes")
        if answer.endless_body:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(body)))
        # Logged before the head leaves: a client that has read it must find the status.
        scenario.set_status(entry, status)
        self.end_headers()
        if self.command == "HEAD":
            return
        try:
            if answer.stall_after_headers and not self._wait(answer.stall_after_headers, release):
                self.close_connection = True
                return
            if answer.endless_body:
                self._trickle(body, release)
                self.close_connection = True
                return
            self.wfile.write(body)
        except (ConnectionError, ssl.SSLError, socket.timeout):
            self.close_connection = True

    def _apply_range(self, headers: list, body: bytes):
        """Honours one "bytes=" range of a static file (media players seek with them)."""
        match = _RANGE.match(self.headers.get("Range", "").strip())
        if not match or not (match.group(1) or match.group(2)):
            return 200, headers, body
        size = len(body)
        if match.group(1):
            start = int(match.group(1))
            end = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
        else:
            start, end = max(0, size - int(match.group(2))), size - 1
        if start >= size or start > end:
            return 416, headers + [["Content-Range", "bytes */%d" % size]], b""
        return 206, headers + [["Content-Range", "bytes %d-%d/%d" % (start, end, size)]], body[start:end + 1]

    def _trickle(self, body: bytes, release: threading.Event) -> None:
        if body:
            self.wfile.write(b"%x\r\n%s\r\n" % (len(body), body))
        while not release.is_set() and not self.server.stop.is_set():
            if self._client_gone(TRICKLE_PERIOD):
                return
            self.wfile.write(b"1\r\n \r\n")

    def _wait(self, seconds: float, release: threading.Event) -> bool:
        """Waits the given time, until released or the service stops; False when the client left."""
        deadline = time.monotonic() + seconds
        while True:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or release.is_set() or self.server.stop.is_set():
                return True
            if self._client_gone(min(remaining, 0.2)):
                return False

    def _client_gone(self, timeout: float) -> bool:
        sock = self.connection
        try:
            readable, _, _ = select.select([sock], [], [], timeout)
            if not readable and not sock.pending():
                return False
            sock.settimeout(0.5)
            try:
                return sock.recv(1) == b""
            finally:
                sock.settimeout(IDLE_TIMEOUT)
        except (ssl.SSLWantReadError, socket.timeout):
            return False
        except (OSError, ValueError):
            return True
