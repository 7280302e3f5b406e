// The file name and place a page download is saved under.
#include <gtest/gtest.h>

#include <set>

#include "downloads/download_file_name.hpp"

namespace plumoki {
namespace {

// Slashes and backslashes become underscores, leading dots are dropped, control characters are
// removed, and trailing dots and spaces are trimmed. A name left empty becomes "download". Traced:
// "../../.bashrc" loses its leading "..", leaving "/../.bashrc", which becomes "_.._.bashrc".
TEST(DownloadFileName, KeepsOrdinaryNamesAndDefusesTheRest) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plumoki-backup-2025-01-02.json", "plumoki-backup-2025-01-02.json"},
        {"메모 백업.json", "메모 백업.json"},
        {"../../.bashrc", "_.._.bashrc"},
        {"/etc/passwd", "_etc_passwd"},
        {"..\\..\\evil.json", "_.._evil.json"},
        {".hidden.json", "hidden.json"},
        {"..", "download"},
        {".", "download"},
        {"", "download"},
        {"  . ", "download"},
        {"name\n\t\x01.json", "name.json"},
        {"trailing. . ", "trailing"},
    };
    for (const auto& [suggested, saved] : cases) {
        EXPECT_EQ(sanitize_download_name(suggested), saved) << suggested;
    }
}

TEST(DownloadFileName, LongNamesAreCutButKeepTheirExtension) {
    std::string korean;
    // 100 three-byte syllables plus ".json" make 305 bytes, so the name must be cut to at most 200
    // bytes while still ending in a whole syllable before ".json".
    for (int i = 0; i < 100; ++i) korean += "백";  // 3 bytes each
    const std::string saved = sanitize_download_name(korean + ".json");
    EXPECT_LE(saved.size(), 200u);
    EXPECT_TRUE(saved.ends_with("백.json")) << "no UTF-8 sequence is split";
}

TEST(DownloadFileName, TakenNamesGetANumber) {
    // backup.json and backup (1).json are both taken, so the next free name is (2); "notes" has no
    // extension, so its number goes at the very end.
    std::set<std::filesystem::path> taken{"/d/backup.json", "/d/backup (1).json", "/d/notes"};
    auto exists = [&](const std::filesystem::path& p) { return taken.count(p) > 0; };
    EXPECT_EQ(unused_download_path("/d", "fresh.json", exists), "/d/fresh.json");
    EXPECT_EQ(unused_download_path("/d", "backup.json", exists), "/d/backup (2).json");
    EXPECT_EQ(unused_download_path("/d", "notes", exists), "/d/notes (1)");
}

}  // namespace
}  // namespace plumoki
