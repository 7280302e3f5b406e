// Host parsing of the WHATWG URL rules: domains (mapped to ASCII), IPv4 in all its number forms,
// bracketed IPv6 and the opaque hosts of non-special schemes, each kept in serialised form.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plumoki::url {

struct Host {
    enum class Kind { Domain, Ipv4, Ipv6, Opaque, Empty };
    Kind kind = Kind::Empty;
    std::string serialized;  // IPv6 with its brackets

    bool operator==(const Host&) const = default;
};

std::optional<Host> parse_host(std::string_view input, bool is_opaque);

}  // namespace plumoki::url
