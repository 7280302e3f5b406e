#include "util/utf8.hpp"

namespace plumoki {
namespace {

// One step through the bytes: a whole well-formed character, or the longest start of one that
// the byte after it breaks (at least one byte; that byte is read again as a new start).
struct Utf8Step {
    std::size_t length;
    bool valid;
};

Utf8Step next_utf8_step(std::string_view bytes, std::size_t i) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) return {1, true};
    int needed = 0;
    unsigned char lower = 0x80;
    unsigned char upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) lower = 0xA0;  // overlong
        if (lead == 0xED) upper = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) lower = 0x90;  // overlong
        if (lead == 0xF4) upper = 0x8F;  // nothing past U+10FFFF
    } else {
        return {1, false};
    }
    std::size_t j = i + 1;
    for (int k = 0; k < needed; ++k, ++j) {
        if (j >= bytes.size()) return {j - i, false};
        const auto next = static_cast<unsigned char>(bytes[j]);
        if (next < lower || next > upper) return {j - i, false};
        lower = 0x80;
        upper = 0xBF;
    }
    return {j - i, true};
}

}  // namespace

bool is_utf8_text(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Step step = next_utf8_step(text, i);
        if (!step.valid) return false;
        i += step.length;
    }
    return true;
}

std::string decode_utf8_lossy(std::string_view bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Utf8Step step = next_utf8_step(bytes, i);
        if (step.valid) {
            out.append(bytes.substr(i, step.length));
        } else {
            out += kReplacement;
        }
        i += step.length;
    }
    return out;
}

}  // namespace plumoki
