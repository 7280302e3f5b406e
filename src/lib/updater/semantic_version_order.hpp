// Precedence of semantic versions (major, minor, patch, then pre-release; build metadata ignored):
// the self-update check offers only a version above the running one.
#pragma once

#include <string_view>

#include "app_config.hpp"

namespace plumoki {

// Negative when `a` comes before `b`, zero when they are of equal precedence, positive after.
int compare_semantic_versions(const config::SemanticVersion& a, const config::SemanticVersion& b);

// True only when both texts are semantic versions and `offered` has the higher precedence.
bool is_newer_version(std::string_view offered, std::string_view running);

}  // namespace plumoki
