/*
 * Makes a suggested download name safe and finds a free path for it. sanitize_download_name drops
 * control bytes, turns separators into underscores, trims dots and spaces, falls back to
 * "download" when nothing is left, and shortens the name to 200 bytes. unused_download_path adds a
 * counter until the exists callback reports the path as free.
 */
#include "downloads/download_file_name.hpp"

namespace plumoki {
namespace {

constexpr std::size_t kMaxNameBytes = 200;
constexpr char kFallbackName[] = "download";

// Cuts to at most `bytes` without splitting a UTF-8 sequence.
std::string cut_utf8(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return std::string(text);
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

}  // namespace

std::string sanitize_download_name(std::string_view suggested) {
    std::string name;
    for (char c : suggested) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes are removed, not replaced.
        if (byte < 0x20 || byte == 0x7F) continue;
        name += (c == '/' || c == '\\') ? '_' : c;
    }
    // No hidden files and no names that are only dots or spaces.
    const std::size_t first = name.find_first_not_of(". ");
    // Strips leading dots and spaces: "..a.txt" becomes "a.txt", and "..." is left empty and falls
    // back to "download".
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (name.empty()) return kFallbackName;

    if (name.size() > kMaxNameBytes) {
        const std::size_t dot = name.rfind('.');
        // An extension of up to 16 bytes, dot included, is kept. The rest of the name is cut so
        // that the total stays at 200 bytes or less.
        const std::string extension = dot != std::string::npos && name.size() - dot <= 16 ? name.substr(dot) : "";
        name = cut_utf8(name, kMaxNameBytes - extension.size()) + extension;
    }
    return name;
}

std::filesystem::path unused_download_path(const std::filesystem::path& folder, const std::string& name,
                                           const std::function<bool(const std::filesystem::path&)>& exists) {
    std::filesystem::path candidate = folder / name;
    if (!exists(candidate)) return candidate;
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 does not start an extension.
    const bool has_extension = dot != std::string::npos && dot > 0;
    const std::string stem = has_extension ? name.substr(0, dot) : name;
    const std::string extension = has_extension ? name.substr(dot) : "";
    // Counts up with no upper limit, so the loop ends only when exists returns false. For example,
    // "a.tar.gz" tries "a.tar (1).gz", then "a.tar (2).gz".
    for (int number = 1;; ++number) {
        candidate = folder / (stem + " (" + std::to_string(number) + ")" + extension);
        if (!exists(candidate)) return candidate;
    }
}

}  // namespace plumoki
