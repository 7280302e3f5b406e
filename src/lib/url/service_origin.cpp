/*
 * Turns the build's service origin setting into a host and optional port, accepting only a bare
 * https origin with a non-empty host.
 */
#include "url/service_origin.hpp"

#include "build_settings.hpp"
#include "url/url.hpp"

namespace plumoki {

std::optional<ServiceOrigin> parse_service_origin(std::string_view origin) {
    std::optional<Url> url = parse_url(origin);
    if (!url || url->scheme != "https" || !url->host || url->host->serialized.empty()) return std::nullopt;
    if (!url->username.empty() || !url->password.empty() || url->query || url->fragment) return std::nullopt;
    if (url->path != std::vector<std::string>{""}) return std::nullopt;
    // A written ":443" is already dropped by parse_url, so it reads the same as no port.
    return ServiceOrigin{url->host->serialized, url->port};
}

const ServiceOrigin& service_origin() {
    static const ServiceOrigin origin = parse_service_origin(build::kServiceOrigin).value_or(ServiceOrigin{});
    return origin;
}

}  // namespace plumoki
