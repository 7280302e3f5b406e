// The update archive: one regular file under a plain name, nothing else.
#include <gtest/gtest.h>

#include "unit/updater_fixtures.hpp"
#include "updater/update_archive.hpp"

namespace plumoki {
namespace {

using testing::ArchiveEntry;
using testing::make_tar;
using Kind = ArchiveEntry::Kind;

// Every refusal below is compared with this one message, so all archive failures, whatever their
// cause, must report the same text.
constexpr char kArchiveError[] = "업데이트 파일의 내용이 올바르지 않아요.";

TEST(UpdaterArchive, GivesTheOneExecutable) {
    // The 200000 bytes of padding spread the payload over many tar blocks and gzip buffers, so
    // extraction must return the whole file and not just its first read.
    const std::string program = "#!/bin/sh\necho new\n" + std::string(200000, 'x');
    // A leading "./" and an unrelated name are both accepted, so the single entry is not matched
    // against any expected program name.
    for (const char* name : {"plumoki-desktop", "./plumoki-desktop", "any-name"}) {
        SCOPED_TRACE(name);
        auto extracted = extract_update_executable(make_tar({{name, Kind::File, program}}));
        ASSERT_TRUE(extracted.ok()) << extracted.error();
        EXPECT_EQ(*extracted, program);
    }
}

TEST(UpdaterArchive, RefusesEverythingButOnePlainFile) {
    const std::string program = "program bytes";
    // Each pair is a label for SCOPED_TRACE and the archive bytes. The last three are not a
    // gzip-compressed tar at all; "not an archive" starts with the gzip magic bytes and then
    // breaks off.
    const std::vector<std::pair<const char*, std::string>> cases{
        {"two files", make_tar({{"plumoki-desktop", Kind::File, program}, {"README", Kind::File, "read me"}})},
        {"the same name twice", make_tar({{"a", Kind::File, program}, {"a", Kind::File, program}})},
        {"a path that climbs", make_tar({{"../plumoki-desktop", Kind::File, program}})},
        {"a path that climbs inside", make_tar({{"bin/../../plumoki-desktop", Kind::File, program}})},
        {"an absolute path", make_tar({{"/usr/bin/plumoki-desktop", Kind::File, program}})},
        {"a file in a folder", make_tar({{"bin/plumoki-desktop", Kind::File, program}})},
        {"a folder entry", make_tar({{"bin/", Kind::Directory, ""}, {"plumoki-desktop", Kind::File, program}})},
        {"a symbolic link", make_tar({{"plumoki-desktop", Kind::Symlink, "/bin/sh"}})},
        {"a file and a link to it",
         make_tar({{"real", Kind::File, program}, {"plumoki-desktop", Kind::Symlink, "real"}})},
        {"a hard link", make_tar({{"plumoki-desktop", Kind::Hardlink, "/etc/passwd"}})},
        {"an empty file", make_tar({{"plumoki-desktop", Kind::File, ""}})},
        {"no entry at all", make_tar({})},
        {"a tar without gzip", make_tar({{"plumoki-desktop", Kind::File, program}}, false)},
        {"not an archive", std::string("\x1f\x8b not really gzip", 18)},
        {"nothing", ""},
    };
    for (const auto& [name, archive] : cases) {
        SCOPED_TRACE(name);
        auto extracted = extract_update_executable(archive);
        ASSERT_FALSE(extracted.ok());
        EXPECT_EQ(extracted.error(), kArchiveError);
    }
}

TEST(UpdaterArchive, RefusesAFileOverTheLimit) {
    // The single file is exactly 4096 bytes, so a limit of 4096 passes and 4095 fails: a file as
    // large as the limit is still accepted.
    const std::string archive = make_tar({{"plumoki-desktop", Kind::File, std::string(4096, 'p')}});
    EXPECT_TRUE(extract_update_executable(archive, 4096).ok());
    EXPECT_FALSE(extract_update_executable(archive, 4095).ok());
}

}  // namespace
}  // namespace plumoki
