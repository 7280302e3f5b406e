/*
 * Finds the running program's file through /proc/self/exe and replaces a file without ever
 * exposing a partial one. The new bytes go to a hidden temporary beside the target, are flushed,
 * and are then renamed over the target's name.
 */
#include "updater/executable_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace plumoki {
namespace {

constexpr char kInstallError[] = "업데이트를 설치하지 못했어요.";

bool write_all(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        // An interrupted write is retried. A write that returns zero or fails in another way stops
        // the loop, because a write that makes no progress would otherwise loop forever.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

Result<std::filesystem::path> running_executable_path() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return fail(kInstallError);
    // The kernel marks a file that no longer has the name it was started under.
    if (path.native().ends_with(" (deleted)")) return fail(kInstallError);
    return path;
}

Status replace_executable(const std::filesystem::path& target, std::string_view contents) {
    const std::filesystem::path folder = target.parent_path();
    // The temporary sits in the same folder, so the rename stays within one file system. mkostemp
    // replaces the six X's with a unique suffix, for example .plumoki-desktop.update-a1B2c3.
    std::string temp = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(kInstallError);

    bool ok = write_all(fd, contents) && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
    // The descriptor is closed even when an earlier step failed, and a failed close also fails the
    // install.
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(kInstallError);
    }
    // The rename itself reaches the disk with the folder.
    if (const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace plumoki
