#include "url/domain_to_ascii.hpp"

#include <idn2.h>

#include <cstdlib>
#include <memory>

namespace plumoki::url {

namespace {

bool is_ascii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// UTS #46 maps these three to "." before it splits the name into labels.
constexpr std::string_view kWideDots[] = {"\xe3\x80\x82", "\xef\xbc\x8e", "\xef\xbd\xa1"};

// The length of the label separator at `at`, or 0.
std::size_t separator_at(std::string_view domain, std::size_t at) {
    if (domain[at] == '.') return 1;
    for (std::string_view dot : kWideDots) {
        if (domain.substr(at).starts_with(dot)) return dot.size();
    }
    return 0;
}

std::optional<std::string> label_to_ascii(std::string_view label) {
    std::string lower = ascii_lower(label);
    if (is_ascii(lower) && !lower.starts_with("xn--")) return lower;
    // The C string call would stop at a NUL; a host can never hold one anyway.
    if (lower.find('\0') != std::string::npos) return std::nullopt;
    char* mapped = nullptr;
    if (idn2_to_ascii_8z(lower.c_str(), &mapped, IDN2_NONTRANSITIONAL) != IDN2_OK) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> owned(mapped, &std::free);
    return std::string(mapped);
}

}  // namespace

// Label by label, so that ASCII labels keep the URL rules' leniency (hyphens anywhere) even when
// another label of the name needs mapping; libidn2 would apply its hyphen rules to every label.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
    std::string result;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= domain.size(); ++at) {
        std::size_t separator = at == domain.size() ? 0 : separator_at(domain, at);
        if (at != domain.size() && separator == 0) continue;
        auto label = label_to_ascii(domain.substr(start, at - start));
        if (!label) return std::nullopt;
        result += *label;
        if (at == domain.size()) break;
        result.push_back('.');
        at += separator - 1;
        start = at + 1;
    }
    return result;
}

}  // namespace plumoki::url
