// The diagnostic sink: a failure's cause is written beside the sentence the user got, nothing is
// written for what went well, debug lines only when asked for, and the mailbox access code never
// reaches it.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "support/command_harness.hpp"
#include "util/log.hpp"

namespace plumoki {
namespace {

using json = nlohmann::json;
using testing::CommandHarness;
using testing::FakeOp;

class FailureLog : public ::testing::Test {
protected:
    void capture(bool debug) {
        set_log_writer(
            [this](std::string_view line) {
                std::lock_guard lock(mutex);
                lines.emplace_back(line);
            },
            debug);
    }
    ~FailureLog() override { set_log_writer(nullptr); }

    std::vector<std::string> logged() {
        std::lock_guard lock(mutex);
        return lines;
    }

    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_F(FailureLog, AFailedCommandLogsItsCauseBesideTheSentence) {
    capture(false);
    CommandHarness harness;
    harness.shell.fail(FakeOp::BuildWindow, "no display");
    auto answer = harness.send("open_game_window", json::object()).reply->wait();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->error, "플루모키 팝업을 열지 못했어요.");  // the page sees only the sentence
    EXPECT_EQ(logged(), std::vector<std::string>{"plumoki: 플루모키 팝업을 열지 못했어요.: no display"});
}

TEST_F(FailureLog, SuccessesAndFailuresWithoutACauseWriteNothing) {
    capture(false);
    CommandHarness harness;
    EXPECT_TRUE(harness.send("open_game_window", json::object()).reply->wait()->resolved);
    EXPECT_FALSE(harness.send("set_window_opacity", json::object()).reply->wait()->resolved);
    log_debug("not asked for");
    EXPECT_TRUE(logged().empty());
}

TEST_F(FailureLog, DebugLinesOnlyWhenAskedFor) {
    capture(true);
    log_debug("asked for");
    EXPECT_EQ(logged(), std::vector<std::string>{"plumoki: asked for"});
}

TEST_F(FailureLog, TheAccessCodeNeverReachesTheLog) {
    constexpr char kCode[] = "482913";
    capture(true);
    CommandHarness harness;
    // Built, then replaced with its previous window failing to close, then failing to build.
    EXPECT_TRUE(harness.send("open_reply_window", {{"accessCode", kCode}}).reply->wait()->resolved);
    harness.shell.fail(FakeOp::Destroy, "gone wrong", "plumoki-reply");
    EXPECT_FALSE(harness.send("open_reply_window", {{"accessCode", kCode}}).reply->wait()->resolved);
    harness.shell.clear_failures();
    ASSERT_TRUE(harness.shell.fake_window("plumoki-reply")->destroy());
    harness.shell.fail(FakeOp::BuildWindow, "no display");
    EXPECT_FALSE(harness.send("open_reply_window", {{"accessCode", kCode}}).reply->wait()->resolved);

    const auto lines = logged();
    EXPECT_GE(lines.size(), 2u);  // the two failures' causes at least
    for (const std::string& line : lines) EXPECT_EQ(line.find(kCode), std::string::npos) << line;
}

}  // namespace
}  // namespace plumoki
