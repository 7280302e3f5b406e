/*
 * Reads and writes whole files in binary mode, so tests compare exact bytes with no newline
 * translation; a failed read gives nothing, while a failed write throws.
 */
#include "support/file_text.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace plumoki::testing {

std::optional<std::string> read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that broke partway through reading counts as unreadable, so partial bytes are never
    // returned.
    if (in.bad()) return std::nullopt;
    return bytes;
}

void write_file_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace plumoki::testing
