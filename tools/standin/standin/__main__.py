"""Runs the stand-in service until SIGTERM or SIGINT (or, with --exit-on-stdin-eof, until its
standard input closes, so it cannot outlive the test process that started it).

When the listeners are up it prints one JSON line to standard output:
{"origin", "foreign_origin", "control_url", "service_port", "foreign_port", "control_port",
 "ca_file", "server_cert"}; it writes nothing else there. Diagnostics go to standard error.
"""
import argparse
import json
import os
import signal
import sys
import threading
import time

from . import tls
from .control import ControlServer
from .data import DEFAULT_VIDEO_CHANNEL_ID, default_data
from .httpd import TlsServer
from .routes import Router
from .scenario import Scenario


def _wait_for_eof(done: threading.Event) -> None:
    # Raw reads: a daemon thread blocked inside sys.stdin's buffer would abort interpreter exit.
    while os.read(0, 4096):
        pass
    done.set()


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m standin", description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cert-dir", required=True, help="where the test CA and server certificate live")
    parser.add_argument("--host", default="localhost", help='host name in the origins ("localhost" or "127.0.0.1")')
    parser.add_argument("--service-port", type=int, default=0, help="service port (0: a free one)")
    parser.add_argument("--foreign-port", type=int, default=0, help="port of the other-origin page (0: a free one)")
    parser.add_argument("--control-port", type=int, default=0, help="control API port (0: a free one)")
    parser.add_argument("--video-channel-id", default=DEFAULT_VIDEO_CHANNEL_ID)
    parser.add_argument("--exit-on-stdin-eof", action="store_true")
    args = parser.parse_args(argv)
    if args.host not in ("localhost", "127.0.0.1"):
        parser.error("the certificate covers only localhost and 127.0.0.1")

    paths = tls.ensure_certificates(args.cert_dir)
    context = tls.server_context(paths)
    stop = threading.Event()

    # The data and routes need the origins, which need the ports: bind first, then wire up.
    service = TlsServer(args.service_port, context, "service", None, None, stop)
    foreign = TlsServer(args.foreign_port, context, "foreign", None, None, stop)
    origin = "https://%s:%d" % (args.host, service.port)
    foreign_origin = "https://%s:%d" % (args.host, foreign.port)
    scenario = Scenario(lambda: default_data(int(time.time() * 1000), origin, args.video_channel_id))
    router = Router(scenario, origin, foreign_origin)
    for server in (service, foreign):
        server.scenario, server.router = scenario, router
    info = {"origin": origin, "foreign_origin": foreign_origin,
            "service_port": service.port, "foreign_port": foreign.port,
            "ca_file": paths.ca_file, "server_cert": paths.server_cert}
    control = ControlServer(args.control_port, scenario, info)
    info.update(control_port=control.port, control_url="http://127.0.0.1:%d" % control.port)

    servers = (service, foreign, control)
    for server in servers:
        threading.Thread(target=server.serve_forever, args=(0.1,), name="standin-%s" % type(server).__name__,
                         daemon=True).start()

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())
    if args.exit_on_stdin_eof:
        threading.Thread(target=_wait_for_eof, args=(done,), daemon=True).start()

    sys.stdout.write(json.dumps(info) + "\n")
    sys.stdout.flush()
    while not done.wait(0.2):
        pass
    stop.set()
    scenario.release()
    for server in servers:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
