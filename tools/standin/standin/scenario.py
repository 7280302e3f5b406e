"""Scenario state shared by the service listeners and the control API.

Holds the data sets, the scripted answers waiting per endpoint, the cookies the service sets,
the request log, and the release signal that ends held connections. Every method takes the
one lock, so listeners and control calls may run on any thread.
"""
import base64
import copy
import dataclasses
import json
import threading
import time

LOG_LIMIT = 20000  # oldest entries are dropped past this many


@dataclasses.dataclass
class Answer:
    """One HTTP answer and how to deliver it."""
    status: int = 200
    headers: list = dataclasses.field(default_factory=list)  # [name, value] pairs, repeats allowed
    body: bytes = b""
    ranged: bool = False            # a static file: Range requests are honoured
    delay: float = 0.0              # seconds before anything is sent
    stall_after_headers: float = 0.0  # seconds between the head and the body
    endless_body: bool = False      # head, then a body that never ends
    no_answer: bool = False         # read the request, never answer
    drop: bool = False              # close the connection without answering

    def header(self, name: str):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def set_header(self, name: str, value: str) -> None:
        self.headers = [[k, v] for k, v in self.headers if k.lower() != name.lower()] + [[name, value]]


def json_answer(value, status: int = 200) -> Answer:
    return Answer(status=status, headers=[["Content-Type", "application/json; charset=utf-8"]],
                  body=json.dumps(value, ensure_ascii=False).encode("utf-8"))


class SpecError(ValueError):
    pass


_BEHAVIOUR_KEYS = {"delay", "stall_after_headers", "endless_body", "no_answer", "drop"}
_SPEC_KEYS = {"status", "body", "body_text", "body_base64", "headers", "times"} | _BEHAVIOUR_KEYS


@dataclasses.dataclass
class ScriptedAnswer:
    """A scripted answer as the control API received it (validated)."""
    spec: dict
    remaining: object  # int, or "always"

    @property
    def has_own_answer(self) -> bool:
        """False when only headers or behaviours were scripted: the normal answer is sent with them."""
        return any(k in self.spec for k in ("status", "body", "body_text", "body_base64"))

    def headers(self) -> list:
        given = self.spec.get("headers", [])
        return [[k, v] for k, v in (given.items() if isinstance(given, dict) else given)]

    def build(self) -> Answer:
        spec = self.spec
        answer = Answer(status=spec.get("status", 200))
        if "body" in spec:
            answer = json_answer(spec["body"], answer.status)
        elif "body_text" in spec:
            answer.headers = [["Content-Type", "text/plain; charset=utf-8"]]
            answer.body = spec["body_text"].encode("utf-8")
        elif "body_base64" in spec:
            answer.headers = [["Content-Type", "application/octet-stream"]]
            answer.body = base64.b64decode(spec["body_base64"])
        return self.apply(answer)

    def apply(self, answer: Answer) -> Answer:
        """Puts the scripted headers and behaviours onto an answer."""
        for name, value in self.headers():
            answer.set_header(name, value)
        for key in _BEHAVIOUR_KEYS:
            if key in self.spec:
                setattr(answer, key, self.spec[key])
        return answer


def validate_spec(spec) -> ScriptedAnswer:
    if not isinstance(spec, dict):
        raise SpecError("an answer must be an object")
    unknown = set(spec) - _SPEC_KEYS
    if unknown:
        raise SpecError("unknown answer keys: %s" % ", ".join(sorted(unknown)))
    if len({"body", "body_text", "body_base64"} & set(spec)) > 1:
        raise SpecError("give at most one of body, body_text and body_base64")
    status = spec.get("status", 200)
    if not isinstance(status, int) or isinstance(status, bool) or not 100 <= status <= 999:
        raise SpecError("status must be an integer from 100 to 999")
    if "body_text" in spec and not isinstance(spec["body_text"], str):
        raise SpecError("body_text must be a string")
    if "body_base64" in spec:
        try:
            base64.b64decode(spec["body_base64"], validate=True)
        except (TypeError, ValueError) as e:
            raise SpecError("body_base64 is not base64: %s" % e)
    headers = spec.get("headers", [])
    pairs = headers.items() if isinstance(headers, dict) else headers
    if not isinstance(headers, (dict, list)) or not all(
            isinstance(p, (list, tuple)) and len(p) == 2 and all(isinstance(x, str) for x in p) for p in pairs):
        raise SpecError("headers must be an object of strings or a list of [name, value] pairs")
    for name, value in pairs:
        if not name or any(c in name for c in ":\r\n ") or "\r" in value or "\n" in value:
            raise SpecError("invalid header %r" % name)
    for key in ("delay", "stall_after_headers"):
        value = spec.get(key, 0)
        if not isinstance(value, (int, float)) or isinstance(value, bool) or value < 0:
            raise SpecError("%s must be a number of seconds, at least 0" % key)
    for key in ("endless_body", "no_answer", "drop"):
        if not isinstance(spec.get(key, False), bool):
            raise SpecError("%s must be true or false" % key)
    times = spec.get("times", 1)
    if times != "always" and (not isinstance(times, int) or isinstance(times, bool) or times < 1):
        raise SpecError('times must be a positive integer or "always"')
    return ScriptedAnswer(spec=dict(spec), remaining=times)


def parse_cookies(header_values) -> dict:
    """Name -> value of the pairs in Cookie headers ("a=b; c=d"), read leniently as browsers send them."""
    cookies = {}
    for value in header_values:
        for piece in value.split(";"):
            name, sep, cookie_value = piece.strip().partition("=")
            if sep and name:
                cookies[name] = cookie_value
    return cookies


def _merge_patch(target, patch):
    """JSON merge patch (RFC 7386)."""
    if not isinstance(patch, dict):
        return copy.deepcopy(patch)
    result = dict(target) if isinstance(target, dict) else {}
    for key, value in patch.items():
        if value is None:
            result.pop(key, None)
        else:
            result[key] = _merge_patch(result.get(key), value)
    return result


class Scenario:
    def __init__(self, make_defaults):
        """make_defaults() returns fresh default data sets (called at start and at every reset)."""
        self._make_defaults = make_defaults
        self._lock = threading.Lock()
        self._seq = 0
        self._log = []
        self._scripts = {}
        self._cookies = []
        self._release = threading.Event()
        self._data = make_defaults()

    # Data sets -------------------------------------------------------------------------------------
    def data(self, name: str):
        """A deep copy of one data set (KeyError when unknown)."""
        with self._lock:
            return copy.deepcopy(self._data[name])

    def data_names(self) -> list:
        with self._lock:
            return sorted(self._data)

    def replace_data(self, name: str, value) -> None:
        with self._lock:
            if name not in self._data:
                raise KeyError(name)
            self._data[name] = copy.deepcopy(value)

    def patch_data(self, name: str, patch):
        with self._lock:
            if name not in self._data:
                raise KeyError(name)
            self._data[name] = _merge_patch(self._data[name], patch)
            return copy.deepcopy(self._data[name])

    # Scripted answers ------------------------------------------------------------------------------
    def add_script(self, path: str, answers: list, method=None, query=None) -> None:
        validated = [validate_spec(a) for a in answers]
        with self._lock:
            self._scripts.setdefault((method, path, query), []).extend(validated)

    def take_script(self, method: str, path: str, query: str):
        """The next scripted answer for a request, most specific key first, or None."""
        with self._lock:
            for key in ((method, path, query), (method, path, None), (None, path, query), (None, path, None)):
                queue = self._scripts.get(key)
                if not queue:
                    continue
                head = queue[0]
                if head.remaining != "always":
                    head.remaining -= 1
                    if head.remaining == 0:
                        queue.pop(0)
                return head
        return None

    def pending_scripts(self) -> list:
        with self._lock:
            return [{"method": m, "path": p, "query": q,
                     "answers": [dict(a.spec, remaining=a.remaining) for a in queue]}
                    for (m, p, q), queue in self._scripts.items() if queue]

    # Cookies the service sets ----------------------------------------------------------------------
    def set_cookie(self, name: str, value: str, attributes: str = "") -> None:
        if not name or any(c in name for c in "=;, \t\r\n") or any(c in value for c in ";\r\n"):
            raise SpecError("invalid cookie")
        if "\r" in attributes or "\n" in attributes:
            raise SpecError("invalid cookie attributes")
        line = "%s=%s" % (name, value) + ("; " + attributes if attributes else "")
        with self._lock:
            self._cookies = [c for c in self._cookies if not c.startswith(name + "=")] + [line]

    def clear_cookies(self) -> None:
        with self._lock:
            self._cookies = []

    def cookies(self) -> list:
        with self._lock:
            return list(self._cookies)

    # Request log -----------------------------------------------------------------------------------
    def log_request(self, listener, method, path, query, headers, body: bytes) -> dict:
        try:
            parsed = json.loads(body.decode("utf-8")) if body else None
        except ValueError:
            parsed = None
        entry = {
            "listener": listener, "time": int(time.time() * 1000), "method": method, "path": path,
            "query": query, "headers": [[k, v] for k, v in headers],
            "body": body.decode("utf-8", errors="replace"), "json": parsed,
            "cookies": parse_cookies(v for k, v in headers if k.lower() == "cookie"), "status": None,
        }
        with self._lock:
            self._seq += 1
            entry["seq"] = self._seq
            self._log.append(entry)
            del self._log[:-LOG_LIMIT]
        return entry

    def set_status(self, entry: dict, status) -> None:
        with self._lock:
            entry["status"] = status

    def log(self, path=None, method=None, since=0, listener=None) -> list:
        with self._lock:
            return [copy.deepcopy(e) for e in self._log
                    if e["seq"] > since and (path is None or e["path"] == path)
                    and (method is None or e["method"] == method)
                    and (listener is None or e["listener"] == listener)]

    def last_seq(self) -> int:
        """The seq of the newest request so far (0 before any), also after the log was emptied."""
        with self._lock:
            return self._seq

    def clear_log(self) -> None:
        with self._lock:
            self._log = []

    # Held connections ------------------------------------------------------------------------------
    def release_event(self) -> threading.Event:
        with self._lock:
            return self._release

    def release(self) -> None:
        """Ends every stall, endless body and unanswered connection now held."""
        with self._lock:
            self._release.set()
            self._release = threading.Event()

    def reset(self) -> None:
        self.release()
        defaults = self._make_defaults()
        with self._lock:
            self._data = defaults
            self._scripts = {}
            self._cookies = []
            self._log = []
