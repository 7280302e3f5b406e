/*
 * Holds the compiled-in table of which window labels may call each shell operation, plus the URL
 * scopes the opener checks. compiled_in fills grants_ from the operation lists and adds the secret
 * operations for the main window alone. resolve looks up an operation and keeps the grants whose
 * window patterns glob-match the caller's label. opener_may_open then tests a URL against the
 * scopes those grants name, which callers fetch through scope().
 */
#include "permissions.hpp"

#include "windows/window_labels.hpp"

namespace plumoki {
namespace {

// Scope id that ties the opener.open_url grant to the scope entry filled at the end of
// compiled_in.
constexpr int kOpenerScope = 1;

// The shell's default sets: application information, events and window queries.
const std::vector<std::string> kDefaultOperations = {
    "app.name",
    "app.version",
    "app.identifier",
    "event.listen",
    "event.unlisten",
    "event.emit",
    "event.emit_to",
    "window.inner_size",
    "window.outer_position",
    "window.is_visible",
    "window.scale_factor",
    "window.title",
    "window.current_monitor",
};

// Operations granted to the reply window, the main window and every sticky window.
const std::vector<std::string> kGroupAOperations = {
    "window.show",
    "window.hide",
    "window.set_focus",
    "window.unminimize",
    "window.set_always_on_top",
    "window.start_dragging",
    "window.start_resize_dragging",
    "autostart.enable",
    "autostart.disable",
    "autostart.is_enabled",
    "notification.is_permission_granted",
    "notification.request_permission",
    "notification.notify",
    "process.restart",
    "updater.check",
    "updater.download",
    "updater.install",
    "updater.download_and_install",
};

// Extra operations for sticky windows alone. The three window operations also in group A give a
// sticky caller two matching grants.
const std::vector<std::string> kGroupBOperations = {
    "window.close",
    "window.set_always_on_top",
    "window.start_dragging",
    "window.start_resize_dragging",
};

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtrack point: linear enough for labels and URLs.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        // A '*' records its position and the text position, and first tries matching nothing.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch after a star, the star absorbs one more character and the rest is
            // retried. For "*.dmg" against "a.dmg", the star first takes "", fails at 'a', then
            // takes "a" and the rest matches.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

PermissionAuthority PermissionAuthority::compiled_in(const std::string& service_host) {
    PermissionAuthority authority;
    // The sticky prefix followed by '*' matches any window whose label starts with that prefix.
    const std::string sticky_windows = std::string(kStickyLabelPrefix) + "*";
    const Grant group_a{{kReplyWindowLabel, kMainWindowLabel, sticky_windows}, std::nullopt};
    const Grant group_b{{sticky_windows}, std::nullopt};

    for (const auto& operation : kDefaultOperations) authority.grants_[operation].push_back(group_a);
    for (const auto& operation : kGroupAOperations) authority.grants_[operation].push_back(group_a);
    // Same windows as group A, but the grant carries the opener scope, so the URL must still pass
    // opener_may_open.
    authority.grants_["opener.open_url"].push_back({group_a.window_patterns, kOpenerScope});
    // Default operations get a second grant. Because group_a already covers sticky windows, a
    // sticky caller of a default operation resolves to both grants.
    for (const auto& operation : kDefaultOperations) authority.grants_[operation].push_back(group_b);
    for (const auto& operation : kGroupBOperations) authority.grants_[operation].push_back(group_b);
    // The mailbox access code is the widget's alone.
    for (const char* operation : {"secret.get_reply_code", "secret.set_reply_code", "secret.delete_reply_code"}) {
        authority.grants_[operation].push_back({{kMainWindowLabel}, std::nullopt});
    }

    authority.scopes_[kOpenerScope] = Scope{
        {{"https://" + service_host + "/downloads/*.dmg", std::nullopt},
         {"https://www." + service_host + "/downloads/*.dmg", std::nullopt}},
        {},
    };
    return authority;
}

std::vector<Grant> PermissionAuthority::resolve(std::string_view operation, std::string_view window_label,
                                                bool from_app_origin) const {
    std::vector<Grant> kept;
    if (!from_app_origin) return kept;  // every grant names the application's own origin
    auto found = grants_.find(operation);
    if (found == grants_.end()) return kept;
    // Each grant is kept at most once, at its first matching pattern, and the result keeps the
    // table's order.
    for (const auto& grant : found->second) {
        for (const auto& pattern : grant.window_patterns) {
            if (glob_match(pattern, window_label)) {
                kept.push_back(grant);
                break;
            }
        }
    }
    return kept;
}

// Returns null for an unknown id; opener_may_open skips null scopes.
const Scope* PermissionAuthority::scope(int id) const {
    auto found = scopes_.find(id);
    return found == scopes_.end() ? nullptr : &found->second;
}

// A denied match in any scope refuses at once, even if an earlier scope allowed the URL. An
// allowed entry counts only when its application equals the one requested, so an entry without one
// admits only calls that name none. With no scopes, or only null ones, the result is false.
bool opener_may_open(const std::vector<const Scope*>& scopes, std::string_view url,
                     const std::optional<std::string>& application) {
    bool allowed = false;
    for (const Scope* scope : scopes) {
        if (!scope) continue;
        for (const auto& entry : scope->denied) {
            if (glob_match(entry.url_pattern, url)) return false;
        }
        for (const auto& entry : scope->allowed) {
            if (glob_match(entry.url_pattern, url) && entry.application == application) allowed = true;
        }
    }
    return allowed;
}

}  // namespace plumoki
