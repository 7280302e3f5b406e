/*
 * Parses "major.minor.patch[-pre-release][+build]" text into SemanticVersion and orders versions
 * by semantic-versioning precedence. parse_semantic_version cuts off the build metadata, then the
 * pre-release, then reads the three numbers. compare_semantic_versions compares the numbers, then
 * the pre-release identifiers one by one, ignoring build metadata. is_newer_version joins the two
 * for an offered and a running version.
 */
#include "util/semantic_version.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace plumoki {
namespace {

bool parse_number(std::string_view text, std::uint64_t& out) {
    // Empty text and leading zeros fail ("01"), while "0" alone passes; from_chars must consume
    // every byte and fails on values past 64 bits.
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool valid_identifiers(std::string_view text) {
    if (text.empty()) return false;
    std::size_t start = 0;
    // Each dot-separated part must be non-empty and use only ASCII letters, digits and '-': "rc.1"
    // passes, while "rc..1" and "rc." fail.
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        std::string_view part =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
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

std::vector<std::string_view> split_identifiers(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t dot = text.find('.');
        // substr with npos keeps the rest, so "a.b" gives {"a", "b"} and text without dots gives
        // itself.
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return parts;
}

bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Numeric identifiers of any length, compared by value without converting them.
int compare_numeric(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    // With leading zeros gone, the longer digit run is the larger number, so "10" beats "9"; runs
    // of equal length compare as text, which matches numeric order.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

int compare_pre_release(std::string_view a, std::string_view b) {
    // A version without a pre-release ranks above the same version with one.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
    const auto left = split_identifiers(a);
    const auto right = split_identifiers(b);
    for (std::size_t i = 0; i < std::min(left.size(), right.size()); ++i) {
        const bool left_numeric = all_digits(left[i]);
        const bool right_numeric = all_digits(right[i]);
        int order = 0;
        if (left_numeric && right_numeric) {
            order = compare_numeric(left[i], right[i]);
        } else if (left_numeric != right_numeric) {
            order = left_numeric ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
        } else {
            // Two alphanumeric identifiers compare byte by byte in ASCII order, so "beta" ranks
            // above "alpha" and upper case below lower case.
            const int text_order = left[i].compare(right[i]);
            order = text_order < 0 ? -1 : (text_order > 0 ? 1 : 0);
        }
        if (order != 0) return order;
    }
    // When every shared identifier is equal, the longer list ranks higher, so "alpha" sorts before
    // "alpha.1".
    if (left.size() == right.size()) return 0;
    return left.size() < right.size() ? -1 : 1;
}

int compare_number(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

bool parse_semantic_version(std::string_view text, SemanticVersion& out) {
    SemanticVersion parsed;
    // Build metadata is cut first, so a '-' inside it, as in "1.0.0+build-5", is not read as a
    // pre-release.
    if (auto plus = text.find('+'); plus != std::string_view::npos) {
        parsed.build_metadata = std::string(text.substr(plus + 1));
        if (!valid_identifiers(parsed.build_metadata)) return false;
        text = text.substr(0, plus);
    }
    // The first '-' starts the pre-release, so "1.0.0-rc-1" has pre-release "rc-1".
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
    // out changes only on success.
    out = std::move(parsed);
    return true;
}

// Build metadata plays no part, so "1.0.0+a" and "1.0.0+b" compare equal.
int compare_semantic_versions(const SemanticVersion& a, const SemanticVersion& b) {
    if (int order = compare_number(a.major, b.major)) return order;
    if (int order = compare_number(a.minor, b.minor)) return order;
    if (int order = compare_number(a.patch, b.patch)) return order;
    return compare_pre_release(a.pre_release, b.pre_release);
}

bool is_newer_version(std::string_view offered, std::string_view running) {
    SemanticVersion offered_version;
    SemanticVersion running_version;
    // If either text does not parse, nothing counts as newer; "1.2.0" against "1.2.0-rc.1" is
    // newer.
    if (!parse_semantic_version(offered, offered_version) || !parse_semantic_version(running, running_version)) {
        return false;
    }
    return compare_semantic_versions(offered_version, running_version) > 0;
}

}  // namespace plumoki
