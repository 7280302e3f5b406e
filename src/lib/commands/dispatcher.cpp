/*
 * Looks up a page command by exact name in a fixed table and runs its body. A body either runs in
 * place on the caller's thread or runs inside a spawned task. Each body reads its arguments in
 * table order, rejects on the first bad one, and answers through the call's reply. Task rows carry
 * a fixed message that answers the call when the task cannot start or its window work does not
 * finish.
 */
#include "commands/dispatcher.hpp"

#include <string_view>

#include "commands/command_args.hpp"
#include "commands/window_commands.hpp"
#include "http/http_client.hpp"
#include "notifications/desktop_notifications.hpp"
#include "runtime/task_runtime.hpp"
#include "server_proxy/http_request.hpp"
#include "util/log.hpp"
#include "windows/reply_window.hpp"
#include "windows/window_manager.hpp"

namespace plumoki {
namespace {

enum class Runs { InPlace, Task };

// One row per command: its name, where it runs, and the body that reads its arguments in order
// and answers the call.
struct Command {
    std::string_view name;
    Runs runs;
    // A task's answer when it cannot be started or its window work does not run to its end.
    const char* cannot_run;
    void (*run)(Shell& shell, CommandCall& call, const Command& self);
};

// The window work of a task command; work that does not run to its end answers `broken`.
Status run_window_work(const char* broken, const std::function<Status()>& work) {
    // The failure is set first, so work that never assigns result still answers `broken`. A false
    // from run_to_end replaces whatever the work returned.
    Status result = fail(broken);
    if (!run_to_end([&] { result = work(); })) result = fail(broken);
    return result;
}

// Reads a string argument and settles the call with `body` applied to it.
void with_url(Shell& shell, CommandCall& call, Status (*body)(Shell&, const std::string&)) {
    auto url = read_string(call.args, call.name, "url");
    // `return` on the void reject call ends the body after the reply, so the body never settles
    // after it has rejected.
    if (!url) return call.reply->reject(url.error());
    call.reply->settle(body(shell, *url));
}

constexpr Command kCommands[] = {
    {"http_request", Runs::Task, "서버 요청을 시작하지 못했어요.",
     [](Shell& shell, CommandCall& call, const Command& self) {
         // With no HTTP state registered on the shell, the request cannot run and is rejected with
         // this row's message.
         auto* http = shell.state<HttpState>();
         if (!http) return call.reply->reject(self.cannot_run);
         run_http_request_command(*http, call.args, *call.reply);
     }},
    {"open_game_window", Runs::InPlace, nullptr,
     [](Shell& shell, CommandCall& call, const Command&) { call.reply->settle(show_game_window(shell)); }},
    {"open_link_window", Runs::InPlace, nullptr,
     [](Shell& shell, CommandCall& call, const Command&) { with_url(shell, call, open_link_window); }},
    {"open_external_url", Runs::InPlace, nullptr,
     [](Shell& shell, CommandCall& call, const Command&) { with_url(shell, call, open_external_url); }},
    {"open_sticky_note", Runs::Task, "포스트잇 창 작업을 시작하지 못했어요.",
     [](Shell& shell, CommandCall& call, const Command& self) {
         // Arguments are read in this order, so a call missing both noteId and alwaysOnTop is
         // rejected for noteId.
         auto note_id = read_string(call.args, call.name, "noteId");
         if (!note_id) return call.reply->reject(note_id.error());
         auto x = read_optional_number(call.args, call.name, "x");
         if (!x) return call.reply->reject(x.error());
         auto y = read_optional_number(call.args, call.name, "y");
         if (!y) return call.reply->reject(y.error());
         auto always_on_top = read_bool(call.args, call.name, "alwaysOnTop");
         if (!always_on_top) return call.reply->reject(always_on_top.error());
         // Capturing by reference is enough because run_window_work calls the work before it
         // returns.
         call.reply->settle(run_window_work(
             self.cannot_run, [&] { return open_sticky_note_blocking(shell, *note_id, *x, *y, *always_on_top); }));
     }},
    {"open_reply_window", Runs::Task, "답장 팝업 작업을 시작하지 못했어요.",
     [](Shell& shell, CommandCall& call, const Command& self) {
         auto access_code = read_string(call.args, call.name, "accessCode");
         if (!access_code) return call.reply->reject(access_code.error());
         call.reply->settle(
             run_window_work(self.cannot_run, [&] { return open_reply_window_blocking(shell, *access_code); }));
     }},
    {"set_window_opacity", Runs::InPlace, nullptr,
     [](Shell&, CommandCall& call, const Command&) {
         auto opacity = read_number(call.args, call.name, "opacity");
         if (!opacity) return call.reply->reject(opacity.error());
         // The calling window is dereferenced as given.
         call.reply->settle(set_window_opacity(*call.window, *opacity));
     }},
    {"close_current_window", Runs::InPlace, nullptr,
     [](Shell& shell, CommandCall& call, const Command&) {
         call.reply->settle(close_current_window(shell, *call.window));
     }},
    {"show_current_window_when_ready", Runs::InPlace, nullptr,
     [](Shell&, CommandCall& call, const Command&) {
         call.reply->settle(show_current_window_when_ready(*call.window));
     }},
    {"set_current_window_always_on_top", Runs::InPlace, nullptr,
     [](Shell& shell, CommandCall& call, const Command&) {
         auto enabled = read_bool(call.args, call.name, "enabled");
         if (!enabled) return call.reply->reject(enabled.error());
         call.reply->settle(set_current_window_always_on_top(shell, *call.window, *enabled));
     }},
    {"send_desktop_notification", Runs::InPlace, nullptr,
     [](Shell& shell, CommandCall& call, const Command&) { send_desktop_notification(shell, call.args, *call.reply); }},
    {"native_notification_available", Runs::InPlace, nullptr,
     [](Shell&, CommandCall& call, const Command&) { call.reply->resolve(true); }},
};

// A linear scan with exact, case-sensitive comparison that returns the first row with that name.
const Command* find_command(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return &command;
    }
    return nullptr;
}

}  // namespace

bool dispatch_command(Shell& shell, CommandCall& call) {
    const Command* command = find_command(call.name);
    if (!command) return false;
    log_debug("command " + call.name);  // never its arguments: they may hold the access code

    if (command->runs == Runs::InPlace) {
        command->run(shell, call, *command);
        return true;
    }
    // The call is copied into shared ownership so the task still has it after this function
    // returns. The shell is captured by reference and must outlive the task.
    auto task_call = std::make_shared<CommandCall>(call);
    Status started = spawn_task([&shell, task_call, command] { command->run(shell, *task_call, *command); });
    // If the task cannot be spawned, the original call is answered here, and the function still
    // returns true because the name was found.
    if (!started) call.reply->reject(command->cannot_run);
    return true;
}

}  // namespace plumoki
