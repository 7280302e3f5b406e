/*
 * Tests addresses against the configured application origin and scheme, and keeps the address of
 * the last committed load so a window can tell whether its running document is the application's.
 */
#include "platform/page_identity.hpp"

#include "app_config.hpp"

namespace plumoki {
namespace {

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // ASCII-only folding; bytes outside A to Z compare unchanged.
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

}  // namespace

bool is_app_page(std::string_view uri) {
    const std::string_view origin(config::kAppOrigin);
    return uri.substr(0, origin.size()) == origin && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

bool is_app_scheme(std::string_view uri) {
    // The colon is appended so a scheme that merely begins with the application's name does not
    // match.
    return starts_with_ignoring_case(uri, std::string(config::kAppScheme) + ":");
}

void CommittedDocument::on_load(Stage stage, std::string_view reported_uri) {
    // Other stages leave the previous document's address in place.
    if (stage == Stage::Committed) committed_uri_ = reported_uri;
}

bool CommittedDocument::is_app_page() const { return plumoki::is_app_page(committed_uri_); }

}  // namespace plumoki
