// Turning bytes that should be UTF-8 into valid UTF-8 text: each maximal invalid sequence
// becomes one U+FFFD, as browsers decode.
#pragma once

#include <string>
#include <string_view>

namespace plumoki {

std::string decode_utf8_lossy(std::string_view bytes);

}  // namespace plumoki
