// Semantic versions: the strict text form, read into its parts, and their precedence (major,
// minor, patch, then pre-release; build metadata ignored). The package version is one; the
// self-update check offers only a version above the running one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plumoki {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release;
    std::string build_metadata;
};

// Strict "MAJOR.MINOR.PATCH[-pre][+build]" without leading zeros; false when it does not parse.
bool parse_semantic_version(std::string_view text, SemanticVersion& out);

// Negative when `a` comes before `b`, zero when they are of equal precedence, positive after.
int compare_semantic_versions(const SemanticVersion& a, const SemanticVersion& b);

// True only when both texts are semantic versions and `offered` has the higher precedence.
bool is_newer_version(std::string_view offered, std::string_view running);

}  // namespace plumoki
