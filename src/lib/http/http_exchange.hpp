// One request/response exchange on the shared HTTP client: method, headers and body out; the
// response head checked by the caller before any of the body is read; the whole body in.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/http_client.hpp"
#include "util/result.hpp"

namespace plumoki {

struct HttpExchangeRequest {
    std::string method;
    std::string url;                   // absolute https URL, sent as it is written
    std::vector<std::string> headers;  // "Name: value"
    std::optional<std::string> body;   // without one, no body and no content type go out
    // Runs from the start of connecting until the last byte of the body has arrived.
    std::chrono::milliseconds time_limit{15000};
};

struct HttpResponseHead {
    std::uint16_t status = 0;
    std::string url;                                           // the address the answer came from
    std::vector<std::pair<std::string, std::string>> headers;  // in arrival order, values trimmed
};

struct HttpExchangeResponse {
    HttpResponseHead head;
    std::string body;  // raw bytes
};

struct HttpExchangeFailure {
    enum class Stage {
        BeforeHead,   // name resolution, connection, TLS, protocol, time limit
        HeadRefused,  // the caller's head check said no; `message` is its text
        ReadingBody,  // connection lost or time limit while the body came in
    };
    Stage stage;
    std::string message;
};

// The check runs once the final response head is in; an error stops the exchange there.
using HeadCheck = std::function<Status(const HttpResponseHead&)>;

struct HttpExchangeOutcome {
    std::optional<HttpExchangeResponse> response;
    std::optional<HttpExchangeFailure> failure;
};

// Safe to call from many threads at once on the same client.
HttpExchangeOutcome perform_http_exchange(const HttpClient& client, const HttpExchangeRequest& request,
                                          const HeadCheck& check_head);

}  // namespace plumoki
