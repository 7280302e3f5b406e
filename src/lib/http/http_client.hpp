// The one shared HTTP client of the process (managed as HttpState): one in-memory cookie jar
// and connection cache shared by every request, redirects never followed, the fixed user agent,
// no content encoding, and server certificates checked against the embedded root certificates.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "util/result.hpp"

namespace plumoki {

class HttpClient {
public:
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Builds the client; `extra_ca_pem` is appended to the embedded roots (test builds only).
    static Result<std::shared_ptr<HttpClient>> create(std::string_view root_certificates_pem);

    // A new easy handle carrying the client-wide settings; the caller owns it.
    CURL* new_request() const;

    const std::string& user_agent() const { return user_agent_; }

private:
    HttpClient() = default;

    CURLSH* share_ = nullptr;
    std::string root_certificates_;
    std::string user_agent_;
    struct Locks;
    std::unique_ptr<Locks> locks_;
};

struct HttpState {
    std::shared_ptr<HttpClient> client;
};

}  // namespace plumoki
