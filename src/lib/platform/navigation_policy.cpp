#include "platform/navigation_policy.hpp"

#include <string>

#include "app_config.hpp"
#include "platform/page_identity.hpp"

namespace plumoki {
namespace {

constexpr std::string_view kBlobPrefix = "blob:";

// A file the application's page made itself (a backup to save).
bool is_app_blob(std::string_view target) {
    return target.substr(0, kBlobPrefix.size()) == kBlobPrefix && is_app_page(target.substr(kBlobPrefix.size()));
}

NavigationVerdict decide_in_application_window(std::string_view own_page, const NavigationRequest& request) {
    if (request.new_window) return NavigationVerdict::Refuse;
    // A reload goes to the address the document last took, which a page script can change to any
    // path of the application: served there, the page would come without its policy header.
    if (request.target == own_page) return NavigationVerdict::Follow;
    // Saved as a file, never shown: the window keeps its page.
    if (is_app_blob(request.target)) return NavigationVerdict::Download;
    return NavigationVerdict::Refuse;
}

NavigationVerdict decide_in_remote_window(const NavigationRequest& request) {
    std::string_view target = request.target;
    if (target.substr(0, kBlobPrefix.size()) == kBlobPrefix) target.remove_prefix(kBlobPrefix.size());
    return is_app_scheme(target) ? NavigationVerdict::Refuse : NavigationVerdict::Follow;
}

}  // namespace

NavigationVerdict decide_navigation(WindowPages pages, std::string_view own_page, const NavigationRequest& request) {
    return pages == WindowPages::Application ? decide_in_application_window(own_page, request)
                                             : decide_in_remote_window(request);
}

}  // namespace plumoki
