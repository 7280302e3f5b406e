// Percent-encoding and -decoding of URL parts with the WHATWG encode sets, byte by byte
// (non-ASCII bytes of UTF-8 text are always encoded).
#pragma once

#include <string>
#include <string_view>

namespace plumoki::url {

enum class EncodeSet {
    C0Control,
    Fragment,
    Query,
    SpecialQuery,
    Path,
    Userinfo,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte`, as "%XX" (upper-case hex) when it belongs to `set`.
void append_percent_encoded(std::string& out, unsigned char byte, EncodeSet set);

std::string percent_encode(std::string_view text, EncodeSet set);

// "%XX" with two hex digits becomes its byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

bool is_ascii_hex_digit(unsigned char c);

}  // namespace plumoki::url
