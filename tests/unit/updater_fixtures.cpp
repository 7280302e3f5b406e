/*
 * Builds the updater tests' inputs: key pairs and signature files from the minisign command-line
 * tool, and tar archives written in memory through libarchive. Both make_minisign_pair and
 * minisign_sign go through run_tool, which throws unless the tool runs and exits with status 0.
 * Each then reads the tool's output back with read_bytes. minisign_sign writes to the same two
 * file names inside the folder it is given, so repeated signings in one folder overwrite each
 * other and only the returned text keeps each result.
 */
#include "unit/updater_fixtures.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace plumoki::testing {
namespace {

// Forks, runs the command through PATH in the child, and waits for it. An execvp failure ends the
// child with 127, so a missing tool surfaces as the same "command failed" error as a tool that ran
// and failed.
void run_tool(const std::vector<std::string>& command) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        // stdin and stdout go to /dev/null while stderr stays open, so the tool's own messages
        // still reach the test log.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        std::vector<char*> argv;
        // execvp wants non-const char pointers. They point into `command`, which lives until the
        // exec, so they stay valid.
        for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("command failed: " + command.front() + " (is minisign installed?)");
    }
}

}  // namespace

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string instead
// of an exception.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

MinisignPair make_minisign_pair(const std::filesystem::path& folder, const std::string& name) {
    // public_key_text starts empty and is only filled after the tool has written the .pub file.
    MinisignPair pair{folder / (name + ".pub"), folder / (name + ".key"), {}};
    // -f lets the tool overwrite key files already present under these names.
    run_tool({"minisign", "-G", "-W", "-f", "-p", pair.public_key.string(), "-s", pair.secret_key.string()});
    pair.public_key_text = read_bytes(pair.public_key);
    return pair;
}

std::string minisign_sign(const std::filesystem::path& folder, const MinisignPair& pair, const std::string& data,
                          const std::string& trusted_comment, bool legacy) {
    const std::filesystem::path file = folder / "signed-data";
    const std::filesystem::path signature = folder / "signed-data.minisig";
    write_bytes(file, data);
    std::vector<std::string> command{"minisign", "-S",           "-s", pair.secret_key.string(),
                                     "-m",       file.string(),  "-x", signature.string(),
                                     "-t",       trusted_comment};
    // Without -l the tool writes its default prehashed signature; the signature tests tell the two
    // forms apart by their algorithm tag.
    if (legacy) command.push_back("-l");
    run_tool(command);
    return read_bytes(signature);
}

std::string make_tar(const std::vector<ArchiveEntry>& entries, bool gzip) {
    std::string out;
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    if (gzip) archive_write_add_filter_gzip(writer);
    // A last block of 1 byte means libarchive does not pad the final block, so `out` holds only
    // the bytes actually produced.
    archive_write_set_bytes_in_last_block(writer, 1);
    // `out` is passed as the client pointer. The write callback appends each buffer to it and
    // reports the full length as written; no open or close callbacks are needed.
    archive_write_open(
        writer, &out, nullptr,
        [](archive*, void* user, const void* buffer, size_t length) -> la_ssize_t {
            static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), length);
            return static_cast<la_ssize_t>(length);
        },
        nullptr);
    for (const auto& item : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.c_str());
        // Every entry gets mode 0755, whatever its kind.
        archive_entry_set_perm(entry, 0755);
        switch (item.kind) {
            case ArchiveEntry::Kind::File:
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_size(entry, static_cast<la_int64_t>(item.contents.size()));
                break;
            case ArchiveEntry::Kind::Directory: archive_entry_set_filetype(entry, AE_IFDIR); break;
            case ArchiveEntry::Kind::Symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, item.contents.c_str());
                break;
            case ArchiveEntry::Kind::Hardlink:
                // A hard link is stored as a regular-file header with a link target, no size and
                // no data.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, item.contents.c_str());
                break;
        }
        archive_write_header(writer, entry);
        // Only files with contents get a data write; an empty file is a header with size 0.
        if (item.kind == ArchiveEntry::Kind::File && !item.contents.empty()) {
            archive_write_data(writer, item.contents.data(), item.contents.size());
        }
        archive_entry_free(entry);
    }
    // Closing flushes the last block and the gzip trailer into `out`, so `out` is complete only
    // after this call.
    archive_write_close(writer);
    archive_write_free(writer);
    return out;
}

}  // namespace plumoki::testing
