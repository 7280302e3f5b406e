/*
 * Extracts the new executable from an update archive held in memory, using libarchive. The reader
 * is limited to gzip and tar. Each entry is checked to be the first and only regular file under a
 * plain name. Its data is read in 64 KiB blocks into a string capped at max_bytes.
 */
#include "updater/update_archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace plumoki {
namespace {

constexpr char kArchiveError[] = "업데이트 파일의 내용이 올바르지 않아요.";

struct ReaderFree {
    void operator()(archive* reader) const { archive_read_free(reader); }
};

// A single name such as "plumoki-desktop" or "./plumoki-desktop": no folder, nothing that climbs.
bool plain_file_name(std::string_view name) {
    // One leading "./" is allowed. "./bin/x" still fails on its slash, and ".." fails on its own.
    if (name.starts_with("./")) name.remove_prefix(2);
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\\') == std::string_view::npos;
}

}  // namespace

Result<std::string> extract_update_executable(std::string_view bytes, std::size_t max_bytes) {
    std::unique_ptr<archive, ReaderFree> reader(archive_read_new());
    if (!reader) return fail(kArchiveError);
    archive* a = reader.get();
    if (archive_read_support_filter_gzip(a) != ARCHIVE_OK || archive_read_support_format_tar(a) != ARCHIVE_OK ||
        archive_read_open_memory(a, bytes.data(), bytes.size()) != ARCHIVE_OK) {
        return fail(kArchiveError);
    }

    std::string executable;
    bool found = false;
    while (true) {
        archive_entry* entry = nullptr;
        const int next = archive_read_next_header(a, &entry);
        if (next == ARCHIVE_EOF) break;
        if (next != ARCHIVE_OK) return fail(kArchiveError);
        // Only the gzip filter over a tar archive; a bare tar is not the format.
        if (archive_filter_code(a, 0) != ARCHIVE_FILTER_GZIP ||
            (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_TAR) {
            return fail(kArchiveError);
        }
        const char* name = archive_entry_pathname(entry);
        // The first entry sets found, so a second header of any kind fails the whole archive.
        if (found || archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) ||
            archive_entry_symlink(entry) || !name || !plain_file_name(name)) {
            return fail(kArchiveError);
        }
        found = true;
        // A size the header declares beyond the cap fails before any reading. The read loop still
        // counts bytes, because a header may leave the size unset.
        if (archive_entry_size_is_set(entry) &&
            (archive_entry_size(entry) < 0 || static_cast<std::uint64_t>(archive_entry_size(entry)) > max_bytes)) {
            return fail(kArchiveError);
        }
        char buffer[64 * 1024];
        while (true) {
            const la_ssize_t read = archive_read_data(a, buffer, sizeof buffer);
            if (read < 0) return fail(kArchiveError);
            if (read == 0) break;
            if (executable.size() + static_cast<std::size_t>(read) > max_bytes) return fail(kArchiveError);
            executable.append(buffer, static_cast<std::size_t>(read));
        }
    }
    // An archive with no entries, or whose one file is empty, gives nothing to install.
    if (!found || executable.empty()) return fail(kArchiveError);
    return executable;
}

}  // namespace plumoki
