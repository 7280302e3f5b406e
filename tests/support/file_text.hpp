// Whole-file reads and writes for tests that check files byte for byte.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace plumoki::testing {

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace plumoki::testing
