#include "windows/window_kinds.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {

Status show_link_window(Shell& shell, const std::string& url) {
    if (auto existing = shell.window(kLinkWindowLabel)) {
        if (Status navigated = existing->navigate(url); !navigated) {
            return fail("링크 주소로 이동하지 못했어요.", navigated.error());
        }
        raise_window(*existing);
        return {};
    }
    // No layout is applied or saved for it, and no watchdog: it is built visible.
    auto built = shell.build_window(window_spec(kLinkWindowKind, url));
    if (!built) return fail("링크 팝업을 열지 못했어요.", built.error());
    return {};
}

}  // namespace plumoki
