// Test material for the updater: key pairs and signatures made with the minisign tool at test
// time, and tar archives built entry by entry (including the malformed ones).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace plumoki::testing {

struct MinisignPair {
    std::filesystem::path public_key;
    std::filesystem::path secret_key;
    std::string public_key_text;
};

// `minisign -G -W` (no password) into `folder` under `name`.pub / `name`.key.
MinisignPair make_minisign_pair(const std::filesystem::path& folder, const std::string& name);

// The .minisig text of `data` signed with `pair`: prehashed unless `legacy`.
std::string minisign_sign(const std::filesystem::path& folder, const MinisignPair& pair, const std::string& data,
                          const std::string& trusted_comment, bool legacy = false);

struct ArchiveEntry {
    enum class Kind { File, Directory, Symlink, Hardlink };
    std::string name;
    Kind kind = Kind::File;
    std::string contents;  // File: the bytes; Symlink / Hardlink: the target
};

// A tar archive of `entries`, gzip-compressed unless `gzip` is false.
std::string make_tar(const std::vector<ArchiveEntry>& entries, bool gzip = true);

std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

}  // namespace plumoki::testing
