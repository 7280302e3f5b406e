// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF): checking text, and
// turning bytes that should be UTF-8 into valid text, each maximal invalid sequence becoming
// one U+FFFD, as browsers decode.
#pragma once

#include <string>
#include <string_view>

namespace plumoki {

bool is_utf8_text(std::string_view text);

std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace plumoki
