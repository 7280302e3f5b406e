// The layout file: loading and its filter, the writer's merge rules, the exact file form,
// failures, concurrent saves, and the place a window's save records.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <thread>

#include "layout/layout_json.hpp"
#include "layout/layout_store.hpp"
#include "layout/window_geometry.hpp"
#include "layout/window_layout_io.hpp"
#include "support/fake_shell.hpp"
#include "support/file_text.hpp"
#include "support/scoped_temp_dir.hpp"

namespace plumoki {
namespace {

namespace fs = std::filesystem;
using testing::FakeShell;
using testing::read_file_bytes;
using testing::ScopedTempDir;
using Windows = std::map<std::string, WindowLayout>;

// The folder of layout fixture files. Tests copy a file from here into place, or compare against
// it.
const fs::path kFixtures = fs::path(PLUMOKI_FIXTURES_DIR) / "layout";

// Each test gets a fresh temporary folder. The fake shell is pointed at a config folder inside it
// and given the shared io object, so every test starts with no layout file.
class LayoutStore : public ::testing::Test {
protected:
    // Members are built before this body runs, so temp already has its path when config_dir() is
    // handed to the shell.
    LayoutStore() {
        shell.set_config_dir(config_dir());
        shell.manage(io);
    }

    fs::path config_dir() const { return temp.path() / "config" / "app.plumoki.desktop"; }
    fs::path store_file() const { return config_dir() / "window-layouts.json"; }

    // Creates the folder first because no load has run yet. Overwriting lets a test install one
    // fixture over another.
    void install_fixture(const std::string& name) {
        fs::create_directories(config_dir());
        fs::copy_file(kFixtures / name, store_file(), fs::copy_options::overwrite_existing);
    }

    // The file as it is on disk, read without the load filter.
    WindowLayoutStore raw_file() {
        // Reports failure by throwing, because ASSERT macros only work in functions that return
        // void.
        auto bytes = read_file_bytes(store_file());
        if (!bytes) throw std::runtime_error("no layout file");
        auto parsed = parse_window_layout_store(*bytes);
        if (!parsed) throw std::runtime_error("layout file does not parse: " + parsed.error());
        return *parsed;
    }

    ScopedTempDir temp;
    FakeShell shell;
    // The shell gets this object through manage(). BrokenLockRefusesToWriteAndLeavesTheFile
    // reaches its mutex directly.
    std::shared_ptr<WindowLayoutIo> io = std::make_shared<WindowLayoutIo>();
};

// --- loading ------------------------------------------------------------------------------

struct LoadCase {
    // The fixture file name and the entries a load must keep from it. An empty map means the whole
    // file is refused.
    const char* fixture;
    Windows expected;
};

// googletest prints a parameter with this, so failures name the fixture instead of dumping the
// map.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.fixture; }

class LayoutStoreLoad : public LayoutStore, public ::testing::WithParamInterface<LoadCase> {};

// Copies the fixture into place, loads it and compares the kept entries. It then checks the file's
// bytes are untouched.
TEST_P(LayoutStoreLoad, KeepsOnlyUsableEntries) {
    install_fixture(GetParam().fixture);
    WindowLayoutStore store = load_window_layouts(shell);
    EXPECT_EQ(store.windows, GetParam().expected);
    // Loading never rewrites the file.
    EXPECT_EQ(read_file_bytes(store_file()), read_file_bytes(kFixtures / GetParam().fixture));
}

// An 80-character label is kept, while the 81-character label in
// EntriesTheLoadIgnoresAreWrittenAndDroppedByTheNextWrite is ignored.
const std::string kLabel80(80, 'l');

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LayoutStoreLoad,
    ::testing::Values(
        // Version 1 stored sticky notes under ids that no longer hold; every other entry stays.
        LoadCase{"legacy-v1.json",
                 {{"main", {100, 200, 360, 420, true, true}}, {"plumoki-game", {5, 6, 1180, 820, false, false}}}},
        LoadCase{"size-limits.json",
                 {{"main", {0, 0, 360, 420, true, false}},
                  {"largest", {-5, -6, 4000, 4000, false, true}},
                  {"smallest", {7, 8, 220, 180, true, false}}}},
        LoadCase{"label-lengths.json", {{kLabel80, {1, 1, 300, 300, true, false}}}},
        LoadCase{"version-above-2.json",
                 {{"main", {1, 2, 300, 300, true, false}}, {"sticky-abc", {3, 4, 300, 280, true, true}}}},
        LoadCase{"array-record.json",
                 {{"main", {-40, 50, 360, 420, true, false}}, {"sticky-x", {1, 1, 300, 280, false, true}}}},
        LoadCase{"array-store.json", {{"main", {1, 2, 300, 400, false, true}}}},
        LoadCase{"unknown-keys.json", {{"main", {9, 8, 300, 200, true, false}}}},
        LoadCase{"trailing-whitespace.json", {{"main", {1, 1, 300, 300, true, false}}}},
        LoadCase{"duplicate-key.json", {}}, LoadCase{"duplicate-label.json", {}}, LoadCase{"trailing-garbage.json", {}},
        LoadCase{"not-utf8.json", {}}, LoadCase{"with-bom.json", {}}, LoadCase{"empty.json", {}},
        LoadCase{"truncated.json", {}}, LoadCase{"missing-field.json", {}}, LoadCase{"number-out-of-range.json", {}},
        LoadCase{"fractional-number.json", {}}),
    [](const auto& info) {
        // Parameter names may hold only letters, digits and underscores, so "legacy-v1.json"
        // becomes the stem "legacy-v1" and then "legacy_v1".
        std::string name = fs::path(info.param.fixture).stem().string();
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name;
    });

// Loading with no file creates the config folder but never an empty file.
TEST_F(LayoutStore, NoFileGivesAnEmptyStoreAndCreatesTheFolder) {
    WindowLayoutStore store = load_window_layouts(shell);
    EXPECT_TRUE(store.windows.empty());
    EXPECT_TRUE(fs::is_directory(config_dir()));
    EXPECT_FALSE(fs::exists(store_file()));
}

// Two ways to lose the path: a shell with no config folder, and a config folder under a plain
// file. In both, load gives an empty store and write returns the path's own error text.
TEST_F(LayoutStore, PathFailuresGiveTheirTextAndLoadsGiveAnEmptyStore) {
    install_fixture("legacy-v1.json");

    // This shell is never given a config folder, so the path cannot be found.
    FakeShell unknown;
    unknown.manage(io);
    auto path = window_layout_path(unknown);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), "창 배치 저장 위치를 찾지 못했어요.");
    EXPECT_TRUE(load_window_layouts(unknown).windows.empty());
    EXPECT_EQ(write_window_layout(unknown, "main", 0, 0, 300, 300, true, {}).error(),
              "창 배치 저장 위치를 찾지 못했어요.");

    // A plain file where a parent folder should be.
    testing::write_file_bytes(temp.path() / "blocker", "x");
    // "blocker" is a file, so creating the folder beneath it fails.
    shell.set_config_dir(temp.path() / "blocker" / "app.plumoki.desktop");
    path = window_layout_path(shell);
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error(), "창 배치 저장 폴더를 만들지 못했어요.");
    EXPECT_TRUE(load_window_layouts(shell).windows.empty());
    EXPECT_EQ(write_window_layout(shell, "main", 0, 0, 300, 300, true, {}).error(),
              "창 배치 저장 폴더를 만들지 못했어요.");
}

// --- writing --------------------------------------------------------------------------------

TEST_F(LayoutStore, WritesTheExactFileForm) {
    // These three writes must produce the golden fixture exactly. They cover a negative x, the
    // lowest y, a size below the minimum, and a label that needs escaping.
    ASSERT_TRUE(write_window_layout(shell, "main", -12, 40, 360, 420, true, true));
    // A small window is stored at the minimum size; no flag given on a new entry stores false.
    ASSERT_TRUE(write_window_layout(shell, "sticky-9f3a", 1500, std::numeric_limits<std::int32_t>::min(), 150, 100,
                                    false, std::nullopt));
    ASSERT_TRUE(write_window_layout(shell, "odd \"label\"\t한", 0, 0, 4000, 4000, true, std::nullopt));

    auto golden = read_file_bytes(kFixtures / "golden-store.json");
    ASSERT_TRUE(golden);
    EXPECT_EQ(read_file_bytes(store_file()), *golden);

    // Saving an unchanged window rewrites the same bytes.
    ASSERT_TRUE(write_window_layout(shell, "main", -12, 40, 360, 420, true, std::nullopt));
    EXPECT_EQ(read_file_bytes(store_file()), *golden);
    EXPECT_FALSE(fs::exists(config_dir() / "window-layouts.json.tmp"));
}

TEST_F(LayoutStore, EmptyStoreIsWrittenAsAnEmptyObject) {
    // An empty windows map is written inline as {}, not as an opened and closed block.
    auto text = serialize_window_layout_store({2, {}});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\n  \"version\": 2,\n  \"windows\": {}\n}");
}

// Traces the flag: none on a new entry stores false, true sets it, none keeps true while the other
// fields change, and false clears it.
TEST_F(LayoutStore, AlwaysOnTopIsKeptWhenTheCallerGivesNone) {
    ASSERT_TRUE(write_window_layout(shell, "main", 1, 2, 300, 300, true, std::nullopt));
    EXPECT_FALSE(raw_file().windows.at("main").always_on_top);
    ASSERT_TRUE(write_window_layout(shell, "main", 1, 2, 300, 300, true, true));
    ASSERT_TRUE(write_window_layout(shell, "main", 5, 6, 310, 320, false, std::nullopt));
    EXPECT_EQ(raw_file().windows.at("main"), (WindowLayout{5, 6, 310, 320, false, true}));
    ASSERT_TRUE(write_window_layout(shell, "main", 5, 6, 310, 320, false, false));
    EXPECT_FALSE(raw_file().windows.at("main").always_on_top);
}

// --- saving a window ------------------------------------------------------------------------

// What the desktop tells of a window's place wins; where it tells nothing (Wayland), the place the
// program last asked for is recorded with the rest, whatever is stored, never 0,0 as if read.
TEST_F(LayoutStore, SavedPlaceIsTheOneReadElseTheOneTheProgramAskedFor) {
    // A stored layout whose place differs from every place a window is built at, so the expected
    // value shows which source won.
    const WindowLayout elsewhere{900, 120, 430, 690, false, false};
    // places_unknown makes the fake desktop report no window places. since_built runs after the
    // window is created and before it is saved.
    struct Case {
        const char* name;
        bool places_unknown;
        std::optional<LogicalPosition> built_at;  // absent: centred
        std::optional<WindowLayout> stored;
        std::function<void(Window&)> since_built;
        PhysicalPosition expected;
    };
    const auto nothing = [](Window&) {};
    const auto desktop_moves_it = [this](Window& window) { shell.user_move(window.label(), {700, 200}); };
    // Where places are unknown, the stored layout never wins. Being built at 40,50 beats
    // elsewhere, and only an explicit apply_window_layout or a program move changes the answer. A
    // desktop move counts only when places can be read, giving 700,200. The centred cases expect
    // the place the fake shell reports for a centred window.
    const Case cases[] = {
        {"built at a place, nothing stored", true, LogicalPosition{40, 50}, std::nullopt, nothing, {40, 50}},
        {"built centred, nothing stored", true, std::nullopt, std::nullopt, nothing, {810, 400}},
        {"built at a place, stored elsewhere", true, LogicalPosition{40, 50}, elsewhere, nothing, {40, 50}},
        {"put back at its stored place",
         true,
         std::nullopt,
         elsewhere,
         [&](Window& window) { apply_window_layout(window, elsewhere); },
         {900, 120}},
        {"moved by the program",
         true,
         LogicalPosition{40, 50},
         elsewhere,
         [](Window& window) {
             ASSERT_TRUE(window.set_outer_position({-40, 2000}));
         },
         {-40, 2000}},
        {"centred by the program",
         true,
         LogicalPosition{40, 50},
         std::nullopt,
         [](Window& window) { ASSERT_TRUE(window.center()); },
         {810, 400}},
        {"moved by the desktop, unseen", true, LogicalPosition{40, 50}, elsewhere, desktop_moves_it, {40, 50}},
        {"moved by the desktop, read", false, LogicalPosition{40, 50}, elsewhere, desktop_moves_it, {700, 200}},
    };
    // Each case removes the file first, so the only stored entry is the one the case writes
    // itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(store_file());
        shell.set_places_unknown(c.places_unknown);
        if (c.stored) {
            const WindowLayout& s = *c.stored;
            ASSERT_TRUE(write_window_layout(shell, "sticky-a", s.x, s.y, s.width, s.height, s.open, s.always_on_top));
        }
        WindowSpec spec;
        spec.label = "sticky-a";
        spec.inner_size = {300, 280};
        spec.position = c.built_at;
        auto window = shell.add_window(spec);
        c.since_built(*window);
        // Width and height come from the window's own state, so the test fixes only the saved
        // place.
        const PhysicalSize size = window->state().size;

        ASSERT_TRUE(persist_webview_window_layout(shell, *window, true, true));
        EXPECT_EQ(raw_file().windows,
                  (Windows{{"sticky-a", {c.expected.x, c.expected.y, size.width, size.height, true, true}}}));
        // Destroying the window lets the next case add one under the same label.
        ASSERT_TRUE(window->destroy());
    }
}

// With places unknown and the requested place failing, there is no source for the place left. The
// save errors and creates no file.
TEST_F(LayoutStore, SavingAWindowWhosePlaceCannotBeToldOrAskedWritesNothing) {
    shell.set_places_unknown(true);
    WindowSpec spec;
    spec.label = "main";
    spec.inner_size = {430, 690};
    auto window = shell.add_window(spec);
    shell.fail(testing::FakeOp::RequestedPosition, "the window is gone");
    EXPECT_EQ(persist_webview_window_layout(shell, *window, true, true).error(), "창 위치를 읽지 못했어요.");
    EXPECT_FALSE(fs::exists(store_file()));
}

// A write stores what it is given even when load would refuse it. Width 4001 is kept in the file
// until the next write, which loads through the filter and drops it.
TEST_F(LayoutStore, EntriesTheLoadIgnoresAreWrittenAndDroppedByTheNextWrite) {
    const std::string label81(81, 'l');
    ASSERT_TRUE(write_window_layout(shell, "main", 0, 0, 4001, 500, true, std::nullopt));
    ASSERT_TRUE(write_window_layout(shell, label81, 0, 0, 300, 300, true, std::nullopt));
    // The second write loaded the store without the oversized `main`.
    EXPECT_EQ(raw_file().windows.count("main"), 0u);
    EXPECT_EQ(raw_file().windows.at(label81), (WindowLayout{0, 0, 300, 300, true, false}));
    // The 81-character label is in the file but ignored by load, so the third write's load drops
    // it too, leaving one entry.
    EXPECT_TRUE(load_window_layouts(shell).windows.empty());

    ASSERT_TRUE(write_window_layout(shell, "sticky-a", 0, 0, 300, 300, true, std::nullopt));
    EXPECT_EQ(raw_file().windows.size(), 1u);
}

// Loading the v1 fixture drops its sticky notes, so the rewrite keeps only main and plumoki-game,
// adds the new note and raises the version to 2.
TEST_F(LayoutStore, NextWriteOfALegacyFileDropsItsStickyNotes) {
    install_fixture("legacy-v1.json");
    ASSERT_TRUE(write_window_layout(shell, "sticky-new", 3, 4, 300, 280, true, true));
    WindowLayoutStore file = raw_file();
    EXPECT_EQ(file.version, 2);
    EXPECT_EQ(file.windows, (Windows{{"main", {100, 200, 360, 420, true, true}},
                                     {"plumoki-game", {5, 6, 1180, 820, false, false}},
                                     {"sticky-new", {3, 4, 300, 280, true, true}}}));
}

// A truncated file loads as empty, so the write replaces it with just the new entry.
TEST_F(LayoutStore, NextWriteOfACorruptFileKeepsOnlyTheNewEntry) {
    install_fixture("truncated.json");
    ASSERT_TRUE(write_window_layout(shell, "sticky-a", 3, 4, 300, 280, true, std::nullopt));
    EXPECT_EQ(raw_file().windows, (Windows{{"sticky-a", {3, 4, 300, 280, true, false}}}));
}

// The guard unwinds through an exception while held. From then on the mutex refuses every write,
// and the file keeps its last good bytes.
TEST_F(LayoutStore, BrokenLockRefusesToWriteAndLeavesTheFile) {
    ASSERT_TRUE(write_window_layout(shell, "main", 1, 2, 300, 300, true, std::nullopt));
    auto before = read_file_bytes(store_file());
    try {
        auto guard = io->mutex.lock();
        throw std::runtime_error("holder fails");
    } catch (const std::runtime_error&) {
    }
    Status status = write_window_layout(shell, "main", 9, 9, 300, 300, true, std::nullopt);
    EXPECT_EQ(status.error(), "창 배치 저장소를 잠금 수 없어요.");
    EXPECT_EQ(read_file_bytes(store_file()), before);
}

// \xff cannot start a UTF-8 sequence, so serialising fails before anything touches the file.
TEST_F(LayoutStore, LabelThatIsNotUtf8CannotBeSerialised) {
    ASSERT_TRUE(write_window_layout(shell, "main", 1, 2, 300, 300, true, std::nullopt));
    auto before = read_file_bytes(store_file());
    Status status = write_window_layout(shell, "sticky-\xff", 0, 0, 300, 300, true, std::nullopt);
    EXPECT_EQ(status.error(), "창 배치를 저장할 형식을 만들지 못했어요.");
    EXPECT_EQ(read_file_bytes(store_file()), before);
}

// A folder at the temporary path stops the temporary file from being written, so the old file is
// never replaced.
TEST_F(LayoutStore, UnwritableTemporaryFileKeepsTheOldFile) {
    ASSERT_TRUE(write_window_layout(shell, "main", 1, 2, 300, 300, true, std::nullopt));
    auto before = read_file_bytes(store_file());
    fs::create_directory(config_dir() / "window-layouts.json.tmp");
    Status status = write_window_layout(shell, "main", 9, 9, 300, 300, true, std::nullopt);
    EXPECT_EQ(status.error(), "창 배치를 저장하지 못했어요.");
    EXPECT_EQ(read_file_bytes(store_file()), before);
}

// The temporary file is written, but the rename onto a folder fails. It stays behind holding the
// new store.
TEST_F(LayoutStore, FailedRenamesLeaveTheTemporaryFile) {
    // A folder in the file's place cannot be renamed over, nor deleted as a file.
    fs::create_directories(store_file());
    Status status = write_window_layout(shell, "main", 9, 9, 300, 300, true, std::nullopt);
    EXPECT_EQ(status.error(), "창 배치를 저장하지 못했어요.");
    EXPECT_TRUE(fs::is_directory(store_file()));
    auto left = read_file_bytes(config_dir() / "window-layouts.json.tmp");
    ASSERT_TRUE(left);
    EXPECT_NE(left->find("\"main\""), std::string::npos);
}

// Eight threads each save their own label 25 times. Every write loads, merges and replaces the
// store. At the end all eight labels must be present, each at its last round, y = kRounds - 1 =
// 24.
TEST_F(LayoutStore, ConcurrentSavesOfDifferentWindowsAllSurvive) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([this, t] {
            for (int round = 0; round < kRounds; ++round) {
                Status saved =
                    write_window_layout(shell, "sticky-" + std::to_string(t), t, round, 300, 300, true, std::nullopt);
                if (!saved) ADD_FAILURE() << saved.error();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    WindowLayoutStore store = load_window_layouts(shell);
    ASSERT_EQ(store.windows.size(), static_cast<std::size_t>(kThreads));
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(store.windows.at("sticky-" + std::to_string(t)),
                  (WindowLayout{t, kRounds - 1, 300, 300, true, false}));
    }
}

}  // namespace
}  // namespace plumoki
