// Which built-in shell operations each window's page may call. Only pages of the application's
// own origin are granted anything; remote pages (game, reply, link) get nothing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plumoki {

struct Grant {
    std::vector<std::string> window_patterns;
    std::optional<int> scope;
};

struct ScopeEntry {
    std::string url_pattern;
    std::optional<std::string> application;
};

struct Scope {
    std::vector<ScopeEntry> allowed;
    std::vector<ScopeEntry> denied;
};

// Whole-text glob, case-sensitive; '*' matches any run of characters, '/' included.
bool glob_match(std::string_view pattern, std::string_view text);

class PermissionAuthority {
public:
    // The compiled-in tables; `service_host` names the installer download links the opener admits.
    static PermissionAuthority compiled_in(const std::string& service_host);

    // The grants admitting `operation` for this caller; empty when the call must be refused.
    std::vector<Grant> resolve(std::string_view operation, std::string_view window_label, bool from_app_origin) const;

    const Scope* scope(int id) const;

private:
    std::map<std::string, std::vector<Grant>, std::less<>> grants_;
    std::map<int, Scope> scopes_;
};

// The opener's check: the URL must match an allowed pattern of the handed scopes, no denied
// one, and name no application unless the matching entry names the same.
bool opener_may_open(const std::vector<const Scope*>& scopes, std::string_view url,
                     const std::optional<std::string>& application);

}  // namespace plumoki
