// Reading a URL query as application/x-www-form-urlencoded name/value pairs.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plumoki::url {

// Pieces between "&" are split at the first "="; "+" reads as a space, then percent-decoding;
// empty pieces are skipped. Names and values are the decoded bytes.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query);

}  // namespace plumoki::url
