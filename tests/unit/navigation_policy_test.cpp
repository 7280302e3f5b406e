// Where each kind of window may go: application windows keep their own page, remote windows
// never enter the application's scheme.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/navigation_policy.hpp"

namespace plumoki {
namespace {

using Verdict = NavigationVerdict;

constexpr char kMain[] = "plumoki://localhost/index.html";
constexpr char kSticky[] = "plumoki://localhost/index.html#sticky/note-1";
constexpr char kGame[] = "https://plumoki.example/plumoki";

struct Case {
    const char* name;
    WindowPages pages;
    const char* own_page;
    std::string target;
    bool new_window;
    bool reload;
    Verdict verdict;
};

TEST(NavigationPolicy, ApplicationWindowsKeepTheirPageAndRemoteWindowsStayOutOfTheApplication) {
    const auto app = WindowPages::Application;
    const auto remote = WindowPages::Remote;
    const std::vector<Case> cases = {
        {"main loads its page", app, kMain, kMain, false, false, Verdict::Follow},
        {"sticky loads its page", app, kSticky, kSticky, false, false, Verdict::Follow},
        {"main reloads", app, kMain, kMain, false, true, Verdict::Follow},
        {"main reloads after a same-document change", app, kMain, "plumoki://localhost/index.html#x", false, true,
         Verdict::Follow},
        {"main to a remote page", app, kMain, "https://plumoki.example/page/x", false, false, Verdict::Refuse},
        {"main reload claiming a remote page", app, kMain, "https://plumoki.example/", false, true, Verdict::Refuse},
        {"main to a dropped file", app, kMain, "file:///home/user/a.html", false, false, Verdict::Refuse},
        {"main to another application page", app, kMain, "plumoki://localhost/index.html#sticky/x", false, false,
         Verdict::Refuse},
        {"sticky to the main page", app, kSticky, kMain, false, false, Verdict::Refuse},
        {"main to a data page", app, kMain, "data:text/html,<p>x", false, false, Verdict::Refuse},
        {"main to about:blank", app, kMain, "about:blank", false, false, Verdict::Refuse},
        {"main to a remote blob", app, kMain, "blob:https://plumoki.example/1f", false, false, Verdict::Refuse},
        {"main opens a window on its own page", app, kMain, kMain, true, false, Verdict::Refuse},
        {"main opens a remote window", app, kMain, kGame, true, false, Verdict::Refuse},
        {"main saves its own file", app, kMain, "blob:plumoki://localhost/5e0c", false, false, Verdict::Download},
        {"game follows a remote link", remote, kGame, "https://plumoki.example/page/a", false, false, Verdict::Follow},
        {"game to another origin", remote, kGame, "https://foreign.example/", false, false, Verdict::Follow},
        {"game reloads", remote, kGame, kGame, false, true, Verdict::Follow},
        {"game to the application", remote, kGame, kMain, false, false, Verdict::Refuse},
        {"game to the application in capitals", remote, kGame, "PLUMOKI://LOCALHOST/index.html", false, false,
         Verdict::Refuse},
        {"game to another host of the scheme", remote, kGame, "plumoki://evil/x", false, false, Verdict::Refuse},
        {"game to an application blob", remote, kGame, "blob:plumoki://localhost/5e0c", false, false, Verdict::Refuse},
        {"game opens the application in a window", remote, kGame, kMain, true, false, Verdict::Refuse},
        {"game reload claiming the application", remote, kGame, kMain, false, true, Verdict::Refuse},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decide_navigation(c.pages, c.own_page, {c.target, c.new_window, c.reload}), c.verdict) << c.name;
    }
}

}  // namespace
}  // namespace plumoki
