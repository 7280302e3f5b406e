// The fixed list of service endpoints the page may reach through the server-request proxy:
// path, query rule and the one method allowed for each.
#pragma once

#include <optional>
#include <string_view>

namespace plumoki {

enum class QueryRule {
    None,                 // no query component at all, not even a lone "?"
    ViewOverlay,          // exactly the pair view=overlay
    OctopullOverlayPath,  // exactly the pair path=/octopull/overlay
};

struct Endpoint {
    std::string_view path;
    QueryRule query_rule;
    std::string_view method;
};

// The entry whose path equals `path` byte for byte, if any.
std::optional<Endpoint> find_endpoint(std::string_view path);

// Whether the URL's query (absent, or its serialised text) satisfies the rule.
bool query_satisfies(QueryRule rule, const std::optional<std::string>& query);

}  // namespace plumoki
