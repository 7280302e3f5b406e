/*
 * Creates a uniquely named folder under the system's temporary folder, and on destruction removes
 * it with all its contents, sending every error to an ignored error code.
 */
#include "support/scoped_temp_dir.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace plumoki::testing {

ScopedTempDir::ScopedTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plumoki-test-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself, so after the call the string
    // holds the name of the folder it created.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ignored;
    // Tests may leave read-only folders behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Adding owner read, write and search lets remove_all enter and empty folders that a test
        // made read-only.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace plumoki::testing
