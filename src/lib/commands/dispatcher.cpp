#include "commands/dispatcher.hpp"

#include <algorithm>

#include "commands/command_args.hpp"
#include "commands/window_commands.hpp"
#include "http/http_client.hpp"
#include "notifications/desktop_notifications.hpp"
#include "runtime/task_runtime.hpp"
#include "server_proxy/http_request.hpp"
#include "windows/reply_window.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {
namespace {

using json = nlohmann::json;

void answer(Reply& reply, const Status& status) {
    if (status) {
        reply.resolve(nullptr);
    } else {
        reply.reject(status.error());
    }
}

// Hands a call to a task; `start_failure` answers it when no task can be started.
void run_as_task(CommandCall& call, const char* start_failure, std::function<void(CommandCall&)> body) {
    auto task_call = std::make_shared<CommandCall>(call);
    Status started = spawn_task([task_call, body = std::move(body)] { body(*task_call); });
    if (!started) call.reply->reject(start_failure);
}

// The window work of a task command; a body that does not run to its end answers `broken`.
void run_window_task(CommandCall& call, const char* broken, const std::function<Status()>& work) {
    Status result = fail(broken);
    if (!run_to_end([&] { result = work(); })) result = fail(broken);
    answer(*call.reply, result);
}

void open_sticky_note_task(Shell& shell, CommandCall& call) {
    const std::string command = "open_sticky_note";
    auto note_id = read_string(call.args, command, "noteId");
    if (!note_id) return call.reply->reject(note_id.error());
    auto x = read_optional_number(call.args, command, "x");
    if (!x) return call.reply->reject(x.error());
    auto y = read_optional_number(call.args, command, "y");
    if (!y) return call.reply->reject(y.error());
    auto always_on_top = read_bool(call.args, command, "alwaysOnTop");
    if (!always_on_top) return call.reply->reject(always_on_top.error());
    run_window_task(call, "포스트잇 창 작업을 시작하지 못했어요.", [&] {
        return open_sticky_note_blocking(shell, *note_id, *x, *y, *always_on_top);
    });
}

void open_reply_window_task(Shell& shell, CommandCall& call) {
    auto access_code = read_string(call.args, "open_reply_window", "accessCode");
    if (!access_code) return call.reply->reject(access_code.error());
    run_window_task(call, "답장 팝업 작업을 시작하지 못했어요.",
                    [&] { return open_reply_window_blocking(shell, *access_code); });
}

void http_request_task(Shell& shell, CommandCall& call) {
    auto* http = shell.state<HttpState>();
    if (!http) return call.reply->reject("서버 요청을 시작하지 못했어요.");
    run_http_request_command(*http, call.args, *call.reply);
}

// In-place commands: each reads its arguments in order and answers before returning.
void run_in_place(Shell& shell, CommandCall& call) {
    const std::string& name = call.name;
    Reply& reply = *call.reply;
    Window& window = *call.window;

    if (name == "open_game_window") return answer(reply, show_game_window(shell));
    if (name == "native_notification_available") return reply.resolve(true);
    if (name == "close_current_window") return answer(reply, close_current_window(shell, window));
    if (name == "show_current_window_when_ready") return answer(reply, show_current_window_when_ready(window));
    if (name == "open_link_window" || name == "open_external_url") {
        auto url = read_string(call.args, name, "url");
        if (!url) return reply.reject(url.error());
        return answer(reply, name == "open_link_window" ? open_link_window(shell, *url) : open_external_url(shell, *url));
    }
    if (name == "set_window_opacity") {
        auto opacity = read_number(call.args, name, "opacity");
        if (!opacity) return reply.reject(opacity.error());
        return answer(reply, set_window_opacity(window, *opacity));
    }
    if (name == "set_current_window_always_on_top") {
        auto enabled = read_bool(call.args, name, "enabled");
        if (!enabled) return reply.reject(enabled.error());
        return answer(reply, set_current_window_always_on_top(shell, window, *enabled));
    }
    if (name == "send_desktop_notification") return send_desktop_notification(shell, call.args, reply);
}

}  // namespace

bool dispatch_command(Shell& shell, CommandCall& call) {
    if (std::find(kCommandNames.begin(), kCommandNames.end(), call.name) == kCommandNames.end()) return false;

    if (call.name == "http_request") {
        run_as_task(call, "서버 요청을 시작하지 못했어요.", [&shell](CommandCall& task) { http_request_task(shell, task); });
    } else if (call.name == "open_sticky_note") {
        run_as_task(call, "포스트잇 창 작업을 시작하지 못했어요.",
                    [&shell](CommandCall& task) { open_sticky_note_task(shell, task); });
    } else if (call.name == "open_reply_window") {
        run_as_task(call, "답장 팝업 작업을 시작하지 못했어요.",
                    [&shell](CommandCall& task) { open_reply_window_task(shell, task); });
    } else {
        run_in_place(shell, call);
    }
    return true;
}

}  // namespace plumoki
