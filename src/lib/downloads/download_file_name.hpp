// Where a page's download is saved: the page's file name made safe (no folders, no control
// characters), and a name not yet taken in the download folder.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace plumoki {

// The suggested name with path separators replaced and control characters dropped; never
// empty, never "." or "..", never hidden, at most 200 bytes (the extension kept).
std::string sanitize_download_name(std::string_view suggested);

// `folder / name`, or "stem (N).ext" for the first N from 1 whose file does not exist yet.
std::filesystem::path unused_download_path(const std::filesystem::path& folder, const std::string& name,
                                           const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace plumoki
