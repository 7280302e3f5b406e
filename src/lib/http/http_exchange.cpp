#include "http/http_exchange.hpp"

#include <memory>
#include <string_view>

namespace plumoki {

namespace {

// Methods whose effect is the same however often they arrive.
bool is_idempotent(std::string_view method) {
    for (std::string_view known : {"GET", "HEAD", "OPTIONS", "TRACE", "PUT", "DELETE"}) {
        if (method == known) return true;
    }
    return false;
}

struct Exchange {
    CURL* handle = nullptr;
    const HeadCheck* check_head = nullptr;
    HttpResponseHead head;
    bool head_complete = false;
    std::optional<std::string> refusal;
    std::string body;
};

std::string_view trim_whitespace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const size_t length = size * count;
    if (exchange.head_complete) return length;  // trailers

    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

    if (line.starts_with("HTTP/")) {
        exchange.head.headers.clear();  // a new head, after an informational one
        return length;
    }
    if (line.empty()) {
        long status = 0;
        curl_easy_getinfo(exchange.handle, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200) return length;  // 1xx: the final head follows
        exchange.head_complete = true;
        exchange.head.status = static_cast<std::uint16_t>(status);
        char* url = nullptr;
        curl_easy_getinfo(exchange.handle, CURLINFO_EFFECTIVE_URL, &url);
        exchange.head.url = url ? url : "";
        Status verdict = (*exchange.check_head)(exchange.head);
        if (!verdict.ok()) {
            exchange.refusal = verdict.error();
            return 0;  // stops the transfer before any of the body is taken
        }
        return length;
    }
    if (line.front() == ' ' || line.front() == '\t') return length;  // obsolete line folding
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    exchange.head.headers.emplace_back(std::string(line.substr(0, colon)),
                                       std::string(trim_whitespace(line.substr(colon + 1))));
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    exchange.body.append(data, size * count);
    return size * count;
}

// Hands the request handle back to the client, which keeps it (and its connection) for reuse.
struct Recycle {
    const HttpClient* client;
    void operator()(CURL* handle) const { client->recycle(handle); }
};
struct SlistCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

HttpExchangeOutcome failed(HttpExchangeFailure::Stage stage, std::string message) {
    return HttpExchangeOutcome{std::nullopt, HttpExchangeFailure{stage, std::move(message)}};
}

}  // namespace

HttpExchangeOutcome perform_http_exchange(const HttpClient& client, const HttpExchangeRequest& request,
                                          const HeadCheck& check_head) {
    std::unique_ptr<CURL, Recycle> handle(client.take_request(), Recycle{&client});
    if (!handle) return failed(HttpExchangeFailure::Stage::BeforeHead, "no request handle");
    CURL* h = handle.get();

    Exchange exchange;
    exchange.handle = h;
    exchange.check_head = &check_head;

    std::unique_ptr<curl_slist, SlistCleanup> headers;
    auto add_header = [&](const std::string& header) {
        curl_slist* extended = curl_slist_append(headers.get(), header.c_str());
        if (!extended) return false;
        (void)headers.release();
        headers.reset(extended);
        return true;
    };
    bool ok = true;
    for (const std::string& header : request.headers) ok = ok && add_header(header);
    // No "100-continue" round trip before a body.
    ok = ok && add_header("Expect:");

    ok = ok && curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
    // The URL was checked in its serialised form; send the path exactly as checked.
    ok = ok && curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.time_limit.count())) == CURLE_OK;

    if (request.body) {
        ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size())) ==
                       CURLE_OK;
        ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data()) == CURLE_OK;
        ok = ok && curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
    } else if (request.method == "GET") {
        ok = ok && curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    } else if (request.method == "HEAD") {
        ok = ok && curl_easy_setopt(h, CURLOPT_NOBODY, 1L) == CURLE_OK;
    } else {
        // An empty body with its length, so that servers that insist on a length for POST are
        // content; libcurl's default form content type is taken off again.
        ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{0}) == CURLE_OK;
        ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDS, "") == CURLE_OK;
        ok = ok && curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
        ok = ok && add_header("Content-Type:");
    }
    // libcurl sends a request again when a reused connection closes before any answer byte,
    // although the server may already have acted on it: a POST could arrive twice. Requests
    // that must not be repeated go on a connection of their own.
    if (!is_idempotent(request.method)) ok = ok && curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange) == CURLE_OK;
    if (!ok) return failed(HttpExchangeFailure::Stage::BeforeHead, "the request could not be set up");

    const CURLcode result = curl_easy_perform(h);
    if (exchange.refusal) return failed(HttpExchangeFailure::Stage::HeadRefused, *exchange.refusal);
    if (!exchange.head_complete) return failed(HttpExchangeFailure::Stage::BeforeHead, curl_easy_strerror(result));
    if (result != CURLE_OK) return failed(HttpExchangeFailure::Stage::ReadingBody, curl_easy_strerror(result));
    return HttpExchangeOutcome{HttpExchangeResponse{std::move(exchange.head), std::move(exchange.body)}, std::nullopt};
}

}  // namespace plumoki
