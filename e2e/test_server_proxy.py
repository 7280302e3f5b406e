"""The server-request command through the real program: the page calls `http_request`, the
shell checks the request against the endpoint allow-list and carries it to the stand-in service,
whose request log shows what actually went out.

Most cases use `/api/plumoki/desktop-release` (and `/api/onair`, `/api/plumoki/desktop-alerts`):
GET endpoints without a query that the page itself never calls, so every request the log shows
there is one of this test's. The page's own pollers keep talking to the other endpoints meanwhile.
"""

import base64
import json
import unittest

import ui
from harness import POST_COMMAND, SERVICE_ORIGIN, Session, wait_for

# The stand-in listens on the compiled-in origin's port: one test process at a time.
from service_port import setUpModule, tearDownModule  # noqa: E402,F401

ORIGIN = SERVICE_ORIGIN or "https://localhost:47443"
RELEASE = "/api/plumoki/desktop-release"
REFUSED = "허용되지 않은 서버 요청이에요."
UNPARSABLE = "요청 주소가 올바르지 않아요."
NOT_A_METHOD = "지원하지 않는 요청 방식이에요."
WRONG_METHOD = "이 API에서 허용하지 않는 요청 방식이에요."
NO_CONNECTION = "플루모키 서버에 연결하지 못했어요."
BODY_UNREAD = "서버 응답을 읽지 못했어요."
ACCEPT = "application/json, application/xml, text/xml, */*"
USER_AGENT = "PlumokiDesktop/0.7.31"

# Runs the calls one after another (so the log order is the call order); each gives {ok} or {error}.
CALL_ALL = POST_COMMAND + """
const call = async (args) => {
  try {
    return {ok: await postCommand('http_request', args)};
  } catch (error) {
    return {error: String(error && error.message || error)};
  }
};
const out = [];
for (const args of %s) out.push(await call(args));
return out;
"""


def url(path, origin=ORIGIN):
    return origin + path


def host_and_port(origin=ORIGIN):
    return origin.split("://", 1)[1]


def call_all(session, argument_list):
    return session.eval("main", CALL_ALL % json.dumps(argument_list))


def request_all(session, requests):
    return call_all(session, [{"request": request} for request in requests])


def request(session, **request_fields):
    return request_all(session, [request_fields])[0]


def header(entry, name):
    values = [value for key, value in entry["headers"] if key.lower() == name.lower()]
    return values[0] if values else None


def start_service_and_program(test_case_class):
    """One stand-in and one program for a test class, both torn down with the class."""
    session = Session()
    test_case_class.addClassCleanup(session.close)
    return session, ui.start_with_standin(test_case_class, session)


class ProxyTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.session, cls.service = start_service_and_program(cls)

    def setUp(self):
        self.service.reset()
        self.addCleanup(self.service.release)

    def assert_answers(self, results, expected, cases):
        self.assertEqual(len(results), len(expected))
        for case, result, want in zip(cases, results, expected):
            with self.subTest(case=case):
                self.assertEqual(result, want)


class AllowListTest(ProxyTestCase):
    def test_urls_outside_the_rules_are_refused_before_anything_is_sent(self):
        hp = host_and_port()
        host, port = hp.rsplit(":", 1)
        # The test build's origin carries a port (the stand-in needs no privileged one), so the
        # port rule is "the configured port and no other": here the default port, written or
        # left out, is the wrong one, just as any explicit port but 443 is in a release build.
        other_port = str(int(port) + 1)
        cases = [
            ("https://%s%s" % (host, RELEASE), REFUSED),
            ("https://%s:443%s" % (host, RELEASE), REFUSED),
            ("https://%s:%s%s" % (host, other_port, RELEASE), REFUSED),
            ("http://%s%s" % (hp, RELEASE), REFUSED),
            ("wss://%s%s" % (hp, RELEASE), REFUSED),
            ("https://www.%s%s" % (hp, RELEASE), REFUSED),
            ("https://127.0.0.1:%s%s" % (port, RELEASE), REFUSED),
            ("https://%s.:%s%s" % (host, port, RELEASE), REFUSED),
            ("https://user@%s%s" % (hp, RELEASE), REFUSED),
            ("https://:secret@%s%s" % (hp, RELEASE), REFUSED),
            ("https://user:secret@%s%s" % (hp, RELEASE), REFUSED),
            (url(RELEASE + "#"), REFUSED),
            (url(RELEASE + "#top"), REFUSED),
            (url(RELEASE.upper()), REFUSED),
            (url("/api/plumoki/Desktop-release"), REFUSED),
            (url(RELEASE + "/"), REFUSED),
            (url("/" + RELEASE), REFUSED),
            (url(RELEASE + "?"), REFUSED),
            (url(RELEASE + "?view=overlay"), REFUSED),
            (url("/api/plumoki/desktop-release.json"), REFUSED),
            (url("/api/plumoki/avatar-palettes/file?kind=hair&id=x"), REFUSED),
            (url("/api/spy"), REFUSED),
            (url("/api/spy?view=OVERLAY"), REFUSED),
            (url("/api/spy?View=overlay"), REFUSED),
            (url("/api/spy?view=overlay&view=overlay"), REFUSED),
            (url("/api/spy?view=overlay&page=2"), REFUSED),
            (url("/api/spy?path=%2Foctopull%2Foverlay"), REFUSED),
            (url("/api/octopull-relay?view=overlay"), REFUSED),
            (url("/api/octopull-relay?path=%2Foctopull%2Foverlay%2F"), REFUSED),
            ("https://", UNPARSABLE),
            ("not a url", UNPARSABLE),
            ("/api/plumoki/desktop-release", UNPARSABLE),
            ("", UNPARSABLE),
            ("https://%s:99999%s" % (host, RELEASE), UNPARSABLE),
        ]
        since = self.service.mark()
        results = request_all(self.session, [{"url": u, "method": "GET"} for u, _ in cases])
        self.assert_answers(results, [{"error": e} for _, e in cases], [u for u, _ in cases])

        # Nothing of it reached the service: not the release path in any spelling, and no
        # room lookup with a query other than the page's own.
        leaked = [e for e in self.service.requests(since=since)
                  if e["path"].lower().strip("/").endswith("desktop-release")
                  or e["path"].lower().startswith("/api/plumoki/desktop-release")
                  or (e["path"] in ("/api/spy", "/api/octopull-relay")
                      and e["query"] not in ("view=overlay", "path=%2Foctopull%2Foverlay"))]
        self.assertEqual(leaked, [])

    def test_urls_inside_the_rules_are_sent_in_their_parsed_form(self):
        self.service.patch_data("rooms", {"spy": "SPY1", "octopull": "OCTO"})
        host, port = host_and_port().rsplit(":", 1)
        spy = {"status": 200, "body": json.dumps({"roomCode": "SPY1"}),
               "contentType": "application/json; charset=utf-8"}
        octo = dict(spy, body=json.dumps({"roomCode": "OCTO"}))
        status, _, raw = self.service.fetch(RELEASE)
        self.assertEqual(status, 200)
        release_body = raw.decode("utf-8")
        release = {"status": 200, "body": release_body, "contentType": "application/json; charset=utf-8"}
        # (as the page writes it, what is sent and reported as the final URL, answer)
        cases = [
            # The configured port written out is the origin itself (a release build's 443).
            (url(RELEASE), url(RELEASE), release),
            ("https://%s:0%s%s" % (host, port, RELEASE), url(RELEASE), release),
            ("HTTPS://%s%s" % (host_and_port(), RELEASE), url(RELEASE), release),
            ("https://%s:%s%s" % (host.upper(), port, RELEASE), url(RELEASE), release),
            (url("/api/plumoki/x/../desktop-release"), url(RELEASE), release),
            (url("/api/./plumoki/desktop-release"), url(RELEASE), release),
            (url("/api/spy?view=overlay"), url("/api/spy?view=overlay"), spy),
            (url("/api/spy?view=overlay&"), url("/api/spy?view=overlay&"), spy),
            (url("/api/spy?&&view=overlay"), url("/api/spy?&&view=overlay"), spy),
            (url("/api/spy?view=%6Fverlay"), url("/api/spy?view=%6Fverlay"), spy),
            (url("/api/octopull-relay?path=%2Foctopull%2Foverlay"),
             url("/api/octopull-relay?path=%2Foctopull%2Foverlay"), octo),
            (url("/api/octopull-relay?path=/octopull/overlay"),
             url("/api/octopull-relay?path=/octopull/overlay"), octo),
        ]
        since = self.service.mark()
        results = request_all(self.session, [{"url": u, "method": "GET"} for u, _, _ in cases])
        self.assert_answers(results, [{"ok": dict(answer, finalUrl=final)} for _, final, answer in cases],
                            [u for u, _, _ in cases])

        # The release requests arrived at the normalised path, once each.
        sent = [e for e in self.service.requests(path=RELEASE, since=since)]
        self.assertEqual(len(sent), 6)
        self.assertTrue(all(header(e, "Host") == host_and_port() for e in sent), sent)

    # WebKit's reply channel carries objects as hash maps, so the answer comes as JSON text:
    # compact, with the keys in their fixed order, whatever order a hash map would give.
    def test_the_result_keeps_its_field_order(self):
        texts = self.session.eval("main", """
            return await Promise.all(Array.from({length: 24}, () =>
                window.webkit.messageHandlers.plumoki.postMessage(
                    {cmd: 'http_request', args: {request: {url: %s, method: 'GET'}}})));""" % json.dumps(url(RELEASE)))
        for text in texts:
            self.assertIsInstance(text, str)
            self.assertEqual(list(json.loads(text)), ["status", "body", "contentType", "finalUrl"])
            self.assertEqual(json.dumps(json.loads(text), ensure_ascii=False, separators=(",", ":")), text)

    def test_methods_are_checked_after_the_url(self):
        messages = url("/api/plumoki/messages")
        cases = [
            (url(RELEASE), "get", WRONG_METHOD),
            (url(RELEASE), "Get", WRONG_METHOD),
            (url(RELEASE), "POST", WRONG_METHOD),
            (url(RELEASE), "HEAD", WRONG_METHOD),
            (url(RELEASE), "PUT", WRONG_METHOD),
            (url(RELEASE), "OPTIONS", WRONG_METHOD),
            (url(RELEASE), "BREW", WRONG_METHOD),
            (messages, "GET", WRONG_METHOD),
            (messages, "post", WRONG_METHOD),
            (url(RELEASE), "", NOT_A_METHOD),
            (url(RELEASE), "GE T", NOT_A_METHOD),
            (url(RELEASE), "GET ", NOT_A_METHOD),
            (url(RELEASE), "GET\r\nX-Injected: 1", NOT_A_METHOD),
            (url(RELEASE), "GÉT", NOT_A_METHOD),
            (url(RELEASE), "(GET)", NOT_A_METHOD),
            # The URL is judged first: a refused or unparsable URL hides the method's fault.
            (url(RELEASE + "/"), "", REFUSED),
            (url(RELEASE + "/"), "get", REFUSED),
            ("nonsense", "GE T", UNPARSABLE),
        ]
        since = self.service.mark()
        results = request_all(self.session, [{"url": u, "method": m} for u, m, _ in cases])
        self.assert_answers(results, [{"error": e} for _, _, e in cases], [(u, m) for u, m, _ in cases])
        # No mailbox is set up, so the page sends nothing to the mailbox endpoint on its own.
        leaked = [e for e in self.service.requests(since=since)
                  if e["path"].startswith(RELEASE) or e["path"] == "/api/plumoki/messages"]
        self.assertEqual(leaked, [])

    def test_request_argument_forms(self):
        release = url(RELEASE)
        accepted = [
            {"request": {"url": release, "method": "GET"}},
            {"request": {"url": release, "method": "GET", "body": None}},
            {"request": {"url": release, "method": "GET", "extra": "ignored"}},
            {"request": [release, "GET", None]},
        ]
        # Bridge argument errors: not one of the command's sentences, and nothing is sent.
        rejected = [
            {"request": [release, "GET"]},
            {"request": [release, "GET", None, None]},
            {"request": [release, 1, None]},
            {"request": {"url": release}},
            {"request": {"method": "GET"}},
            {"request": {"url": None, "method": "GET"}},
            {"request": {"url": release, "method": 7}},
            {"request": release},
            {"request": None},
            {},
        ]
        since = self.service.mark()
        results = call_all(self.session, accepted + rejected)
        for args, result in zip(accepted, results[:len(accepted)]):
            with self.subTest(args=args):
                self.assertEqual(result.get("ok", {}).get("status"), 200, result)
        for args, result in zip(rejected, results[len(accepted):]):
            with self.subTest(args=args):
                self.assertIn("error", result)
                self.assertIn("request", result["error"])
                self.assertFalse(result["error"].endswith("요."), result["error"])
        self.assertEqual(len(self.service.requests(path=RELEASE, since=since)), len(accepted))


class ExchangeTest(ProxyTestCase):
    def test_headers_sent_with_every_request(self):
        since = self.service.mark()
        self.assertEqual(request(self.session, url=url(RELEASE), method="GET")["ok"]["status"], 200)
        [entry] = self.service.requests(path=RELEASE, since=since)
        self.assertEqual(header(entry, "User-Agent"), USER_AGENT)
        self.assertEqual(header(entry, "Accept"), ACCEPT)
        self.assertEqual([k for k, _ in entry["headers"] if k.lower() == "accept"], ["Accept"])
        self.assertIsNone(header(entry, "Content-Type"))
        self.assertIsNone(header(entry, "Cookie"))
        self.assertEqual(entry["body"], "")

    def test_bodies_sent_as_compact_json_and_none_for_null(self):
        messages = url("/api/plumoki/messages")
        body = {"action": "check_reply", "accessCode": "123456", "note": "답장 \"확인\"", "n": [1, 2.5, None]}
        cases = [
            {"url": messages, "method": "POST"},
            {"url": messages, "method": "POST", "body": None},
            [messages, "POST", None],
            {"url": messages, "method": "POST", "body": body},
            [messages, "POST", body],
            {"url": messages, "method": "POST", "body": "plain string"},
            {"url": messages, "method": "POST", "body": 0},
            {"url": messages, "method": "POST", "body": False},
            {"url": url(RELEASE), "method": "GET", "body": {"looking": "up"}},
        ]
        since = self.service.mark()
        results = call_all(self.session, [{"request": case} for case in cases])
        # The stand-in's mailbox judges the body; any answer at all is a result here.
        self.assertTrue(all("ok" in result for result in results), results)
        sent = [e for e in self.service.requests(since=since)
                if e["path"] in ("/api/plumoki/messages", RELEASE)]
        self.assertEqual(len(sent), len(cases))

        def compact(value):
            return json.dumps(value, ensure_ascii=False, separators=(",", ":"))

        expected = [None, None, None, body, body, "plain string", 0, False, {"looking": "up"}]
        for case, entry, want in zip(cases, sent, expected):
            with self.subTest(case=case):
                method = case["method"] if isinstance(case, dict) else case[1]
                self.assertEqual(entry["method"], method)
                if want is None:
                    self.assertEqual(entry["body"], "")
                    self.assertIsNone(header(entry, "Content-Type"))
                    self.assertIn(header(entry, "Content-Length"), (None, "0"))
                else:
                    self.assertEqual(header(entry, "Content-Type"), "application/json")
                    self.assertEqual(entry["json"], want)
                    # Compact: no whitespace between tokens (key order is the shell's own).
                    self.assertEqual(entry["body"], compact(json.loads(entry["body"])))

    def test_any_status_is_an_ordinary_result(self):
        self.service.script(RELEASE, {"status": 404, "body": {"error": "없어요"}},
                            {"status": 500, "body_text": "내부 오류"},
                            {"status": 204, "body_text": ""},
                            {"status": 418, "body_text": "not json {"},
                            {"status": 301, "body_text": "moved",
                             "headers": {"Location": url("/api/onair")}})
        since = self.service.mark()
        results = request_all(self.session, [{"url": url(RELEASE), "method": "GET"}] * 5)
        plain = "text/plain; charset=utf-8"
        expected = [
            {"status": 404, "body": json.dumps({"error": "없어요"}, ensure_ascii=False),
             "contentType": "application/json; charset=utf-8"},
            {"status": 500, "body": "내부 오류", "contentType": plain},
            {"status": 204, "body": "", "contentType": plain},
            {"status": 418, "body": "not json {", "contentType": plain},
            # A redirect is not followed: the answer and its address are the first ones.
            {"status": 301, "body": "moved", "contentType": plain},
        ]
        self.assert_answers(results, [{"ok": dict(e, finalUrl=url(RELEASE))} for e in expected],
                            [e["status"] for e in expected])
        self.assertEqual(len(self.service.requests(path=RELEASE, since=since)), 5)
        self.assertEqual(self.service.requests(path="/api/onair", since=since), [])

    def test_body_and_content_type_decoding(self):
        # (raw body, Content-Type header values as sent, expected body, expected contentType)
        cases = [
            (b"ok \xff\xfe end \xe2\x82", [["Content-Type", "text/plain"]], "ok \ufffd\ufffd end \ufffd", "text/plain"),
            (b"\xc3\xa9t\xc3", [["Content-Type", "text/plain; charset=latin-1"]], "\u00e9t\ufffd",
             "text/plain; charset=latin-1"),
            (b"\xed\xa0\x80!", [["Content-Type", "application/json"]], "\ufffd\ufffd\ufffd!", "application/json"),
            ("caf\u00e9".encode("latin-1"), [["Content-Type", "text/plain; name=caf\u00e9"]], "caf\ufffd", ""),
            (b"{}", [["Content-Type", "application/json;\tcharset=utf-8"]], "{}", "application/json;\tcharset=utf-8"),
        ]
        self.service.script(RELEASE, *[{"body_base64": base64.b64encode(raw).decode("ascii"), "headers": headers}
                                       for raw, headers, _, _ in cases])
        results = request_all(self.session, [{"url": url(RELEASE), "method": "GET"}] * len(cases))
        self.assert_answers(
            results,
            [{"ok": {"status": 200, "body": body, "contentType": ct, "finalUrl": url(RELEASE)}}
             for _, _, body, ct in cases],
            [raw for raw, _, _, _ in cases])

    def test_connection_closed_without_an_answer(self):
        self.service.script(RELEASE, {"drop": True, "times": "always"})
        self.assertEqual(request(self.session, url=url(RELEASE), method="GET"), {"error": NO_CONNECTION})
        self.assertIn("dropped", [e["status"] for e in self.service.requests(path=RELEASE)])

    # A request the server read and then answered with a closed connection may already have
    # acted: a POST is not sent again, and the call fails. (A GET on a reused connection may be
    # resent, as HTTP allows for methods that can be repeated.)
    def test_a_post_whose_connection_closes_unanswered_is_not_sent_again(self):
        messages = url("/api/plumoki/messages")
        body = {"action": "check_reply", "accessCode": "123456"}
        path = messages[len(ORIGIN):]
        # A first exchange leaves a kept-alive connection that a second one could reuse.
        self.assertEqual(request(self.session, url=messages, method="POST", body=body)["ok"]["status"], 200)
        since = self.service.mark()
        self.service.script(path, {"drop": True})
        result = request(self.session, url=messages, method="POST", body=body)
        self.assertEqual(result, {"error": NO_CONNECTION})
        self.assertEqual([e["status"] for e in self.service.requests(path=path, since=since)], ["dropped"])


class TimeLimitTest(ProxyTestCase):
    # The 15-second limit covers the whole exchange; the elapsed bounds only tell that the
    # failure came from that limit and not from something quicker or a hang.
    def test_stalled_answers_end_at_the_time_limit(self):
        self.service.script(RELEASE, {"stall_after_headers": 120})
        self.service.script("/api/plumoki/desktop-alerts", {"endless_body": True, "body_text": "{"})
        self.service.script("/api/onair", {"no_answer": True})
        results = self.session.eval("main", """
            const timed = async (url) => {
              const started = performance.now();
              try {
                await window.webkit.messageHandlers.plumoki.postMessage(
                    {cmd: 'http_request', args: {request: {url, method: 'GET'}}});
                return {ok: true};
              } catch (error) {
                return {error: String(error && error.message || error),
                        seconds: (performance.now() - started) / 1000};
              }
            };
            return await Promise.all(%s.map(timed));""" % json.dumps(
            [url(RELEASE), url("/api/plumoki/desktop-alerts"), url("/api/onair")]))
        expected = [BODY_UNREAD, BODY_UNREAD, NO_CONNECTION]
        for result, error in zip(results, expected):
            with self.subTest(error=error):
                self.assertEqual(result.get("error"), error, result)
                self.assertGreaterEqual(result["seconds"], 14)
                self.assertLessEqual(result["seconds"], 25)
        # The stalled head did go out with its status before the limit cut the body off.
        self.assertEqual([e["status"] for e in self.service.requests(path=RELEASE)], [200])
        self.assertEqual([e["status"] for e in self.service.requests(path="/api/onair")], ["no-answer"])


class ConcurrencyTest(ProxyTestCase):
    def test_many_requests_in_flight_at_once_all_answer(self):
        count = 30
        # Every answer is held until released, so all of them must be in flight together.
        self.service.script(RELEASE, {"delay": 120, "times": "always"})
        self.session.eval("main", POST_COMMAND + """
            window.__proxyCalls = Array.from({length: %d}, (_, i) =>
              postCommand('http_request', {request: {url: %s, method: 'GET'}})
              .then(answer => ({ok: answer}), error => ({error: String(error && error.message || error)})));
            return null;""" % (count, json.dumps(url(RELEASE))))
        wait_for(lambda: len([e for e in self.service.requests(path=RELEASE) if e["status"] is None]) == count,
                 timeout=30, what="%d held requests" % count)
        # The main thread still answers while they are all waiting.
        self.assertEqual(self.session.window("main")["label"], "main")
        self.assertEqual(self.session.eval("main", "return 1 + 1"), 2)

        self.service.release()
        results = self.session.eval("main", "return await Promise.all(window.__proxyCalls);")
        self.assertEqual(len(results), count)
        for result in results:
            self.assertEqual(result.get("ok", {}).get("status"), 200, result)
        self.assertTrue(all(e["status"] == 200 for e in self.service.requests(path=RELEASE)))


class CookieJarTest(ProxyTestCase):
    def test_cookies_are_kept_across_calls_and_forgotten_on_restart(self):
        session, service = self.session, self.service

        service.set_cookie("plumoki_session", "abc123", "Path=/; Secure; HttpOnly")
        first = request(session, url=url(RELEASE), method="GET")
        self.assertEqual(first["ok"]["status"], 200)
        # The service stops setting it; the jar still has it, for any path of the service.
        service.clear_cookies()
        since = service.mark()
        results = request_all(session, [{"url": url(RELEASE), "method": "GET"},
                                        {"url": url("/api/onair"), "method": "GET"}])
        self.assertTrue(all(r["ok"]["status"] == 200 for r in results), results)
        later = [e for e in service.requests(since=since) if e["path"] in (RELEASE, "/api/onair")]
        self.assertEqual([e["cookies"] for e in later], [{"plumoki_session": "abc123"}] * 2)

        # The jar lives in memory only: a new process starts without it.
        session.stop()
        since = service.mark()
        session.start(service.test_env())
        ui.wait_for_page_start_requests(service, since)
        self.assertEqual(request(session, url=url(RELEASE), method="GET")["ok"]["status"], 200)
        [entry] = service.requests(path=RELEASE, since=since)
        self.assertEqual(entry["cookies"], {})
        self.assertIsNone(header(entry, "Cookie"))
        # Nothing the restarted page sent carried it either.
        self.assertEqual([e for e in service.requests(since=since) if e["cookies"]], [])


if __name__ == "__main__":
    unittest.main()
