/*
 * Builds the compiled-in AppConfig from header constants and build settings, and renders a list of
 * policy directives as header text. The service origin appears among the image and media sources
 * and forms the single update endpoint.
 */
#include "app_config.hpp"

#include "build_settings.hpp"
#include "windows/window_kinds.hpp"

namespace plumoki::config {

AppConfig app_config() {
    const std::string origin = build::kServiceOrigin;

    return AppConfig{
        .product_name = kProductName,
        .version = kVersion,
        .identifier = build::kIdentifier,
        .service_origin = origin,
        .main_window = window_spec(kMainWindowKind, std::string(kMainWindowKind.path)),
        .security_policy =
            {
                {"default-src", {"'self'"}},
                {"img-src", {"'self'", kFileServingScheme, "data:", origin}},
                {"media-src", {"'self'", kFileServingScheme, "blob:", origin}},
                {"style-src", {"'self'", "'unsafe-inline'"}},
                {"connect-src", {kCommandChannelScheme, kCommandChannelOrigin}},
                {"font-src", {"'self'", "data:"}},
            },
        .updater = {{origin + "/api/plumoki/desktop-update"}, build::kUpdatePublicKey, "passive"},
    };
}

// Joins directives with "; " and gives each source a leading space. For example, {default-src:
// 'self'}, {font-src: 'self' data:} gives "default-src 'self'; font-src 'self' data:". An empty
// list gives "".
std::string security_policy_text(const std::vector<CspDirective>& directives) {
    std::string text;
    for (const auto& directive : directives) {
        if (!text.empty()) text += "; ";
        text += directive.name;
        for (const auto& source : directive.sources) text += " " + source;
    }
    return text;
}

}  // namespace plumoki::config
