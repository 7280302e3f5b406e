// The one shared HTTP client of the process (managed as HttpState): one in-memory cookie jar
// shared by every request, kept-alive connections reused, redirects never followed, the fixed
// user agent, no content encoding, and server certificates checked against the embedded roots.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "http/root_certificate_store.hpp"
#include "util/result.hpp"

namespace plumoki {

class HttpClient {
public:
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Builds the client, trusting exactly the certificates in `root_certificates_pem`.
    static Result<std::shared_ptr<HttpClient>> create(std::string_view root_certificates_pem);

    // A new easy handle carrying the client-wide settings; the caller owns it.
    CURL* new_request() const;

    // Like new_request, but an idle handle from an earlier request is taken when there is one,
    // so that its kept-alive connection serves again. Give it back with `recycle`.
    CURL* take_request() const;
    void recycle(CURL* handle) const;

    const std::string& user_agent() const { return user_agent_; }

private:
    HttpClient() = default;
    bool configure(CURL* handle) const;

    CURLSH* share_ = nullptr;
    // libcurl does not support one connection cache shared by concurrent threads, so each
    // handle keeps its own connection and idle handles wait here for the next request.
    mutable std::mutex idle_mutex_;
    mutable std::vector<CURL*> idle_;
    std::optional<RootCertificateStore> roots_;
    std::string user_agent_;
    struct Locks;
    std::unique_ptr<Locks> locks_;
};

struct HttpState {
    std::shared_ptr<HttpClient> client;
};

}  // namespace plumoki
