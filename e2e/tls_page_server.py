"""A tiny HTTPS server on loopback for tests that need a remote page of their own."""

import http.server
import os
import ssl
import threading

from harness import CLIENT_SECONDS, EXIT_SECONDS, call_with_limit, run_client


def make_certificate(directory):
    """A self-signed certificate for localhost; gives (certificate path, key path)."""
    cert = os.path.join(directory, "page-cert.pem")
    key = os.path.join(directory, "page-key.pem")
    run_client(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost",
                "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", key, "-out", cert], os.environ,
               f"openssl to make a certificate in {directory}")
    return cert, key


class PageServer:
    def __init__(self, directory, pages):
        self.cert, key = make_certificate(directory)
        pages = dict(pages)
        served = self.served = []

        class Handler(http.server.BaseHTTPRequestHandler):
            timeout = CLIENT_SECONDS

            def setup(self):
                super().setup()
                # The handshake runs here, on the request's own thread, within the timeout: in the
                # server's accept, a client that never finishes it would hold up every other
                # request and the shutdown.
                try:
                    self.connection.do_handshake()
                    self.handshaken = True
                except OSError:
                    # The client left or fell silent: nothing to answer.
                    self.handshaken = False

            def handle(self):
                if self.handshaken:
                    super().handle()

            def do_GET(self):
                served.append(self.path)
                body = pages.get(self.path.split("?")[0])
                if body is None:
                    self.send_error(404)
                    return
                data = body.encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True, do_handshake_on_connect=False)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"https://localhost:{self.port}{path}"

    def close(self, timeout=EXIT_SECONDS):
        try:
            call_with_limit(self.httpd.shutdown, f"the page server on port {self.port} to stop", timeout)
        finally:
            self.httpd.server_close()
