// The seam on GTK 3 and WebKitGTK: one main-thread loop, one shared web context with
// persistent storage, the application's custom-scheme pages, the command bridge and events.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app_context.hpp"
#include "assets/page_server.hpp"
#include "platform/event_subscriptions.hpp"
#include "platform/shell.hpp"

namespace plumoki {

class GtkWebWindow;
class TrayIcon;

class GtkShell final : public Shell {
public:
    GtkShell();
    ~GtkShell() override;

    void set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }
    void set_window_event_handler(WindowEventHandler handler) { window_event_handler_ = std::move(handler); }
    void register_operation(std::string name, OperationHandler handler) override;

    // Opens the display and prepares the web context; the errors stop start-up.
    Status assemble(std::unique_ptr<AppContext> context);
    // Creates the configured window, runs `on_ready` once, then runs the loop for good.
    [[noreturn]] void run(std::function<Status(GtkShell&)> on_ready);

    const AppContext& context() const { return *context_; }

    // Shell
    bool on_main_thread() const override;
    Status post_to_main(std::function<void()> work) override;
    std::shared_ptr<Window> window(const std::string& label) override;
    Result<std::shared_ptr<Window>> build_window(WindowSpec spec) override;
    Status emit(const std::string& event, const nlohmann::json& payload) override;
    Result<std::filesystem::path> app_config_dir() override;
    Status hide_from_taskbar() override;
    Status build_tray(TraySpec spec) override;
    Status open_with_default_handler(const std::string& url) override;
    void exit(int status) override;

    // Runs `question` on the main thread and waits for its answer (at once when already there).
    template <class T>
    Result<T> ask_main(std::function<Result<T>()> question);

    // Used by windows and the bridge.
    void forget_window(const std::string& label);
    void on_window_event(GtkWebWindow& window, WindowEvent& event);
    void on_page_message(GtkWebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);
    // The window whose web view is `view`, if it is one of ours.
    std::shared_ptr<GtkWebWindow> window_of(WebKitWebView* view);
    std::string app_page_url(const std::string& path) const;
    WebKitWebContext* web_context() const { return web_context_; }
    EventSubscriptions::Id subscribe(const std::string& label, const std::string& event);
    void unsubscribe(const std::string& label, const std::string& event, EventSubscriptions::Id id);
    // The window's page was replaced: the old page's subscriptions end with it.
    void forget_subscriptions(const std::string& label);
    std::vector<std::shared_ptr<GtkWebWindow>> all_windows();
    // An application window's web process died; once every window sharing it has heard, the
    // first brings its page back in a new process and the others join that process.
    void app_page_process_lost();

private:
    Result<std::shared_ptr<Window>> build_window_on_main(WindowSpec spec);
    void serve_page(WebKitURISchemeRequest* request);
    static void serve_page_thunk(WebKitURISchemeRequest* request, gpointer self);
    void run_operation(CommandCall& call, const std::string& label, bool from_app);

    std::thread::id main_thread_;
    std::unique_ptr<AppContext> context_;
    std::unique_ptr<PageServer> page_server_;
    WebKitWebContext* web_context_ = nullptr;
    CommandHandler command_handler_;
    WindowEventHandler window_event_handler_;
    std::map<std::string, OperationHandler> operations_;

    std::mutex windows_mutex_;
    std::map<std::string, std::shared_ptr<GtkWebWindow>> windows_;
    EventSubscriptions subscriptions_;  // guarded by windows_mutex_
    std::unique_ptr<TrayIcon> tray_;
    bool hidden_from_taskbar_ = false;
    bool app_page_recovery_posted_ = false;
};

}  // namespace plumoki

#include "platform/gtk/main_thread.hpp"

template <class T>
plumoki::Result<T> plumoki::GtkShell::ask_main(std::function<Result<T>()> question) {
    if (on_main_thread()) return question();
    return ask_main_thread<T>(*this, std::move(question));
}
