#include "app_config.hpp"

#include <charconv>

#include "build_settings.hpp"
#include "windows/window_kinds.hpp"

namespace plumoki::config {
namespace {

bool parse_number(std::string_view text, std::uint64_t& out) {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool valid_identifiers(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (part.empty()) return false;
        for (char c : part) {
            bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
            if (!allowed) return false;
        }
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return true;
}

}  // namespace

bool parse_semantic_version(std::string_view text, SemanticVersion& out) {
    SemanticVersion parsed;
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        parsed.build_metadata = std::string(text.substr(plus + 1));
        if (!valid_identifiers(parsed.build_metadata)) return false;
        text = text.substr(0, plus);
    }
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        parsed.pre_release = std::string(text.substr(dash + 1));
        if (!valid_identifiers(parsed.pre_release)) return false;
        text = text.substr(0, dash);
    }
    auto first = text.find('.');
    if (first == std::string_view::npos) return false;
    auto second = text.find('.', first + 1);
    if (second == std::string_view::npos) return false;
    if (!parse_number(text.substr(0, first), parsed.major) ||
        !parse_number(text.substr(first + 1, second - first - 1), parsed.minor) ||
        !parse_number(text.substr(second + 1), parsed.patch)) {
        return false;
    }
    out = std::move(parsed);
    return true;
}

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
