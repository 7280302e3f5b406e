// The body of the `http_request` command: the page's request checked against the endpoint
// allow-list, sent on the shared client, its answer's address checked again and handed back.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "http/http_client.hpp"
#include "platform/shell.hpp"
#include "url/service_origin.hpp"
#include "util/result.hpp"

namespace plumoki {

struct HttpRequest {
    std::string url;
    std::string method;
    std::optional<nlohmann::json> body;  // absent (or JSON null in the argument): no body is sent
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string body;
    std::string content_type;
    std::string final_url;
};

// Reads the argument from {url, method, body?} or [url, method, body]. The error is the
// bridge's own argument error, not one of the command's Korean sentences.
Result<HttpRequest> http_request_from_json(const nlohmann::json& value);

// {status, body, contentType, finalUrl}, in that order.
nlohmann::ordered_json to_json(const HttpResponse& response);

struct HttpRequestSettings {
    ServiceOrigin origin = service_origin();
    std::chrono::milliseconds time_limit{15000};
};

// Checks, sends and reads one request; a failure is one Korean sentence. A status outside
// 200..299 is an ordinary answer. Blocks for up to the time limit: call it off the main thread.
Result<HttpResponse> http_request(const HttpState& state, const HttpRequest& request,
                                  const HttpRequestSettings& settings = {});

// The whole command for the dispatcher's task: reads `request` from the call's arguments
// (rejecting with the bridge's argument error), runs it and answers the reply once.
void run_http_request_command(const HttpState& state, const nlohmann::json& arguments, Reply& reply,
                              const HttpRequestSettings& settings = {});

}  // namespace plumoki
