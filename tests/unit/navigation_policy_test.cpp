// Where each kind of window may go: application windows keep their own page, remote windows
// never enter the application's scheme.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/navigation_policy.hpp"

namespace plumoki {
namespace {

using Verdict = NavigationVerdict;

// Own page of the main application window.
constexpr char kMain[] = "plumoki://localhost/index.html";
// A sticky note's own page differs from the main page only by its fragment, yet the cases treat
// the two as separate pages that cannot navigate to each other.
constexpr char kSticky[] = "plumoki://localhost/index.html#sticky/note-1";
// Own page of the remote game window, on the service host.
constexpr char kGame[] = "https://plumoki.example/plumoki";

struct Case {
    const char* name;
    // Application or Remote picks which of the two rules the verdict comes from.
    WindowPages pages;
    // The page the window was opened on; only an exact match of it counts as the window's own
    // page.
    const char* own_page;
    std::string target;
    // True when the target would open in a new window rather than replace this one.
    bool new_window;
    Verdict verdict;
};

TEST(NavigationPolicy, ApplicationWindowsKeepTheirPageAndRemoteWindowsStayOutOfTheApplication) {
    const auto app = WindowPages::Application;
    const auto remote = WindowPages::Remote;
    // An application window follows only a load of exactly its own page, fragment included, and
    // even that is refused when it would open a new window. A blob under the application origin is
    // a Download; every other target is refused, including data, about:blank and file pages. A
    // remote window follows https targets on any host. It is refused any target in the application
    // scheme, whatever the letter case or host, and this holds for blobs wrapping that scheme and
    // for new windows too.
    const std::vector<Case> cases = {
        {"main loads its page", app, kMain, kMain, false, Verdict::Follow},
        {"sticky loads its page", app, kSticky, kSticky, false, Verdict::Follow},
        {"main reloads", app, kMain, kMain, false, Verdict::Follow},
        // A reload goes where the document's address went; only the page's own address is served
        // with its policy, so every other one stays refused.
        {"main reloads after its address moved to another path", app, kMain, "plumoki://localhost/elsewhere", false,
         Verdict::Refuse},
        {"main reloads after its address moved to an asset", app, kMain, "plumoki://localhost/assets/index.js", false,
         Verdict::Refuse},
        {"main reloads after a fragment change", app, kMain, "plumoki://localhost/index.html#x", false,
         Verdict::Refuse},
        {"main to a remote page", app, kMain, "https://plumoki.example/page/x", false, Verdict::Refuse},
        {"main reload claiming a remote page", app, kMain, "https://plumoki.example/", false, Verdict::Refuse},
        {"main to a dropped file", app, kMain, "file:///home/user/a.html", false, Verdict::Refuse},
        {"main to another application page", app, kMain, "plumoki://localhost/index.html#sticky/x", false,
         Verdict::Refuse},
        {"sticky to the main page", app, kSticky, kMain, false, Verdict::Refuse},
        {"main to a data page", app, kMain, "data:text/html,<p>x", false, Verdict::Refuse},
        {"main to about:blank", app, kMain, "about:blank", false, Verdict::Refuse},
        {"main to a remote blob", app, kMain, "blob:https://plumoki.example/1f", false, Verdict::Refuse},
        {"main opens a window on its own page", app, kMain, kMain, true, Verdict::Refuse},
        {"main opens a remote window", app, kMain, kGame, true, Verdict::Refuse},
        {"main saves its own file", app, kMain, "blob:plumoki://localhost/5e0c", false, Verdict::Download},
        {"game follows a remote link", remote, kGame, "https://plumoki.example/page/a", false, Verdict::Follow},
        {"game to another origin", remote, kGame, "https://foreign.example/", false, Verdict::Follow},
        {"game reloads", remote, kGame, kGame, false, Verdict::Follow},
        {"game to the application", remote, kGame, kMain, false, Verdict::Refuse},
        {"game to the application in capitals", remote, kGame, "PLUMOKI://LOCALHOST/index.html", false,
         Verdict::Refuse},
        {"game to another host of the scheme", remote, kGame, "plumoki://evil/x", false, Verdict::Refuse},
        {"game to an application blob", remote, kGame, "blob:plumoki://localhost/5e0c", false, Verdict::Refuse},
        {"game opens the application in a window", remote, kGame, kMain, true, Verdict::Refuse},
        {"game reload claiming the application", remote, kGame, kMain, false, Verdict::Refuse},
    };
    for (const auto& c : cases) {
        // decide_navigation receives the request as a target string plus the new-window flag; the
        // case name is streamed so a failing row can be found among the others.
        EXPECT_EQ(decide_navigation(c.pages, c.own_page, {c.target, c.new_window}), c.verdict) << c.name;
    }
}

}  // namespace
}  // namespace plumoki
