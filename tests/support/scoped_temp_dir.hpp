// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <filesystem>

namespace plumoki::testing {

class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace plumoki::testing
