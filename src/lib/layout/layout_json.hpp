// The layout file's JSON: a strict reader of the store (required keys, number ranges, record
// arrays, no duplicate keys, UTF-8 only) and the exact pretty form the file is written in.
#pragma once

#include <string>
#include <string_view>

#include "layout/window_layout.hpp"
#include "util/result.hpp"

namespace plumoki {

// Parses a whole file. The error text is for diagnostics only.
Result<WindowLayoutStore> parse_window_layout_store(std::string_view text);

// Two-space indentation, ": " after keys, "{}" for an empty object, no final newline; members
// in record order. Fails only for a label that is not UTF-8.
Result<std::string> serialize_window_layout_store(const WindowLayoutStore& store);

}  // namespace plumoki
