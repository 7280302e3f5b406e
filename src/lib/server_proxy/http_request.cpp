/*
 * Runs the `http_request` command: it parses the page's argument into an HttpRequest, checks the
 * URL and method against the allow-list, sends the request on the shared client, rechecks the
 * answer's address before reading the body, and returns status, body, content type and final URL.
 * Argument problems are rejected with the bridge's own error and are not logged. Failures after
 * parsing are logged with their cause and rejected with one Korean sentence.
 */
#include "server_proxy/http_request.hpp"

#include "commands/command_args.hpp"
#include "http/http_exchange.hpp"
#include "server_proxy/remote_url.hpp"
#include "util/log.hpp"
#include "util/utf8.hpp"

namespace plumoki {

namespace {

constexpr char kCommand[] = "http_request";

// Every argument error names the `request` argument of this command.
Error argument_error(const std::string& detail) { return fail(plumoki::argument_error(kCommand, "request", detail)); }

// A JSON null body means no body; any other value, including false or "", is sent.
std::optional<nlohmann::json> body_from(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    return value;
}

// For example "text/html; charset=utf-8" passes, while any control byte or any byte from 0x80 up
// fails.
bool is_visible_ascii_or_tab(const std::string& text) {
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
    }
    return true;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, so header names are compared the way HTTP header names are matched.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The first Content-Type header, when it is plain visible ASCII; otherwise "".
std::string content_type_of(const HttpResponseHead& head) {
    for (const auto& [name, value] : head.headers) {
        // Only the first Content-Type counts; if its value fails the check the result is "" and
        // later headers are not looked at.
        if (equals_ignoring_ascii_case(name, "content-type")) return is_visible_ascii_or_tab(value) ? value : "";
    }
    return "";
}

}  // namespace

Result<HttpRequest> http_request_from_json(const nlohmann::json& value) {
    // In object form, extra fields are ignored and `body` may be missing or null.
    if (value.is_object()) {
        auto url = value.find("url");
        auto method = value.find("method");
        if (url == value.end()) return argument_error("missing field `url`");
        if (!url->is_string()) return argument_error("`url` must be a string");
        if (method == value.end()) return argument_error("missing field `method`");
        if (!method->is_string()) return argument_error("`method` must be a string");
        auto body = value.find("body");
        return HttpRequest{url->get<std::string>(), method->get<std::string>(),
                           body == value.end() ? std::nullopt : body_from(*body)};
    }
    if (value.is_array()) {
        // In array form, the body element is required (it may be null), so [url, method] is
        // rejected.
        if (value.size() != 3) return argument_error("expected an array of 3 elements");
        if (!value[0].is_string()) return argument_error("`url` must be a string");
        if (!value[1].is_string()) return argument_error("`method` must be a string");
        return HttpRequest{value[0].get<std::string>(), value[1].get<std::string>(), body_from(value[2])};
    }
    return argument_error("expected an object or an array");
}

nlohmann::ordered_json to_json(const HttpResponse& response) {
    nlohmann::ordered_json out;
    out["status"] = response.status;
    out["body"] = response.body;
    out["contentType"] = response.content_type;
    out["finalUrl"] = response.final_url;
    return out;
}

Result<HttpResponse> http_request(const HttpState& state, const HttpRequest& request,
                                  const HttpRequestSettings& settings) {
    // The checks run from cheapest to most specific: URL against the origin, method syntax, the
    // method for that endpoint, then a client to send on.
    Result<Url> url = validate_remote_url(request.url, settings.origin);
    if (!url.ok()) return fail(url.error());
    if (!is_method_token(request.method)) return fail("지원하지 않는 요청 방식이에요.");
    if (!valid_remote_method(*url, request.method)) return fail("이 API에서 허용하지 않는 요청 방식이에요.");
    if (!state.client) return fail("플루모키 서버에 연결하지 못했어요.");

    HttpExchangeRequest exchange;
    exchange.method = request.method;
    exchange.url = url->serialize();
    exchange.headers.push_back("Accept: application/json, application/xml, text/xml, */*");
    if (request.body) {
        // Compact JSON; invalid UTF-8 in strings is replaced rather than thrown, so serialising
        // cannot fail here.
        exchange.body = request.body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        exchange.headers.push_back("Content-Type: application/json");
    }
    exchange.time_limit = settings.time_limit;

    // The answer's address passes the same rules before any of its body is read.
    std::string final_url;
    // Applied to the address that answered, so a redirect must land on an allowed endpoint with
    // the same method; `final_url` is set only here.
    auto check_head = [&](const HttpResponseHead& head) -> Status {
        Result<Url> answered = validate_remote_url(head.url, settings.origin);
        if (!answered.ok()) return fail(answered.error());
        if (!valid_remote_method(*answered, request.method)) return fail("서버가 허용되지 않는 주소로 이동했어요.");
        final_url = answered->serialize();
        return Status::success();
    };

    HttpExchangeOutcome outcome = perform_http_exchange(*state.client, exchange, check_head);
    if (outcome.failure) {
        // BeforeHead and ReadingBody keep the transport text as the cause. HeadRefused already
        // carries the sentence from `check_head`, so it is passed on as is.
        switch (outcome.failure->stage) {
            case HttpExchangeFailure::Stage::BeforeHead:
                return fail("플루모키 서버에 연결하지 못했어요.", outcome.failure->message);
            case HttpExchangeFailure::Stage::HeadRefused: return fail(outcome.failure->message);
            case HttpExchangeFailure::Stage::ReadingBody:
                return fail("서버 응답을 읽지 못했어요.", outcome.failure->message);
        }
    }
    const HttpExchangeResponse& answer = *outcome.response;
    // The body is decoded lossily, so invalid bytes cannot make the answer fail; any status is
    // returned as is.
    return HttpResponse{answer.head.status, decode_utf8_lossy(answer.body), content_type_of(answer.head), final_url};
}

void run_http_request_command(const HttpState& state, const nlohmann::json& arguments, Reply& reply,
                              const HttpRequestSettings& settings) {
    // A missing `request` gets the missing-argument error, which differs from a malformed value.
    if (!arguments.is_object() || !arguments.contains("request")) {
        reply.reject(missing_argument_error(kCommand, "request"));
        return;
    }
    Result<HttpRequest> request = http_request_from_json(arguments.at("request"));
    if (!request.ok()) {
        reply.reject(request.error());
        return;
    }
    Result<HttpResponse> response = http_request(state, *request, settings);
    if (!response.ok()) {
        // Only failures of the request itself are logged; argument errors above are only rejected.
        log_failure(response.error(), response.cause());
        reply.reject(response.error());
        return;
    }
    // Serialised with the same replacing handler, so the reply is always valid JSON text.
    reply.resolve_json_text(to_json(*response).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace plumoki
