/*
 * Holds the fixed allow-list of service endpoints the proxy may reach and checks a URL's query
 * against the rule of its entry. Lookup is an exact match on the path that returns a copy of the
 * entry. The query check parses the form-encoded text and accepts only the single pair the rule
 * names.
 */
#include "server_proxy/endpoint_allow_list.hpp"

#include <array>
#include <string>

#include "url/form_urlencoded.hpp"

namespace plumoki {

namespace {

// Each path appears once, and each has exactly one method; paths are compared without any
// normalisation.
constexpr std::array<Endpoint, 19> kEndpoints = {{
    {"/api/spy", QueryRule::ViewOverlay, "GET"},
    {"/api/game", QueryRule::ViewOverlay, "GET"},
    {"/api/freeze", QueryRule::ViewOverlay, "GET"},
    {"/api/tamborix", QueryRule::ViewOverlay, "GET"},
    {"/api/fendrel", QueryRule::ViewOverlay, "GET"},
    {"/api/octopull-relay", QueryRule::OctopullOverlayPath, "GET"},
    {"/api/onair", QueryRule::None, "GET"},
    {"/api/plumoki/bgm", QueryRule::None, "GET"},
    {"/api/plumoki/dialogue", QueryRule::None, "GET"},
    {"/api/plumoki/backgrounds", QueryRule::None, "GET"},
    {"/api/plumoki/avatar-assets", QueryRule::None, "GET"},
    {"/api/plumoki/avatar-palettes", QueryRule::None, "GET"},
    {"/api/plumoki/avatar-age14-runtime", QueryRule::None, "GET"},
    {"/api/plumoki/desktop-snapshot", QueryRule::None, "GET"},
    {"/api/plumoki/desktop-alerts", QueryRule::None, "GET"},
    {"/api/plumoki/desktop-release", QueryRule::None, "GET"},
    {"/api/plumoki/messages", QueryRule::None, "POST"},
    {"/api/plumoki/community", QueryRule::None, "POST"},
    {"/api/plumoki/desktop-telemetry", QueryRule::None, "POST"},
}};

// For example "view=overlay" passes, while "view=overlay&x=1" (two pairs) and an absent query
// fail.
bool is_single_pair(const std::optional<std::string>& query, std::string_view name, std::string_view value) {
    if (!query) return false;
    auto pairs = url::parse_form_urlencoded(*query);
    return pairs.size() == 1 && pairs[0].first == name && pairs[0].second == value;
}

}  // namespace

std::optional<Endpoint> find_endpoint(std::string_view path) {
    // A linear scan over 19 entries; the first equal path wins.
    for (const Endpoint& endpoint : kEndpoints) {
        if (endpoint.path == path) return endpoint;
    }
    return std::nullopt;
}

bool query_satisfies(QueryRule rule, const std::optional<std::string>& query) {
    switch (rule) {
        // A present but empty query, as in a bare "?", fails this rule.
        case QueryRule::None: return !query.has_value();
        case QueryRule::ViewOverlay: return is_single_pair(query, "view", "overlay");
        case QueryRule::OctopullOverlayPath: return is_single_pair(query, "path", "/octopull/overlay");
    }
    // Reached only for a value outside the enumerators; it refuses.
    return false;
}

}  // namespace plumoki
