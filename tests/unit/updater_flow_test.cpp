// The self-update steps over a scripted transport: what the check offers, the progress events,
// the install over a program file, and every refusal leaving that file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

#include "support/fake_shell.hpp"
#include "support/scoped_temp_dir.hpp"
#include "unit/updater_fixtures.hpp"
#include "updater/updater.hpp"
#include "updater/updater_plugin.hpp"

namespace plumoki {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing::ArchiveEntry;
using testing::FakeShell;

// Origin host with no port; the download-address test shows URLs must match this host on the
// default https port.
const ServiceOrigin kOrigin{"plumoki.example", std::nullopt};
// Every test starts the program file with these bytes; the refusal tests prove nothing changed by
// reading them back.
constexpr char kOldProgram[] = "#!/bin/sh\necho old program\n";

// Answers every endpoint fetch with `answer` and every download with `archive`. Each requested URL
// is recorded so tests can count downloads.
class ScriptedTransport final : public UpdateTransport {
public:
    // By default the endpoint answers 204 with an empty body, which check() reports as no update.
    UpdateEndpointAnswer answer{204, ""};
    std::string archive;
    std::vector<std::string> downloads;

    Result<UpdateEndpointAnswer> fetch_answer(const std::string&) override { return answer; }
    Result<std::string> download(const std::string& url, std::size_t max_bytes,
                                 const DownloadProgress& progress) override {
        downloads.push_back(url);
        // Honours max_bytes before any progress is reported, as a real download limit would.
        if (archive.size() > max_bytes) return fail("too big");
        progress.started(archive.size());
        // Two pieces, as a real download would bring them.
        const std::size_t half = archive.size() / 2;
        progress.chunk(half);
        progress.chunk(archive.size() - half);
        return archive;
    }
};

class UpdaterFlow : public ::testing::Test {
protected:
    // Key pairs are made once for the whole suite in a shared temporary folder. Each test gets its
    // own folder with a fresh program file and transport.
    static void SetUpTestSuite() {
        keys_ = std::make_unique<testing::ScopedTempDir>();
        // make_updater trusts signer_'s public key; stranger_ only signs the "another key"
        // refusal.
        signer_ = testing::make_minisign_pair(keys_->path(), "signer");
        stranger_ = testing::make_minisign_pair(keys_->path(), "stranger");
    }
    static void TearDownTestSuite() { keys_.reset(); }

    void SetUp() override {
        program_ = folder_.path() / "plumoki-desktop";
        testing::write_bytes(program_, kOldProgram);
        // The mode is set so the install test can check that 0755 survives replacing the file.
        fs::permissions(program_, fs::perms(0755));
        transport_ = std::make_shared<ScriptedTransport>();
    }

    // All signatures are made in keys_'s folder, where minisign_sign reuses fixed file names. Each
    // result is kept only as the returned text.
    static std::string sign(const testing::MinisignPair& pair, const std::string& data, const std::string& comment) {
        return testing::minisign_sign(keys_->path(), pair, data, comment);
    }

    // The endpoint offers `version` with `archive`, signed as given.
    void offer(const std::string& version, const std::string& archive, const std::string& signature,
               const std::string& url = "https://plumoki.example/downloads/plumoki-desktop.tar.gz") {
        // Sets a 200 answer whose body carries the version, notes, url and signature; check()
        // reads these fields.
        transport_->archive = archive;
        transport_->answer = {200, json{{"version", version},
                                        {"notes", "새 기능"},
                                        {"pub_date", "2025-01-02T03:04:05Z"},
                                        {"url", url},
                                        {"signature", signature}}
                                       .dump()};
    }

    // install_target is a callback asked for the path, not a fixed path; the failed-install test
    // relies on this to change the target between attempts.
    std::shared_ptr<Updater> make_updater(fs::path target = {}) {
        if (target.empty()) target = program_;
        // 0.7.31 is the running version against which every offered version is compared.
        UpdaterSetup setup{
            .endpoint_url = "https://plumoki.example/api/plumoki/desktop-update",
            .running_version = "0.7.31",
            .origin = kOrigin,
            .public_key = parse_minisign_public_key(signer_.public_key_text),
            .install_target = [target]() -> Result<fs::path> { return target; },
        };
        return std::make_shared<Updater>(std::move(setup), transport_);
    }

    // Sorted names in the test's folder. Tests compare this with the program name alone to show no
    // temporary or partial file was left beside it.
    std::vector<std::string> folder_listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    static inline std::unique_ptr<testing::ScopedTempDir> keys_;
    static inline testing::MinisignPair signer_;
    static inline testing::MinisignPair stranger_;
    testing::ScopedTempDir folder_;
    fs::path program_;
    std::shared_ptr<ScriptedTransport> transport_;
};

// Differs from kOldProgram, so reading the program file tells which version is installed.
const std::string kNewProgram = "#!/bin/sh\necho 0.7.32\n";

std::string new_archive() { return testing::make_tar({{"plumoki-desktop", ArchiveEntry::Kind::File, kNewProgram}}); }

TEST_F(UpdaterFlow, CheckOffersOnlyANewerVersion) {
    auto updater = make_updater();
    // The transport's default 204 answer gives a successful check with no offer.
    auto none = updater->check();
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value()) << "204 means nothing to install";

    // Equal, older, build-suffixed and pre-release forms of 0.7.31 are all not newer. The
    // placeholder signature "sig" is never checked here, so check() alone does not verify
    // signatures.
    for (const char* version : {"0.7.31", "0.7.30", "0.7.31+rebuilt", "0.7.31-rc.9"}) {
        offer(version, new_archive(), "sig");
        auto older = updater->check();
        ASSERT_TRUE(older.ok()) << version;
        EXPECT_FALSE(older->has_value()) << version;
    }

    // Only 0.7.32 yields an offer, with version and notes taken from the body.
    offer("0.7.32", new_archive(), "sig");
    auto newer = updater->check();
    ASSERT_TRUE(newer.ok());
    ASSERT_TRUE(newer->has_value());
    EXPECT_EQ((*newer)->version, "0.7.32");
    EXPECT_EQ((*newer)->notes, "새 기능");
}

TEST_F(UpdaterFlow, CheckRefusesBrokenAnswersAndForeignAddresses) {
    auto updater = make_updater();
    // The cases map to three messages: a non-200 status; a body that is not an object, has a
    // non-string or unparseable version, or lacks url or signature; and a url outside the origin.
    const std::vector<std::pair<UpdateEndpointAnswer, const char*>> cases{
        {{500, R"({"error":"down"})"}, "업데이트 정보를 받지 못했어요."},
        {{200, "not json"}, "업데이트 정보가 올바르지 않아요."},
        {{200, R"(["0.7.32"])"}, "업데이트 정보가 올바르지 않아요."},
        {{200, R"({"version": 732, "url": "https://plumoki.example/u.tar.gz", "signature": "s"})"},
         "업데이트 정보가 올바르지 않아요."},
        {{200, R"({"version": "0.7.x", "url": "https://plumoki.example/u.tar.gz", "signature": "s"})"},
         "업데이트 정보가 올바르지 않아요."},
        {{200, R"({"version": "0.7.32", "url": "https://plumoki.example/u.tar.gz"})"},
         "업데이트 정보가 올바르지 않아요."},
        {{200, R"({"version": "0.7.32", "signature": "s"})"}, "업데이트 정보가 올바르지 않아요."},
        {{200, R"({"version": "0.7.32", "url": "https://evil.example/u.tar.gz", "signature": "s"})"},
         "업데이트 파일 주소가 허용되지 않아요."},
    };
    for (const auto& [answer, error] : cases) {
        SCOPED_TRACE(answer.body);
        // One updater is reused across the cases; only the transport's answer changes.
        transport_->answer = answer;
        auto checked = updater->check();
        ASSERT_FALSE(checked.ok());
        EXPECT_EQ(checked.error(), error);
    }
}

TEST(UpdaterDownloadAddress, OnlyTheServiceOriginItself) {
    // https only; the host is compared without case and :443 counts as the default port. A query
    // is allowed, but a subdomain, lookalike suffix, other port, user info, fragment, file scheme
    // or relative path is refused.
    const std::vector<std::pair<const char*, bool>> cases{
        {"https://plumoki.example/downloads/plumoki-desktop.tar.gz", true},
        {"https://PLUMOKI.example:443/u.tar.gz?v=2", true},
        {"http://plumoki.example/u.tar.gz", false},
        {"https://www.plumoki.example/u.tar.gz", false},
        {"https://plumoki.example.evil.example/u.tar.gz", false},
        {"https://plumoki.example:8443/u.tar.gz", false},
        {"https://user@plumoki.example/u.tar.gz", false},
        {"https://plumoki.example/u.tar.gz#frag", false},
        {"file:///tmp/u.tar.gz", false},
        {"/downloads/u.tar.gz", false},
    };
    for (const auto& [url, allowed] : cases) {
        EXPECT_EQ(check_update_download_url(url, kOrigin).ok(), allowed) << url;
    }
    // When the origin names a port, the URL must carry exactly that port; leaving it out is
    // refused.
    const ServiceOrigin with_port{"localhost", 47443};
    EXPECT_TRUE(check_update_download_url("https://localhost:47443/u.tar.gz", with_port).ok());
    EXPECT_FALSE(check_update_download_url("https://localhost/u.tar.gz", with_port).ok());
    EXPECT_FALSE(check_update_download_url("https://localhost:47444/u.tar.gz", with_port).ok());
}

TEST_F(UpdaterFlow, InstallsTheVerifiedProgramWithProgressBeforeTheAnswer) {
    const std::string archive = new_archive();
    // The trusted comment "version:0.7.32" ties this signature to the offered version.
    offer("0.7.32", archive, sign(signer_, archive, "version:0.7.32"));
    auto updater = make_updater();
    // download_and_install works only on an offer found by a previous check().
    ASSERT_TRUE(updater->check().ok());

    std::vector<json> events;
    Status installed = updater->download_and_install([&](const json& event) { events.push_back(event); });
    ASSERT_TRUE(installed.ok()) << installed.error();

    EXPECT_EQ(testing::read_bytes(program_), kNewProgram);
    // Only the permission bits are compared, so file-type bits in the status do not matter.
    EXPECT_EQ(fs::status(program_).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(folder_listing(), std::vector<std::string>{"plumoki-desktop"}) << "no temporary file is left";

    ASSERT_EQ(events.size(), 4u);
    // Started carries the archive size as contentLength, then come the transport's two chunks as
    // Progress, then Finished.
    EXPECT_EQ(events[0], (json{{"event", "Started"}, {"contentLength", archive.size()}}));
    EXPECT_EQ(events[1]["event"], "Progress");
    EXPECT_EQ(events[2]["event"], "Progress");
    EXPECT_EQ(events[1]["chunkLength"].get<std::size_t>() + events[2]["chunkLength"].get<std::size_t>(),
              archive.size());
    EXPECT_EQ(events[3], (json{{"event", "Finished"}}));

    // What was installed is no longer on offer.
    Status again = updater->download_and_install([](const json&) {});
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error(), "설치할 업데이트가 없어요.");
}

TEST_F(UpdaterFlow, RefusedUpdatesChangeNothing) {
    const std::string archive = new_archive();
    std::string tampered = archive;
    // Flips one bit in the middle of the compressed bytes, while the signature below is made over
    // the untouched archive.
    tampered[tampered.size() / 2] ^= 0x20;
    // A real older archive, signed with version:0.7.20 but offered as 0.7.32.
    const std::string old_archive =
        testing::make_tar({{"plumoki-desktop", ArchiveEntry::Kind::File, "#!/bin/sh\necho 0.7.20\n"}});
    // Properly signed with the right version, so only the one-file rule for archives refuses it.
    const std::string two_files = testing::make_tar(
        {{"plumoki-desktop", ArchiveEntry::Kind::File, kNewProgram}, {"extra", ArchiveEntry::Kind::File, "x"}});

    struct Case {
        const char* name;
        std::string archive;
        std::string signature;
        std::string url;
        const char* error;
        // Whether the transport should have seen one download; every case here expects one, so
        // each refusal comes after downloading.
        bool downloaded;
    };
    const std::string good_url = "https://plumoki.example/downloads/plumoki-desktop.tar.gz";
    const std::vector<Case> cases{
        {"signed by another key", archive, sign(stranger_, archive, "version:0.7.32"), good_url,
         "업데이트가 다른 키로 서명되었어요.", true},
        {"tampered archive", tampered, sign(signer_, archive, "version:0.7.32"), good_url,
         "업데이트 서명이 파일과 맞지 않아요.", true},
        {"older archive offered as newer", old_archive, sign(signer_, old_archive, "version:0.7.20"), good_url,
         "업데이트 서명이 이 버전의 것이 아니에요.", true},
        {"signature that names no version", archive, sign(signer_, archive, "timestamp:1 file:x"), good_url,
         "업데이트 서명이 이 버전의 것이 아니에요.", true},
        {"signed archive of the wrong shape", two_files, sign(signer_, two_files, "version:0.7.32"), good_url,
         "업데이트 파일의 내용이 올바르지 않아요.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The transport is shared by all cases, so its download log is cleared per case.
        transport_->downloads.clear();
        offer("0.7.32", c.archive, c.signature, c.url);
        // A fresh updater per case, so no offer or download from an earlier case carries over.
        auto updater = make_updater();
        ASSERT_TRUE(updater->check().ok());
        Status installed = updater->download_and_install([](const json&) {});
        ASSERT_FALSE(installed.ok());
        EXPECT_EQ(installed.error(), c.error);
        EXPECT_EQ(transport_->downloads.size(), c.downloaded ? 1u : 0u);
        // After every refusal the program file still holds the old bytes and no other file
        // appeared in the folder.
        EXPECT_EQ(testing::read_bytes(program_), kOldProgram);
        EXPECT_EQ(folder_listing(), std::vector<std::string>{"plumoki-desktop"});
    }
}

TEST_F(UpdaterFlow, AFailedInstallKeepsTheProgramAndTheDownload) {
    const std::string archive = new_archive();
    offer("0.7.32", archive, sign(signer_, archive, "version:0.7.32"));
    fs::path target = folder_.path() / "missing-folder" / "plumoki-desktop";
    bool target_ready = false;
    UpdaterSetup setup{
        .endpoint_url = "https://plumoki.example/api/plumoki/desktop-update",
        .running_version = "0.7.31",
        .origin = kOrigin,
        .public_key = parse_minisign_public_key(signer_.public_key_text),
        .install_target = [&]() -> Result<fs::path> { return target_ready ? program_ : target; },
    };
    Updater updater(std::move(setup), transport_);
    ASSERT_TRUE(updater.check().ok());

    // Download and install are called separately here, so install can be retried on the same
    // download.
    ASSERT_TRUE(updater.download([](const json&) {}).ok());
    Status first = updater.install();
    ASSERT_FALSE(first.ok());
    // The failed write is reported with a general install message, and the program file keeps its
    // old bytes.
    EXPECT_EQ(first.error(), "업데이트를 설치하지 못했어요.");
    EXPECT_EQ(testing::read_bytes(program_), kOldProgram);

    // The verified download is still there for the next try; nothing is downloaded again.
    target_ready = true;
    ASSERT_TRUE(updater.install().ok());
    // Exactly one download across both install attempts.
    EXPECT_EQ(transport_->downloads.size(), 1u);
    EXPECT_EQ(testing::read_bytes(program_), kNewProgram);
    EXPECT_FALSE(updater.install().ok()) << "installed once, nothing left to install";
}

TEST_F(UpdaterFlow, NothingIsInstalledWithoutAnOffer) {
    auto updater = make_updater();
    // Without a check() there is no offer: both entry points refuse the same way and the transport
    // sees no download.
    EXPECT_EQ(updater->download_and_install([](const json&) {}).error(), "설치할 업데이트가 없어요.");
    EXPECT_EQ(updater->install().error(), "설치할 업데이트가 없어요.");
    EXPECT_TRUE(transport_->downloads.empty());
}

// Answers once; records the events the shell had emitted at that moment.
class WaitedReply final : public Reply {
public:
    explicit WaitedReply(FakeShell& shell) : shell_(shell) {}
    // Both answers go through finish: resolve leaves error empty, and reject leaves value as JSON
    // null.
    void resolve(json value) override { finish(std::move(value), std::nullopt); }
    void reject(std::string message) override { finish(nullptr, std::move(message)); }

    // Blocks until finish has run on whatever thread answered; the predicate form also covers an
    // answer that came before the wait.
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return answered_; });
    }
    json value;
    std::optional<std::string> error;
    std::size_t events_before_answer = 0;

private:
    void finish(json v, std::optional<std::string> e) {
        // The event count is taken at the moment of answering, so it shows what was emitted before
        // the reply.
        const std::size_t emitted = shell_.emitted().size();
        std::lock_guard lock(mutex_);
        value = std::move(v);
        error = std::move(e);
        events_before_answer = emitted;
        // The flag is set under the lock before notifying, so a waiter that checks the predicate
        // cannot miss the answer.
        answered_ = true;
        done_.notify_all();
    }
    FakeShell& shell_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool answered_ = false;
};

TEST_F(UpdaterFlow, ThePageOperationsAnswerFromAWorkerAfterTheirEvents) {
    FakeShell shell;
    // Registers the named operations on the fake shell, all bound to this one updater.
    register_updater_operations(shell, make_updater());
    // Looks up a handler by name, runs it with the reply, and waits. A missing name fails the
    // expectation without calling anything, so wait() would then never return.
    auto call = [&](const std::string& name) {
        auto reply = std::make_shared<WaitedReply>(shell);
        CommandCall command{name, json::object(), nullptr, reply};
        auto handler = shell.operation(name);
        EXPECT_TRUE(handler) << name;
        if (handler) handler(command, {});
        reply->wait();
        return reply;
    };

    auto nothing = call("updater.check");
    EXPECT_FALSE(nothing->error);
    // "No update" is answered as JSON null, not as an error.
    EXPECT_EQ(nothing->value, nullptr);

    const std::string archive = new_archive();
    offer("0.7.32", archive, sign(signer_, archive, "version:0.7.32"));
    auto offered = call("updater.check");
    ASSERT_FALSE(offered->error);
    EXPECT_EQ(offered->value["version"], "0.7.32");

    auto installed = call("updater.download_and_install");
    ASSERT_FALSE(installed->error) << *installed->error;
    EXPECT_EQ(installed->value, nullptr);
    const auto events = shell.emitted();
    ASSERT_EQ(events.size(), 4u);
    // A count of 4 at answer time means every progress event was emitted before the reply.
    EXPECT_EQ(installed->events_before_answer, 4u) << "every event goes out before the answer";
    for (const auto& event : events) EXPECT_EQ(event.name, "updater-progress");
    EXPECT_EQ(events.front().payload["event"], "Started");
    EXPECT_EQ(events.back().payload["event"], "Finished");
    EXPECT_EQ(testing::read_bytes(program_), kNewProgram);

    auto again = call("updater.download_and_install");
    EXPECT_EQ(again->error, "설치할 업데이트가 없어요.");

    // download and install are registered as separate operations too, though only check and
    // download_and_install are run here.
    EXPECT_TRUE(shell.operation("updater.download"));
    EXPECT_TRUE(shell.operation("updater.install"));
}

}  // namespace
}  // namespace plumoki
