// An absolute URL parsed by the WHATWG URL rules (no base URL) and its serialisation; the
// record the link rule and the server-request allow-list are checked against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/host.hpp"

namespace plumoki {

struct Url {
    std::string scheme;    // lower case, without the ":"
    std::string username;  // percent-encoded
    std::string password;  // percent-encoded
    std::optional<url::Host> host;
    std::optional<std::uint16_t> port;  // absent for the scheme's default port
    bool has_opaque_path = false;
    std::vector<std::string> path;  // segments; one opaque string when has_opaque_path
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    bool is_special() const;
    std::string host_text() const;  // serialised host, or "" when there is none
    std::string pathname() const;
    std::string serialize() const;
};

// Parses an absolute URL; nothing when the WHATWG rules refuse it (or when its host is an
// internationalised domain name, which this parser does not map).
std::optional<Url> parse_url(std::string_view input);

}  // namespace plumoki
