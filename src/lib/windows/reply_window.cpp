#include "windows/reply_window.hpp"

#include <chrono>
#include <thread>

#include "build_settings.hpp"
#include "url/url.hpp"
#include "windows/window_kinds.hpp"
#include "windows/window_load_watchdog.hpp"

namespace plumoki {

bool is_valid_access_code(std::string_view code) {
    if (code.size() != 6) return false;
    for (char c : code) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string reply_code_script(const std::string& origin, const std::string& code) {
    return "if (window.location.origin === '" + origin + "') { window.__PLUMOKI_DESKTOP_REPLY_CODE__ = '" + code +
           "'; }";
}

namespace {

// Waits until the shell has destroyed `previous`. A window that another request built under the
// same label meanwhile is not waited for: that would hold this call until the user closed it.
void wait_until_gone(Shell& shell, const std::shared_ptr<Window>& previous) {
    while (shell.window(previous->label()) == previous) {
        // A question is answered after the destroy posted before it, so this rarely loops.
        (void)previous->is_visible();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

Status open_reply_window_blocking(Shell& shell, const std::string& access_code) {
    return open_reply_window_blocking(shell, access_code, WindowThreads{});
}

Status open_reply_window_blocking(Shell& shell, const std::string& access_code, const WindowThreads& threads) {
    if (!is_valid_access_code(access_code)) return fail("답장 확인 암호는 숫자 6자리여야 해요.");

    const std::string origin = build::kServiceOrigin;
    auto url = parse_url(origin + std::string(kReplyWindowKind.path));
    if (!url) return fail("플루모키 답장 주소를 열지 못했어요.");

    if (auto previous = shell.window(kReplyWindowLabel)) {
        if (Status destroyed = previous->destroy(); !destroyed) {
            return fail("이전 답장 창을 닫지 못했어요.", destroyed.error());
        }
        wait_until_gone(shell, previous);
    }

    WindowSpec spec = window_spec(kReplyWindowKind, url->serialize());
    spec.initialization_script = reply_code_script(origin, access_code);
    spec.on_page_load = on_window_page_load;
    // The shell's text names the window, never its script (which holds the code).
    auto built = shell.build_window(std::move(spec));
    if (!built) return fail("답장 팝업을 열지 못했어요.", built.error());

    destroy_window_if_still_hidden(shell, kReplyWindowLabel, threads);
    return {};
}

}  // namespace plumoki
