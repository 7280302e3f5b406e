/*
 * Turns bytes into valid UTF-8 by copying each well-formed character as it stands and writing one
 * U+FFFD for each invalid stretch. For each lead byte it picks how many continuation bytes must
 * follow and the allowed range of the first one, then checks them in order.
 */
#include "util/utf8_lossy.hpp"

namespace plumoki {

std::string decode_utf8_lossy(std::string_view bytes) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        int needed = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        // C0 and C1 are never leads because they could only start overlong forms. They fall to the
        // else branch with F5–FF, so "C0 80" gives two U+FFFD, one for each byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            if (lead == 0xE0) lower = 0xA0;
            if (lead == 0xED) upper = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            if (lead == 0xF0) lower = 0x90;
            if (lead == 0xF4) upper = 0x8F;  // nothing past U+10FFFF
        } else {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool complete = true;
        // Only the first continuation byte gets the narrowed range; after it, the range goes back
        // to 80–BF.
        for (int k = 0; k < needed; ++k, ++j) {
            if (j >= bytes.size()) {
                complete = false;
                break;
            }
            const auto next = static_cast<unsigned char>(bytes[j]);
            if (next < lower || next > upper) {
                complete = false;
                break;
            }
            lower = 0x80;
            upper = 0xBF;
        }
        // For example, "E2 82 41" stops at 41 with j pointing there: one U+FFFD, then 41 comes out
        // as "A".
        if (complete) {
            out.append(bytes.substr(i, j - i));
        } else {
            out += kReplacement;  // the byte that broke the sequence is read again as a new start
        }
        // When input ends mid-sequence, j equals the size, so the loop ends after that one
        // replacement.
        i = j;
    }
    return out;
}

}  // namespace plumoki
