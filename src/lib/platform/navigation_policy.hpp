// Where a window's web view may go. An application window only ever shows its own page: it
// follows the loads the shell starts and reloads of that very address, and nothing that a page,
// a link or a drop asks for. A remote window never enters the application's scheme.
#pragma once

#include <string_view>

namespace plumoki {

enum class WindowPages { Application, Remote };

struct NavigationRequest {
    std::string_view target;
    bool new_window = false;  // the page asks for another window
};

enum class NavigationVerdict { Follow, Refuse, Download };

// `own_page` is the address the shell last loaded into the window.
NavigationVerdict decide_navigation(WindowPages pages, std::string_view own_page, const NavigationRequest& request);

}  // namespace plumoki
