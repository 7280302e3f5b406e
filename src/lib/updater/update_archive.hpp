// The update archive: a gzip-compressed tar holding exactly one regular file, the new executable,
// under a plain name. Anything else (more entries, folders, links, paths) is refused.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace plumoki {

inline constexpr std::size_t kMaxUpdateBytes = 256u * 1024u * 1024u;

// The executable's bytes; read from memory, nothing is written anywhere.
Result<std::string> extract_update_executable(std::string_view archive, std::size_t max_bytes = kMaxUpdateBytes);

}  // namespace plumoki
