/*
 * Keeps the per-user window-layout file: finding its path, reading and checking it, and merging
 * one window's entry back in. A write takes the in-process WindowLayoutIo mutex, then a lock file
 * beside the store. It then reloads the file, replaces one label's entry, serialises the store and
 * swaps it in through a temporary file and a rename. Loading never fails. A parsed or unparsable
 * file goes through the migration that drops unusable entries and stamps the current version.
 */
#include "layout/layout_store.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "layout/layout_json.hpp"
#include "layout/window_layout_io.hpp"
#include "util/utf8.hpp"
#include "windows/window_labels.hpp"

namespace plumoki {
namespace {

namespace fs = std::filesystem;

// User-facing messages returned through fail(); the first two come from path resolution, the
// others from write_window_layout.
constexpr char kLocationUnknown[] = "창 배치 저장 위치를 찾지 못했어요.";
constexpr char kFolderNotCreated[] = "창 배치 저장 폴더를 만들지 못했어요.";
constexpr char kLockBroken[] = "창 배치 저장소를 잠금 수 없어요.";
constexpr char kNotSerialised[] = "창 배치를 저장할 형식을 만들지 못했어요.";
constexpr char kNotSaved[] = "창 배치를 저장하지 못했어요.";

// Bounds an entry must meet to survive migration; kMinWidth and kMinHeight are also the floors the
// writer raises sizes to.
constexpr std::size_t kMaxLabelBytes = 80;
constexpr std::uint32_t kMinWidth = 220;
constexpr std::uint32_t kMinHeight = 180;
constexpr std::uint32_t kMaxSide = 4000;

// Reads in 8192-byte chunks until read returns 0. Returns nullopt when the file cannot be opened
// (a missing file included) or a read fails; an interrupted read is retried.
std::optional<std::string> read_whole_file(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string data;
    char buffer[8192];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0) break;
        data.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return data;
}

// Creates or truncates the file and writes all of `bytes`.
bool write_whole_file(const fs::path& path, std::string_view bytes) {
    // The 0666 mode is narrowed by the process umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        // A zero-byte write would never advance, so it fails the same way a negative one does.
        if (count <= 0) {
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    // On disk before the rename makes it the store, so a power cut leaves the old or the new file.
    bool synced = ::fsync(fd) == 0;
    // close runs even when fsync failed, so the descriptor is not left open; either failure makes
    // the whole write fail.
    return ::close(fd) == 0 && synced;
}

// Holds an exclusive lock on a file beside the store for as long as it lives: a second process
// (there is no single-instance guard) then waits instead of interleaving its read-merge-write.
class StoreFileLock {
public:
    // The lock file is the store path plus ".lock", e.g. window-layouts.json.lock; it is created
    // if absent and never removed here.
    explicit StoreFileLock(const fs::path& store) {
        fs::path lock_path = store;
        lock_path += ".lock";
        fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) return;
        int locked;
        do {
            // Blocks until any other holder closes its descriptor; EINTR restarts the wait.
            locked = ::flock(fd_, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        // Any other failure leaves fd_ at -1, which held() reports, so the caller gives up instead
        // of writing unlocked.
        if (locked != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~StoreFileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    StoreFileLock(const StoreFileLock&) = delete;
    StoreFileLock& operator=(const StoreFileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Example: a 200 by 300 entry fails the width floor of 220 and is dropped, and so is one 4001
// pixels high. Sticky-note labels are dropped only when the store came from a file below the
// current version.
bool entry_is_usable(const std::string& label, const WindowLayout& layout, bool legacy) {
    if (label.empty() || label.size() > kMaxLabelBytes) return false;
    if (layout.width < kMinWidth || layout.width > kMaxSide) return false;
    if (layout.height < kMinHeight || layout.height > kMaxSide) return false;
    // Version 1 files stored sticky notes under ids the notes no longer use.
    if (legacy && label.starts_with(kStickyLabelPrefix)) return false;
    return true;
}

}  // namespace

// Creates the folder on each call so callers can write straight into it; create_directories treats
// an existing folder as no error.
Result<fs::path> window_layout_path(Shell& shell) {
    Result<fs::path> folder = shell.app_config_dir();
    if (!folder) return fail(kLocationUnknown);
    std::error_code error;
    fs::create_directories(*folder, error);
    if (error) return fail(kFolderNotCreated);
    return *folder / kWindowLayoutFileName;
}

void migrate_window_layout_store(WindowLayoutStore& store) {
    // Captured before the version is overwritten: a store read as version 1 is legacy, one read as
    // version 2 is not.
    const bool legacy = store.version < kWindowLayoutStoreVersion;
    std::erase_if(store.windows,
                  [legacy](const auto& entry) { return !entry_is_usable(entry.first, entry.second, legacy); });
    store.version = kWindowLayoutStoreVersion;
}

WindowLayoutStore load_window_layouts(Shell& shell) {
    Result<fs::path> path = window_layout_path(shell);
    if (!path) return {};
    std::optional<std::string> text = read_whole_file(*path);
    // A missing, unreadable or non-UTF-8 file returns a default store at once, at version 0 and
    // without migration.
    if (!text || !is_utf8_text(*text)) return {};
    Result<WindowLayoutStore> parsed = parse_window_layout_store(*text);
    // A file that does not parse counts as an empty legacy store.
    WindowLayoutStore store = parsed ? std::move(*parsed) : WindowLayoutStore{};
    migrate_window_layout_store(store);
    return store;
}

Status write_window_layout(Shell& shell, const std::string& label, std::int32_t x, std::int32_t y, std::uint32_t width,
                           std::uint32_t height, bool open, std::optional<bool> always_on_top) {
    // WindowLayoutIo must be registered as shell state; without it the write is refused rather
    // than done without the in-process lock.
    auto* io = shell.state<WindowLayoutIo>();
    if (io == nullptr) return fail(kLockBroken);
    // The in-process mutex comes first and the file lock second, so threads of this process queue
    // on the mutex and other processes queue on the file.
    BreakableMutex::Guard guard = io->mutex.lock();
    if (guard.broken()) return fail(kLockBroken);
    Result<fs::path> path = window_layout_path(shell);
    if (!path) return fail(path.error());
    StoreFileLock file_lock(*path);
    if (!file_lock.held()) return fail(kNotSaved);

    // Reloaded under both locks so entries written by other windows or processes since any earlier
    // load are kept; only this label's entry changes.
    WindowLayoutStore store = load_window_layouts(shell);
    bool previous_on_top = false;
    if (auto previous = store.windows.find(label); previous != store.windows.end()) {
        previous_on_top = previous->second.always_on_top;
    }
    // Sizes below the floors are raised, e.g. a 100 by 500 window is stored as 220 by 500, so the
    // next load does not drop it for being too small.
    store.windows[label] = WindowLayout{
        .x = x,
        .y = y,
        .width = std::max(width, kMinWidth),
        .height = std::max(height, kMinHeight),
        .open = open,
        .always_on_top = always_on_top.value_or(previous_on_top),
    };
    // Needed when the load returned a default store at version 0; a migrated store already carries
    // this version.
    store.version = kWindowLayoutStoreVersion;

    Result<std::string> bytes = serialize_window_layout_store(store);
    if (!bytes) return fail(kNotSerialised);

    // The folder may have gone meanwhile; resolving creates it again.
    path = window_layout_path(shell);
    if (!path) return fail(path.error());
    fs::path temporary = *path;
    // The temporary sits in the same folder as the store, so the rename stays on one file system.
    temporary += ".tmp";
    if (!write_whole_file(temporary, *bytes)) return fail(kNotSaved);

    // Readers see the old file or the new one, never a half-written one.
    if (::rename(temporary.c_str(), path->c_str()) != 0) {
        ::unlink(path->c_str());
        if (::rename(temporary.c_str(), path->c_str()) != 0) return fail(kNotSaved);
    }
    return {};
}

}  // namespace plumoki
