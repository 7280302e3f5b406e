/*
 * Starts the program: builds the shared HTTP client, registers the managed state and the command
 * and window-event handlers on one shell, builds the application context on its own thread,
 * assembles the shell with it, registers the plug-ins and built-in operations, then hands control
 * to the shell's loop. Any start-up failure prints a line to standard error and ends the process
 * at once with status 101. Test hooks can force each failure point by name.
 */
#include "run.hpp"

#include <unistd.h>

#include <iostream>
#include <stdexcept>

#include "app_context.hpp"
#include "autostart/autostart_plugin.hpp"
#include "commands/dispatcher.hpp"
#include "http/http_client.hpp"
#include "layout/window_layout_io.hpp"
#include "notifications/notification_plugin.hpp"
#include "platform/gtk/builtin_operations.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/test_hooks.hpp"
#include "plugins/opener_plugin.hpp"
#include "plugins/process_plugin.hpp"
#include "secret_storage/secret_storage_plugin.hpp"
#include "startup/setup_shell.hpp"
#include "updater/updater_plugin.hpp"
#include "util/named_thread.hpp"
#include "window_events/window_events.hpp"
#include "window_events/window_layout_debouncer.hpp"
#include "windows/window_opacity_styles.hpp"

namespace plumoki {
namespace {

// The builder needs 8 MiB of stack, which is more than a default thread stack; the start-up error
// message repeats this size.
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// `_exit` ends the process without running static destructors or atexit handlers, so the
// half-built shell and client are never torn down.
[[noreturn]] void stop(const std::string& message, const std::string& cause) {
    std::cerr << message << ": " << cause << std::endl;
    ::_exit(101);
}

// A forced failure never builds a client, so the caller's stop path can be tested.
Result<std::shared_ptr<HttpClient>> create_shared_client() {
    if (test_hooks::fail_at("http-client")) return fail("forced by the test");
    // Extra test roots are appended after the embedded ones, so the client trusts both sets.
    std::string roots(embedded_root_certificates());
    roots += test_hooks::extra_root_certificates();
    return HttpClient::create(roots);
}

// Builds the context on its own thread with a large stack, as the builder needs.
std::unique_ptr<AppContext> build_context_on_thread() {
    // Filled only by a successful build on the builder thread; it stays null on every failure
    // path.
    std::unique_ptr<AppContext> context;
    bool builder_failed = false;
    // Starting the thread and building the context fail separately: `started` covers the first and
    // `builder_failed` the second.
    Status started = test_hooks::fail_at("context-thread")
                         ? Status(fail("forced by the test"))
                         : run_on_thread_with_stack(
                               "plumoki-context", kContextStackBytes,
                               [&context] {
                                   // A failed build and a forced failure both throw, so one path
                                   // reports them.
                                   auto built = build_app_context(embedded_page_assets());
                                   if (!built || test_hooks::fail_at("context")) {
                                       // The thrown text is never printed: the check below prints
                                       // only a fixed line.
                                       throw std::runtime_error(built ? "forced by the test" : built.error());
                                   }
                                   context = std::move(*built);
                               },
                               builder_failed);
    // Either check ends the process, so a returned context is never null.
    if (!started) stop("unable to create thread with 8MiB stack", started.error());
    if (builder_failed) {
        std::cerr << "failed to create the generated application context" << std::endl;
        ::_exit(101);
    }
    return context;
}

}  // namespace

void run() {
    auto client = create_shared_client();
    if (!client) stop("failed to create http client", client.error());

    // Static, so the capture-less handler lambdas can name it and it outlives this frame.
    static GtkShell shell;
    // The HTTP state wraps the client built above; the other three managed objects start empty.
    shell.manage(std::make_shared<HttpState>(HttpState{*client}));
    shell.manage(std::make_shared<WindowLayoutDebouncer>());
    shell.manage(std::make_shared<WindowLayoutIo>());
    shell.manage(std::make_shared<WindowOpacityStyles>());

    // The handlers keep no data of their own; they reach everything through the shell.
    shell.set_command_handler([](CommandCall& call) { return dispatch_command(shell, call); });
    shell.set_window_event_handler(
        [](Window& window, WindowEvent& event) { handle_window_event(shell, window, event); });

    // Built after the handlers are set but before `assemble`, which takes ownership of it.
    std::unique_ptr<AppContext> context = build_context_on_thread();

    // Plug-ins are registered only after a successful assemble, because the opener reads
    // `shell.context().permissions`.
    Status assembled =
        test_hooks::fail_at("build") ? Status(fail("forced by the test")) : shell.assemble(std::move(context));
    if (!assembled) stop("error while running Plumoki", assembled.error());

    // Plug-ins, in order: notifications, process control, self-update, URL opener, launch at login,
    // then the secure storage that keeps the mailbox access code.
    register_notification_plugin(shell);
    register_process_plugin(shell);
    register_updater_plugin(shell);
    // This must come after `assemble`, because the permissions come from the context that assemble
    // installed.
    register_opener_plugin(shell, shell.context().permissions);
    register_autostart_plugin(shell);
    register_secret_storage_plugin(shell);
    register_builtin_operations(shell);
    test_hooks::start_inspector(shell);

    // `setup_shell` runs once the shell is ready, inside the loop.
    shell.run([](GtkShell& ready) { return setup_shell(ready); });
}

}  // namespace plumoki
