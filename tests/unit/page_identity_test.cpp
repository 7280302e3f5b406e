// Who is calling from a window: only a committed document of the application's own origin, never
// the address of a load that has started but not committed.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/page_identity.hpp"

namespace plumoki {
namespace {

using Stage = CommittedDocument::Stage;

// The application page and a sticky page share the scheme and host that count as the application;
// the remote page does not.
constexpr char kApp[] = "plumoki://localhost/index.html";
constexpr char kSticky[] = "plumoki://localhost/index.html#sticky/a-1";
constexpr char kRemote[] = "https://plumoki.example/plumoki";

struct Case {
    const char* name;
    // Each pair is a load stage and the address reported with it, replayed into the document in
    // this order.
    std::vector<std::pair<Stage, std::string>> loads;  // as the web view reports them, in order
    bool is_app;
};

TEST(CommittedDocument, OnlyTheCommittedApplicationPageIsTheApplication) {
    // The cases expect the answer to change only on a Committed event. Started, Redirected and
    // Finished events leave the last committed page in force, whatever address they carry. With no
    // commit at all, even while an application load is pending, the window is not the application.
    const std::vector<Case> cases = {
        {"nothing loaded yet", {}, false},
        {"first app load still pending", {{Stage::Started, kApp}}, false},
        {"committed app page", {{Stage::Started, kApp}, {Stage::Committed, kApp}, {Stage::Finished, kApp}}, true},
        {"committed sticky page", {{Stage::Started, kSticky}, {Stage::Committed, kSticky}}, true},
        {"committed remote page", {{Stage::Started, kRemote}, {Stage::Committed, kRemote}}, false},
        {"app page while a remote load is pending",
         {{Stage::Started, kApp}, {Stage::Committed, kApp}, {Stage::Finished, kApp}, {Stage::Started, kRemote}},
         true},
        {"app page while a remote load is redirected",
         {{Stage::Committed, kApp}, {Stage::Started, kApp}, {Stage::Redirected, kRemote}},
         true},
        {"remote page while an app load is pending",
         {{Stage::Started, kRemote}, {Stage::Committed, kRemote}, {Stage::Finished, kRemote}, {Stage::Started, kApp}},
         false},
        {"remote page while a load is redirected to the app",
         {{Stage::Committed, kRemote}, {Stage::Started, kRemote}, {Stage::Redirected, kApp}},
         false},
        {"app page replaced by a committed remote page",
         {{Stage::Committed, kApp}, {Stage::Started, kRemote}, {Stage::Committed, kRemote}},
         false},
        {"remote page replaced by a committed app page",
         {{Stage::Committed, kRemote}, {Stage::Started, kApp}, {Stage::Committed, kApp}},
         true},
    };
    for (const auto& c : cases) {
        // A fresh document per case, so no load history carries over from one case to the next.
        CommittedDocument document;
        // Events are fed one at a time in the listed order, because the answer depends on which
        // commit came last.
        for (const auto& [stage, uri] : c.loads) document.on_load(stage, uri);
        EXPECT_EQ(document.is_app_page(), c.is_app) << c.name;
    }
}

TEST(AppPage, IsTheApplicationsSchemeAndHostExactly) {
    // The scheme and host must match exactly, with or without a path or fragment. A host with a
    // suffix, userinfo, a port, another host, another scheme, a blob wrapping the application
    // origin and the empty string are each refused.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"plumoki://localhost", true},
        {"plumoki://localhost/", true},
        {"plumoki://localhost/index.html#sticky/x", true},
        {"plumoki://localhost.evil/index.html", false},
        {"plumoki://localhost@evil/index.html", false},
        {"plumoki://localhost:8080/index.html", false},
        {"plumoki://other/index.html", false},
        {"https://localhost/index.html", false},
        {"blob:plumoki://localhost/3f2a", false},
        {"", false},
    };
    for (const auto& [uri, expected] : cases) EXPECT_EQ(is_app_page(uri), expected) << uri;
}

// Unlike is_app_page, is_app_scheme looks only at the scheme. Any host, no authority at all and
// capital letters still match. The scheme name must end exactly at a colon, and the text appearing
// later in the address does not count.
TEST(AppScheme, MatchesEveryHostAndLetterCase) {
    EXPECT_TRUE(is_app_scheme("plumoki://localhost/index.html"));
    EXPECT_TRUE(is_app_scheme("plumoki://elsewhere/"));
    EXPECT_TRUE(is_app_scheme("PLUMOKI://localhost/"));
    EXPECT_TRUE(is_app_scheme("plumoki:index.html"));
    EXPECT_FALSE(is_app_scheme("plumokix://localhost/"));
    EXPECT_FALSE(is_app_scheme("https://localhost/plumoki://"));
    EXPECT_FALSE(is_app_scheme("plumoki"));
}

}  // namespace
}  // namespace plumoki
