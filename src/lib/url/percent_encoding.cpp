/*
 * Percent-encodes and decodes bytes for the URL parser, with one membership test per encode set;
 * every set includes the C0-control set, and several are built from one another.
 */
#include "url/percent_encoding.hpp"

namespace plumoki::url {

bool is_ascii_hex_digit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

namespace {

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Callers pass only hex digits, so anything reaching this line is 'A' to 'F'.
    return c - 'A' + 10;
}

// Above 0x7E covers DEL and every non-ASCII byte, so UTF-8 sequences are encoded byte by byte.
bool in_c0_control_set(unsigned char c) { return c < 0x20 || c > 0x7E; }

bool in_query_set(unsigned char c) {
    return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}

// "^" is left as it is in paths, as the URL parsers of current browsers and Node do.
bool in_path_set(unsigned char c) { return in_query_set(c) || c == '?' || c == '`' || c == '{' || c == '}'; }

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) {
    switch (set) {
        case EncodeSet::C0Control: return in_c0_control_set(c);
        case EncodeSet::Fragment:
            return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
        case EncodeSet::Query: return in_query_set(c);
        case EncodeSet::SpecialQuery: return in_query_set(c) || c == '\'';
        case EncodeSet::Path: return in_path_set(c);
        case EncodeSet::Userinfo:
            // The range '[' to '^' takes in "[", "\", "]" and "^".
            return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
                   (c >= '[' && c <= '^') || c == '|';
    }
    return true;
}

void append_percent_encoded(std::string& out, unsigned char c, EncodeSet set) {
    // Upper-case digits: a space in the Query set becomes "%20", and byte 0xE2 becomes "%E2" in
    // every set.
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (!in_encode_set(c, set)) {
        out.push_back(static_cast<char>(c));
        return;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
}

std::string percent_encode(std::string_view text, EncodeSet set) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) append_percent_encoded(out, static_cast<unsigned char>(c), set);
    return out;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        // A "%" not followed by two hex digits stays literal, so "%4" and "%zz" pass through
        // unchanged; decoded bytes may be anything, NUL included.
        if (c == '%' && i + 2 < text.size() && is_ascii_hex_digit(static_cast<unsigned char>(text[i + 1])) &&
            is_ascii_hex_digit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(hex_value(static_cast<unsigned char>(text[i + 1])) * 16 +
                                            hex_value(static_cast<unsigned char>(text[i + 2]))));
            // Skips the two consumed digits; the loop's ++i moves past the rest.
            i += 2;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

}  // namespace plumoki::url
