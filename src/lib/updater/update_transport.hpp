// How the updater reaches the update service: the endpoint's answer and the archive download
// with its progress. The real one speaks HTTPS on the shared client; tests give their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "http/http_client.hpp"
#include "url/service_origin.hpp"
#include "util/result.hpp"

namespace plumoki {

struct UpdateEndpointAnswer {
    std::uint16_t status = 0;
    std::string body;
};

struct DownloadProgress {
    // Once, when the answer's head has arrived: its length, when it gave one.
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    // For each piece of the body as it arrives (pieces of at least 64 KiB, except the last).
    std::function<void(std::size_t bytes)> chunk;
};

class UpdateTransport {
public:
    virtual ~UpdateTransport() = default;
    virtual Result<UpdateEndpointAnswer> fetch_answer(const std::string& endpoint_url) = 0;
    // The whole body of a 200 answer, at most `max_bytes`.
    virtual Result<std::string> download(const std::string& url, std::size_t max_bytes,
                                         const DownloadProgress& progress) = 0;
};

// HTTPS on the shared client: no redirect is followed, and only the service origin is reached.
class HttpUpdateTransport final : public UpdateTransport {
public:
    HttpUpdateTransport(std::shared_ptr<HttpClient> client, ServiceOrigin origin)
        : client_(std::move(client)), origin_(std::move(origin)) {}

    Result<UpdateEndpointAnswer> fetch_answer(const std::string& endpoint_url) override;
    Result<std::string> download(const std::string& url, std::size_t max_bytes,
                                 const DownloadProgress& progress) override;

private:
    std::shared_ptr<HttpClient> client_;
    ServiceOrigin origin_;
};

}  // namespace plumoki
