"""The control API: plain HTTP on a loopback port of its own, JSON in and out.

  GET    /health                 {"ok": true}
  GET    /info                   origins, ports and certificate paths
  POST   /reset                  default data, no scripts, no cookies, empty log; held connections released
  POST   /release                end every held stall, endless body and unanswered connection
  POST   /script                 {"path", "method"?, "query"?, "answers": [answer, ...]}
  GET    /script                 the scripted answers still waiting
  GET    /log?path=&method=&since=&listener=   {"entries": [...]}
  GET    /log/mark               {"seq": n}: the newest request's seq so far (0 before any)
  DELETE /log                    empty the request log
  GET    /data                   {"names": [...]}
  GET    /data/<name>            one data set
  PUT    /data/<name>            replace it
  PATCH  /data/<name>            JSON merge patch (RFC 7386); answers the result
  POST   /cookies                {"name", "value", "attributes"?}: set on every later service answer
  GET    /cookies                the Set-Cookie lines in force
  DELETE /cookies                stop setting cookies
"""
import http.server
import json
import sys
from urllib.parse import parse_qsl

from .scenario import SpecError


class ControlServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, port: int, scenario, info: dict):
        self.scenario = scenario
        self.info = info
        super().__init__(("127.0.0.1", port), ControlHandler)

    def server_bind(self):
        # Skips the reverse name look-up of HTTPServer.server_bind.
        http.server.socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]

    @property
    def port(self) -> int:
        return self.server_address[1]


class ControlHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("[control] %s\n" % (fmt % args))

    def do_GET(self):
        self._dispatch()

    do_POST = do_PUT = do_PATCH = do_DELETE = do_GET

    def _send(self, status: int, value) -> None:
        body = json.dumps(value, ensure_ascii=False).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _json_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        return json.loads(raw.decode("utf-8")) if raw else None

    def _dispatch(self):
        path, _, query = self.path.partition("?")
        params = dict(parse_qsl(query))
        scenario = self.server.scenario
        method = self.command
        try:
            body = self._json_body()
        except ValueError:
            return self._send(400, {"error": "body is not JSON"})
        try:
            if (method, path) == ("GET", "/health"):
                return self._send(200, {"ok": True})
            if (method, path) == ("GET", "/info"):
                return self._send(200, self.server.info)
            if (method, path) == ("POST", "/reset"):
                scenario.reset()
                return self._send(200, {"ok": True})
            if (method, path) == ("POST", "/release"):
                scenario.release()
                return self._send(200, {"ok": True})
            if path == "/script":
                return self._script(method, body)
            if (method, path) == ("GET", "/log/mark"):
                return self._send(200, {"seq": scenario.last_seq()})
            if path == "/log":
                if method == "DELETE":
                    scenario.clear_log()
                    return self._send(200, {"ok": True})
                if method == "GET":
                    entries = scenario.log(path=params.get("path"), method=params.get("method"),
                                           since=int(params.get("since", 0)), listener=params.get("listener"))
                    return self._send(200, {"entries": entries})
            if path == "/data" and method == "GET":
                return self._send(200, {"names": scenario.data_names()})
            if path.startswith("/data/"):
                return self._data(method, path[len("/data/"):], body)
            if path == "/cookies":
                return self._cookies(method, body)
        except SpecError as e:
            return self._send(400, {"error": str(e)})
        except KeyError as e:
            return self._send(404, {"error": "unknown data set %s" % e})
        except ValueError as e:
            return self._send(400, {"error": str(e)})
        return self._send(404, {"error": "no such control call: %s %s" % (method, path)})

    def _script(self, method, body):
        scenario = self.server.scenario
        if method == "GET":
            return self._send(200, {"scripts": scenario.pending_scripts()})
        if method != "POST":
            return self._send(405, {"error": "use GET or POST"})
        if not isinstance(body, dict) or not isinstance(body.get("path"), str) or not body["path"].startswith("/"):
            raise SpecError('give "path", an absolute path without query')
        if "?" in body["path"]:
            raise SpecError('give the query in "query", not in "path"')
        answers = body.get("answers")
        if not isinstance(answers, list) or not answers:
            raise SpecError('give "answers", a non-empty list')
        for key in ("method", "query"):
            if body.get(key) is not None and not isinstance(body[key], str):
                raise SpecError("%s must be a string" % key)
        scenario.add_script(body["path"], answers, method=body.get("method"), query=body.get("query"))
        return self._send(200, {"ok": True})

    def _data(self, method, name, body):
        scenario = self.server.scenario
        if method == "GET":
            return self._send(200, scenario.data(name))
        if method in ("PUT", "PATCH") and body is None:
            raise SpecError("give the data as a JSON body")
        if method == "PUT":
            scenario.replace_data(name, body)
            return self._send(200, {"ok": True})
        if method == "PATCH":
            return self._send(200, scenario.patch_data(name, body))
        return self._send(405, {"error": "use GET, PUT or PATCH"})

    def _cookies(self, method, body):
        scenario = self.server.scenario
        if method == "GET":
            return self._send(200, {"cookies": scenario.cookies()})
        if method == "DELETE":
            scenario.clear_cookies()
            return self._send(200, {"ok": True})
        if method == "POST":
            if not isinstance(body, dict) or not isinstance(body.get("name"), str) \
                    or not isinstance(body.get("value"), str) or not isinstance(body.get("attributes", ""), str):
                raise SpecError('give "name" and "value" (strings) and optionally "attributes"')
            scenario.set_cookie(body["name"], body["value"], body.get("attributes", ""))
            return self._send(200, {"ok": True})
        return self._send(405, {"error": "use GET, POST or DELETE"})
