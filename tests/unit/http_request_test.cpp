#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http/http_exchange.hpp"
#include "http/root_certificate_store.hpp"
#include "server_proxy/http_request.hpp"
#include "util/utf8.hpp"

namespace plumoki {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// ---- reading the argument ------------------------------------------------------------------

TEST(HttpRequestArgument, ReadsBothFormsAndRejectsTheRest) {
    struct Case {
        json value;
        bool ok;
        std::optional<json> body;
    };
    const Case cases[] = {
        {json::parse(R"({"url":"u","method":"GET"})"), true, std::nullopt},
        {json::parse(R"({"url":"u","method":"GET","body":null})"), true, std::nullopt},
        {json::parse(R"({"url":"u","method":"GET","body":{"a":[1,"x"]},"extra":5})"), true,
         json::parse(R"({"a":[1,"x"]})")},
        {json::parse(R"({"url":"u","method":"GET","body":false})"), true, json(false)},
        {json::parse(R"(["u","GET",null])"), true, std::nullopt},
        {json::parse(R"(["u","GET",{"action":"sync"}])"), true, json::parse(R"({"action":"sync"})")},
        {json::parse(R"(["u","GET"])"), false, std::nullopt},
        {json::parse(R"(["u","GET",null,null])"), false, std::nullopt},
        {json::parse(R"([1,"GET",null])"), false, std::nullopt},
        {json::parse(R"(["u",null,null])"), false, std::nullopt},
        {json::parse(R"({"method":"GET"})"), false, std::nullopt},
        {json::parse(R"({"url":"u"})"), false, std::nullopt},
        {json::parse(R"({"url":7,"method":"GET"})"), false, std::nullopt},
        {json::parse(R"({"url":"u","method":["GET"]})"), false, std::nullopt},
        {json("https://plumoki.example/api/onair"), false, std::nullopt},
        {json(nullptr), false, std::nullopt},
        {json(3), false, std::nullopt},
    };
    for (const Case& c : cases) {
        Result<HttpRequest> request = http_request_from_json(c.value);
        ASSERT_EQ(request.ok(), c.ok) << c.value.dump();
        if (!c.ok) {
            EXPECT_NE(request.error().find("`request`"), std::string::npos) << request.error();
            continue;
        }
        EXPECT_EQ(request->url, "u");
        EXPECT_EQ(request->method, "GET");
        EXPECT_EQ(request->body, c.body) << c.value.dump();
    }
}

TEST(HttpRequestArgument, ResponseKeysKeepTheirOrder) {
    HttpResponse response{404, "{\"error\":\"x\"}", "application/json", "https://plumoki.example/api/onair"};
    EXPECT_EQ(to_json(response).dump(), R"({"status":404,"body":"{\"error\":\"x\"}","contentType":"application/json",)"
                                        R"("finalUrl":"https://plumoki.example/api/onair"})");
}

// ---- the command's answer --------------------------------------------------------------------

struct RecordingReply : Reply {
    std::optional<json> value;
    std::optional<std::string> json_text;  // when the answer went as JSON text
    std::optional<std::string> error;
    int answers = 0;
    void resolve(json v) override {
        value = std::move(v);
        ++answers;
    }
    void resolve_json_text(std::string text) override {
        value = json::parse(text);
        json_text = std::move(text);
        ++answers;
    }
    void reject(std::string message) override {
        error = std::move(message);
        ++answers;
    }
};

TEST(HttpRequestCommand, ArgumentErrorsAreTheBridgesAndRulesAreKorean) {
    const HttpState no_client{};
    const HttpRequestSettings settings{ServiceOrigin{"plumoki.example", std::nullopt}, 15s};
    struct Case {
        json arguments;
        std::string error;
    };
    const Case cases[] = {
        {json::object(), "command `http_request` missing required key `request`"},
        {json::parse(R"({"request":["https://plumoki.example/api/onair","GET"]})"),
         "invalid args `request` for command `http_request`: expected an array of 3 elements"},
        {json::parse(R"({"request":{"url":"https://plumoki.example/api/onair"}})"),
         "invalid args `request` for command `http_request`: missing field `method`"},
        {json::parse(R"({"request":{"url":"nope","method":"GET"}})"), "요청 주소가 올바르지 않아요."},
        {json::parse(R"({"request":{"url":"http://plumoki.example/api/onair","method":""}})"),
         "허용되지 않은 서버 요청이에요."},
        {json::parse(R"({"request":{"url":"https://plumoki.example/api/onair","method":""}})"),
         "지원하지 않는 요청 방식이에요."},
        {json::parse(R"({"request":{"url":"https://plumoki.example/api/onair","method":"GE T"}})"),
         "지원하지 않는 요청 방식이에요."},
        {json::parse(R"({"request":{"url":"https://plumoki.example/api/plumoki/bgm","method":"get"}})"),
         "이 API에서 허용하지 않는 요청 방식이에요."},
        {json::parse(R"({"request":["https://plumoki.example/api/plumoki/bgm","POST",null]})"),
         "이 API에서 허용하지 않는 요청 방식이에요."},
        {json::parse(R"({"request":["https://plumoki.example/api/plumoki/messages","GET",null]})"),
         "이 API에서 허용하지 않는 요청 방식이에요."},
    };
    for (const Case& c : cases) {
        RecordingReply reply;
        run_http_request_command(no_client, c.arguments, reply, settings);
        EXPECT_EQ(reply.answers, 1);
        EXPECT_FALSE(reply.value.has_value());
        EXPECT_EQ(reply.error, c.error) << c.arguments.dump();
    }
}

// ---- decoding the body ------------------------------------------------------------------------

TEST(HttpRequestUtf8, InvalidSequencesBecomeOneReplacementEach) {
    const std::string r = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain \xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80", "plain \xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"\xC3", r},
        {"\xE2\x82 x", r + " x"},
        {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},
        {"\xC0\xAF", r + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xF0\x9F\x98", r},
        {"\x80\xBF", r + r},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(decode_utf8_lossy(input), expected);
}

// ---- against a real HTTPS server --------------------------------------------------------------

class HttpRequestServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char dir_template[] = "/tmp/plumoki-https-test-XXXXXX";
        if (!mkdtemp(dir_template)) return;
        dir_ = dir_template;
        const std::string cert = dir_ + "/cert.pem";
        const std::string key = dir_ + "/key.pem";
        const std::string make_cert =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=localhost "
            "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
            key + " -out " + cert + " >/dev/null 2>&1";
        if (std::system(make_cert.c_str()) != 0) return;
        std::ifstream in(cert);
        std::stringstream pem;
        pem << in.rdbuf();
        auto client = HttpClient::create(pem.str());
        if (!client.ok()) return;
        state_.client = *client;

        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string script = std::string(PLUMOKI_FIXTURES_DIR) + "/https_test_server.py";
        server_ = fork();
        if (server_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execl("/usr/bin/python3", "python3", script.c_str(), cert.c_str(), key.c_str(), nullptr);
            _exit(127);
        }
        close(fds[1]);
        FILE* out = fdopen(fds[0], "r");
        char line[32] = {};
        if (out && std::fgets(line, sizeof line, out)) port_ = std::atoi(line);
        if (out) std::fclose(out);
    }

    static void TearDownTestSuite() {
        if (server_ > 0) {
            kill(server_, SIGTERM);
            waitpid(server_, nullptr, 0);
        }
        state_.client.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    void SetUp() override {
        if (port_ <= 0 || !state_.client) GTEST_SKIP() << "no local HTTPS server (openssl or python3 missing?)";
    }

    static HttpRequestSettings settings(std::chrono::milliseconds limit = 15s) {
        return HttpRequestSettings{ServiceOrigin{"localhost", static_cast<std::uint16_t>(port_)}, limit};
    }
    static std::string url(const std::string& path) { return "https://localhost:" + std::to_string(port_) + path; }

    static Result<HttpResponse> send(const std::string& path, const std::string& method,
                                     std::optional<json> body = std::nullopt, std::chrono::milliseconds limit = 15s) {
        return http_request(state_, HttpRequest{url(path), method, std::move(body)}, settings(limit));
    }

    // What the echo endpoints saw: header values by lower-case name, and the body.
    struct Seen {
        std::string method;
        std::multimap<std::string, std::string> headers;
        std::string body;
    };
    static Seen seen(const HttpResponse& response) {
        json echo = json::parse(response.body);
        Seen s;
        s.method = echo["method"];
        for (const auto& header : echo["headers"]) {
            std::string name = header[0];
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            s.headers.emplace(name, header[1].get<std::string>());
        }
        std::string encoded = echo["body"];
        // The echo's base64 is short; decoding by hand keeps the test free of extra libraries.
        static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        unsigned buffer = 0;
        int bits = 0;
        for (char c : encoded) {
            if (c == '=') break;
            buffer = (buffer << 6) | static_cast<unsigned>(alphabet.find(c));
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                s.body.push_back(static_cast<char>((buffer >> bits) & 0xFF));
            }
        }
        return s;
    }

    static inline std::string dir_;
    static inline pid_t server_ = -1;
    static inline int port_ = 0;
    static inline HttpState state_;
};

TEST_F(HttpRequestServerTest, GetSendsTheAcceptHeaderAndNoBody) {
    Result<HttpResponse> response = send("/api/plumoki/bgm", "GET");
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->content_type, "application/json; charset=utf-8");
    EXPECT_EQ(response->final_url, url("/api/plumoki/bgm"));
    Seen s = seen(*response);
    EXPECT_EQ(s.method, "GET");
    EXPECT_EQ(s.headers.count("accept"), 1u);
    EXPECT_EQ(s.headers.find("accept")->second, "application/json, application/xml, text/xml, */*");
    EXPECT_EQ(s.headers.find("user-agent")->second, "PlumokiDesktop/0.7.31");
    EXPECT_EQ(s.headers.count("content-type"), 0u);
    EXPECT_EQ(s.headers.count("accept-encoding"), 0u);
    EXPECT_EQ(s.body, "");
}

TEST_F(HttpRequestServerTest, TheCheckedFormOfTheUrlIsWhatIsRequested) {
    Result<HttpResponse> response =
        http_request(state_,
                     HttpRequest{"HTTPS://LOCALHOST:" + std::to_string(port_) + "/api/x/%2e%2E/spy?view=overlay", "GET",
                                 std::nullopt},
                     settings());
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(json::parse(response->body)["path"], "/api/spy?view=overlay");
    EXPECT_EQ(response->final_url, url("/api/spy?view=overlay"));
}

TEST_F(HttpRequestServerTest, BodiesGoOutAsCompactJsonWhateverTheMethod) {
    Result<HttpResponse> post =
        send("/api/plumoki/community", "POST", json::parse(R"({ "action" : "sync", "n": [1, 2] })"));
    ASSERT_TRUE(post.ok()) << post.error();
    Seen s = seen(*post);
    EXPECT_EQ(s.method, "POST");
    EXPECT_EQ(s.body, R"({"action":"sync","n":[1,2]})");
    ASSERT_EQ(s.headers.count("content-type"), 1u);
    EXPECT_EQ(s.headers.find("content-type")->second, "application/json");
    EXPECT_EQ(s.headers.count("expect"), 0u);

    Result<HttpResponse> get = send("/api/plumoki/bgm", "GET", json::parse(R"({"a":"\uD55C"})"));
    ASSERT_TRUE(get.ok()) << get.error();
    s = seen(*get);
    EXPECT_EQ(s.method, "GET");
    EXPECT_EQ(s.body, "{\"a\":\"\xED\x95\x9C\"}");
    EXPECT_EQ(s.headers.find("content-type")->second, "application/json");

    Result<HttpResponse> empty = send("/api/plumoki/messages", "POST");
    ASSERT_TRUE(empty.ok()) << empty.error();
    s = seen(*empty);
    EXPECT_EQ(s.method, "POST");
    EXPECT_EQ(s.body, "");
    EXPECT_EQ(s.headers.count("content-type"), 0u);
}

TEST_F(HttpRequestServerTest, ErrorStatusesAreOrdinaryAnswers) {
    Result<HttpResponse> missing = send("/api/plumoki/dialogue", "GET");
    ASSERT_TRUE(missing.ok()) << missing.error();
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->body, R"({"error":"not here"})");

    Result<HttpResponse> broken = send("/api/plumoki/backgrounds", "GET");
    ASSERT_TRUE(broken.ok()) << broken.error();
    EXPECT_EQ(broken->status, 500);
    EXPECT_EQ(broken->body, "");
    EXPECT_EQ(broken->content_type, "text/plain") << "the first Content-Type counts";
}

TEST_F(HttpRequestServerTest, BodyAndContentTypeAreMadeSafeText) {
    Result<HttpResponse> bytes = send("/api/plumoki/avatar-assets", "GET");
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(bytes->body, "ok " + r + r + " end " + r + " " + r + r + r + "!");
    EXPECT_EQ(bytes->content_type, "text/plain; charset=latin1");

    Result<HttpResponse> odd_type = send("/api/plumoki/avatar-palettes", "GET");
    ASSERT_TRUE(odd_type.ok()) << odd_type.error();
    EXPECT_EQ(odd_type->body, "{}");
    EXPECT_EQ(odd_type->content_type, "");
}

TEST_F(HttpRequestServerTest, RedirectsAreAnswersAndCookiesAreKept) {
    Result<HttpResponse> moved = send("/api/plumoki/desktop-release", "GET");
    ASSERT_TRUE(moved.ok()) << moved.error();
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->body, "moved");
    EXPECT_EQ(moved->final_url, url("/api/plumoki/desktop-release"));

    Result<HttpResponse> next = send("/api/plumoki/bgm", "GET");
    ASSERT_TRUE(next.ok()) << next.error();
    Seen s = seen(*next);
    ASSERT_EQ(s.headers.count("cookie"), 1u);
    EXPECT_EQ(s.headers.find("cookie")->second, "session=abc123");
}

TEST_F(HttpRequestServerTest, TheTimeLimitCoversTheWholeExchange) {
    Result<HttpResponse> stalled_body = send("/api/plumoki/desktop-snapshot", "GET", std::nullopt, 1500ms);
    ASSERT_FALSE(stalled_body.ok());
    EXPECT_EQ(stalled_body.error(), "서버 응답을 읽지 못했어요.");

    Result<HttpResponse> no_head = send("/api/onair", "GET", std::nullopt, 1000ms);
    ASSERT_FALSE(no_head.ok());
    EXPECT_EQ(no_head.error(), "플루모키 서버에 연결하지 못했어요.");
}

TEST_F(HttpRequestServerTest, NoServerOrAnUntrustedOneMeansNoConnection) {
    Result<HttpResponse> closed =
        http_request(state_, HttpRequest{"https://localhost:1/api/onair", "GET", std::nullopt},
                     HttpRequestSettings{ServiceOrigin{"localhost", 1}, 15s});
    ASSERT_FALSE(closed.ok());
    EXPECT_EQ(closed.error(), "플루모키 서버에 연결하지 못했어요.");

    // The same server, but a client that trusts only a CA of its own that did not sign it.
    const std::string other_ca_dir = dir_ + "/other";
    std::filesystem::create_directories(other_ca_dir);
    const std::string make_other =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=other "
        "-keyout " +
        other_ca_dir + "/key.pem -out " + other_ca_dir + "/cert.pem >/dev/null 2>&1";
    ASSERT_EQ(std::system(make_other.c_str()), 0);
    std::ifstream in(other_ca_dir + "/cert.pem");
    std::stringstream pem;
    pem << in.rdbuf();
    auto other_client = HttpClient::create(pem.str());
    ASSERT_TRUE(other_client.ok());
    Result<HttpResponse> untrusted =
        http_request(HttpState{*other_client}, HttpRequest{url("/api/plumoki/bgm"), "GET", std::nullopt}, settings());
    ASSERT_FALSE(untrusted.ok());
    EXPECT_EQ(untrusted.error(), "플루모키 서버에 연결하지 못했어요.");

    // The same sentence, but the cause kept for the log tells the two apart.
    EXPECT_FALSE(closed.cause().empty());
    EXPECT_FALSE(untrusted.cause().empty());
    EXPECT_NE(closed.cause(), untrusted.cause());
}

TEST_F(HttpRequestServerTest, ACertificateForAnotherNameIsRefused) {
    // Both names reach the same server with the same trusted certificate; only "localhost" is in it.
    auto fetch_as = [](const std::string& host) {
        CURL* handle = state_.client->new_request();
        EXPECT_NE(handle, nullptr);
        if (!handle) return CURLE_FAILED_INIT;
        const std::string pin = host + ":" + std::to_string(port_) + ":127.0.0.1";
        curl_slist* resolve = curl_slist_append(nullptr, pin.c_str());
        const std::string target = "https://" + host + ":" + std::to_string(port_) + "/api/plumoki/bgm";
        curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve);
        curl_easy_setopt(handle, CURLOPT_URL, target.c_str());
        curl_easy_setopt(
            handle, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
        CURLcode code = curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        curl_slist_free_all(resolve);
        return code;
    };
    EXPECT_EQ(fetch_as("localhost"), CURLE_OK);
    EXPECT_EQ(fetch_as("plumoki.invalid"), CURLE_PEER_FAILED_VERIFICATION);
}

TEST(RootCertificateStore, RefusesTextWithoutAUsableCertificate) {
    const std::string header = "-----BEGIN CERTIFICATE-----\n";
    const std::string footer = "-----END CERTIFICATE-----\n";
    struct Case {
        const char* name;
        std::string pem;
    };
    const Case cases[] = {
        {"empty", ""},
        {"no PEM at all", "just some text\n"},
        {"a key, not a certificate", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"},
        {"damaged base64", header + "!!!not base64!!!\n" + footer},
        {"a cut-off certificate", header + "MIIBszCCAVmgAwIBAgIU\n"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(RootCertificateStore::parse(c.pem).ok()) << c.name;
    }
}

TEST_F(HttpRequestServerTest, TheHeadCheckStopsTheExchangeBeforeTheBody) {
    HttpExchangeRequest request;
    request.method = "GET";
    request.url = url("/api/plumoki/bgm");
    HttpResponseHead checked;
    HttpExchangeOutcome outcome = perform_http_exchange(*state_.client, request, [&](const HttpResponseHead& head) {
        checked = head;
        return Status(fail("서버가 허용되지 않는 주소로 이동했어요."));
    });
    EXPECT_FALSE(outcome.response.has_value());
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(outcome.failure->stage, HttpExchangeFailure::Stage::HeadRefused);
    EXPECT_EQ(outcome.failure->message, "서버가 허용되지 않는 주소로 이동했어요.");
    EXPECT_EQ(checked.status, 200);
    EXPECT_EQ(checked.url, url("/api/plumoki/bgm"));
}

TEST_F(HttpRequestServerTest, ManyRequestsShareTheClientAtOnce) {
    constexpr int kThreads = 12;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            json body = {{"n", i}};
            Result<HttpResponse> response = send("/api/plumoki/community", "POST", body);
            if (response.ok() && response->status == 200 && seen(*response).body == body.dump()) ++good;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(good.load(), kThreads);
}

TEST_F(HttpRequestServerTest, TheCommandAnswersWithTheResponseRecord) {
    RecordingReply reply;
    json arguments = {{"request", {{"url", url("/api/plumoki/dialogue")}, {"method", "GET"}}}};
    run_http_request_command(state_, arguments, reply, settings());
    ASSERT_EQ(reply.answers, 1);
    ASSERT_TRUE(reply.json_text.has_value()) << reply.error.value_or("");
    // Compact text with the keys in their order: the reply channel would lose an object's order.
    EXPECT_EQ(*reply.json_text, R"({"status":404,"body":"{\"error\":\"not here\"}",)"
                                R"("contentType":"application/json","finalUrl":")" +
                                    url("/api/plumoki/dialogue") + "\"}");
}

}  // namespace
}  // namespace plumoki
