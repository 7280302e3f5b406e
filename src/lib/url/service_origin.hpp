// The companion web service origin of this build, as the URL rules compare against it: the host
// and, in test builds that give one, a port (release origins have none).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plumoki {

struct ServiceOrigin {
    std::string host;                   // serialised, lower case
    std::optional<std::uint16_t> port;  // absent: the default https port
};

// Reads "https://host[:port]"; nothing for any other scheme or for a path, query, fragment
// or user information.
std::optional<ServiceOrigin> parse_service_origin(std::string_view origin);

// The build setting, parsed once. A setting that does not parse gives an empty host, which no
// URL matches, so every rule fails closed.
const ServiceOrigin& service_origin();

}  // namespace plumoki
