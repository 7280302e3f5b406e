/*
 * Implements the GTK shell. assemble sets up the display, the WebKit context and the app scheme;
 * run then builds the main window from the main loop before gtk_main takes over. Page calls enter
 * through on_page_message, which rejects any window not showing the application and parses {cmd,
 * args}. The call then goes to the command handler or, if the permission tables grant it, to a
 * registered operation. Other threads reach the main thread through post_to_main idle sources,
 * while windows_ and subscriptions_ are shared under windows_mutex_.
 */
#include "platform/gtk/gtk_shell.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/gtk/display_backend.hpp"
#include "platform/gtk/gtk_reply.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/page_files.hpp"
#include "platform/gtk/test_hooks.hpp"
#include "platform/gtk/tray_icon.hpp"
#include "platform/gtk/window_icon.hpp"
#include "runtime/task_runtime.hpp"

namespace plumoki {
namespace {

std::filesystem::path xdg_dir(const char* variable, const char* fallback_under_home) {
    // Only an absolute value is used; a relative or empty one falls back under HOME, or under /
    // when HOME is unset. For example, with XDG_DATA_HOME unset and HOME=/home/u, the result is
    // /home/u/.local/share.
    if (const char* value = std::getenv(variable); value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : "/") / fallback_under_home;
}

gboolean run_posted(gpointer raw) {
    // Takes ownership of the heap function that run or post_to_main allocated, so it is deleted
    // after one run. G_SOURCE_REMOVE keeps the source from firing again.
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(raw));
    (*work)();
    return G_SOURCE_REMOVE;
}

void finish_with_page(WebKitURISchemeRequest* request, PageResponse page) {
    // The body is moved to the heap so the GBytes can point into it without a copy; the free
    // function deletes it when the last reference to the bytes goes.
    auto* body = new std::string(std::move(page.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(page.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, page.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : page.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    // Only this function's references are dropped here; the byte buffer lives until the last
    // GBytes reference is gone.
    g_bytes_unref(bytes);
}

std::string event_script(const std::string& event, const nlohmann::json& payload) {
    nlohmann::json detail{{"event", event}, {"payload", payload}};
    // Event name and payload are serialized as JSON, with invalid UTF-8 replaced, so they enter
    // the script as literals and never as code.
    return "window.dispatchEvent(new CustomEvent('plumoki-shell-event', {detail: " +
           detail.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}));";
}

}  // namespace

// Records the constructing thread as the main thread, and on_main_thread compares against it. run,
// which calls gtk_main, must therefore be called on that same thread.
GtkShell::GtkShell() : main_thread_(std::this_thread::get_id()) {}

GtkShell::~GtkShell() = default;

void GtkShell::register_operation(std::string name, OperationHandler handler) {
    operations_[std::move(name)] = std::move(handler);
}

Status GtkShell::assemble(std::unique_ptr<AppContext> context) {
    context_ = std::move(context);
    prefer_x11_backend();
    // prefer_x11_backend runs first because the backend list counts only before GTK opens its
    // display.
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    use_app_icon_for_all_windows();

    const std::string& identifier = context_->config.identifier;
    // Website data and cache go under the application identifier, as <data
    // home>/<identifier>/webview.
    std::string data_dir = (xdg_dir("XDG_DATA_HOME", ".local/share") / identifier / "webview").string();
    std::string cache_dir = (xdg_dir("XDG_CACHE_HOME", ".cache") / identifier / "webview").string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    // The data manager reference is dropped as soon as the context holds it.
    if (!web_context_) return fail("the web context could not be created");
    // The document-viewer model drops decoded images at once, so the avatar's preloaded layers
    // were fetched a second time when shown; the browser model keeps them for the page.
    webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);

    // The scheme is registered as secure and CORS-enabled, so pages served from it are secure
    // contexts and may make CORS requests to it.
    webkit_web_context_register_uri_scheme(web_context_, config::kAppScheme, serve_page_thunk, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, config::kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kAppScheme);
    handle_page_downloads(*this, web_context_);

    page_server_ = std::make_unique<PageServer>(
        *context_->assets, config::security_policy_text(context_->config.security_policy), config::kAppOrigin);
    if (Status trusted = test_hooks::trust_test_server(web_context_); !trusted) return trusted;
    return {};
}

void GtkShell::run(std::function<Status(GtkShell&)> on_ready) {
    // Built from an idle callback, so the main window is made inside the running main loop after
    // gtk_main starts.
    auto* ready = new std::function<void()>([this, on_ready = std::move(on_ready)] {
        auto main = build_window_on_main(context_->config.main_window);
        Status status = main ? on_ready(*this) : Status(fail(main.error()));
        // A failure to build the main window, or a failing on_ready, prints the error and ends the
        // process with status 101.
        if (!status) {
            std::cerr << "error while running Plumoki: " << status.error() << std::endl;
            ::_exit(101);
        }
    });
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, ready, nullptr);
    gtk_main();
    // _exit skips destructors and atexit handlers, so the stdio buffers are flushed by hand first.
    std::fflush(nullptr);
    ::_exit(0);
}

bool GtkShell::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

Status GtkShell::post_to_main(std::function<void()> work) {
    // Idle sources of one priority run in the order they were added: posted work keeps its order.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(work)), nullptr);
    // Posting cannot fail here, so callers that check this Status always see success.
    return {};
}

std::shared_ptr<Window> GtkShell::window(const std::string& label) {
    std::lock_guard lock(windows_mutex_);
    auto found = windows_.find(label);
    // Returns a shared owner taken under the lock, so the window stays alive for the caller even
    // if it is forgotten right after.
    return found == windows_.end() ? nullptr : found->second;
}

Result<std::shared_ptr<Window>> GtkShell::build_window(WindowSpec spec) {
    return ask_main<std::shared_ptr<Window>>(
        [this, spec = std::move(spec)]() mutable { return build_window_on_main(std::move(spec)); });
}

Result<std::shared_ptr<Window>> GtkShell::build_window_on_main(WindowSpec spec) {
    // Labels are unique: a taken label fails before any GTK object is made.
    if (window(spec.label)) return fail("a window labelled \"" + spec.label + "\" already exists");
    // Once hide_from_taskbar has run, every later window is built skipping the task bar as well.
    if (hidden_from_taskbar_) spec.skip_taskbar = true;
    auto built = std::make_shared<GtkWebWindow>(*this, std::move(spec));
    {
        std::lock_guard lock(windows_mutex_);
        // Registered before create; a failed create goes through forget_window, which also drops
        // the label's subscriptions and page activity.
        windows_[built->label()] = built;
    }
    if (Status created = built->create(); !created) {
        forget_window(built->label());
        return fail(created.error());
    }
    return std::shared_ptr<Window>(built);
}

void GtkShell::forget_window(const std::string& label) {
    std::lock_guard lock(windows_mutex_);
    windows_.erase(label);
    // Subscriptions go with the window, so a new window that reuses the label starts with none.
    subscriptions_.forget(label);
    test_hooks::forget_page_activity(label);
}

Status GtkShell::emit(const std::string& event, const nlohmann::json& payload) {
    // Targets are copied under the lock and scripted after it is released, so WebKit is never
    // called with windows_mutex_ held.
    return post_to_main([this, event, payload] {
        std::vector<std::shared_ptr<GtkWebWindow>> targets;
        {
            std::lock_guard lock(windows_mutex_);
            for (auto& [label, window] : windows_) {
                // A window that listens twice still gets the event once, because listens only asks
                // whether any subscription exists.
                if (subscriptions_.listens(label, event)) targets.push_back(window);
            }
        }
        const std::string script = event_script(event, payload);
        for (auto& target : targets) {
            // Events are for the application's own pages; a remote page never hears them.
            if (!target->alive() || !target->shows_application()) continue;
            // No callback is given, so the script's result or error is never observed.
            webkit_web_view_evaluate_javascript(target->web_view(), script.c_str(), -1, nullptr, nullptr, nullptr,
                                                nullptr, nullptr);
        }
    });
}

EventSubscriptions::Id GtkShell::subscribe(const std::string& label, const std::string& event) {
    // Subscriptions share windows_mutex_ with windows_, so emit reads both consistently.
    std::lock_guard lock(windows_mutex_);
    return subscriptions_.add(label, event);
}

void GtkShell::unsubscribe(const std::string& label, const std::string& event, EventSubscriptions::Id id) {
    std::lock_guard lock(windows_mutex_);
    subscriptions_.remove(label, event, id);
}

void GtkShell::forget_subscriptions(const std::string& label) {
    std::lock_guard lock(windows_mutex_);
    subscriptions_.forget(label);
}

Result<std::filesystem::path> GtkShell::app_config_dir() {
    // Same XDG rule as the data directory: XDG_CONFIG_HOME if absolute, else .config under HOME,
    // then the identifier.
    return xdg_dir("XDG_CONFIG_HOME", ".config") / context_->config.identifier;
}

std::vector<std::shared_ptr<GtkWebWindow>> GtkShell::all_windows() {
    std::lock_guard lock(windows_mutex_);
    std::vector<std::shared_ptr<GtkWebWindow>> list;
    // A snapshot: callers iterate it without the lock while windows may be added or forgotten.
    for (auto& [label, window] : windows_) list.push_back(window);
    return list;
}

void GtkShell::app_page_process_lost() {
    // The flag folds many reports of one lost process into a single posted recovery, and the
    // posted work clears it.
    if (app_page_recovery_posted_) return;
    app_page_recovery_posted_ = true;
    // Posted: every view of the dead process hears of it in the same turn of the main loop.
    (void)post_to_main([this] {
        app_page_recovery_posted_ = false;
        // Each bring_page_back result is passed into the next window's call, starting from null.
        WebKitWebView* shared = nullptr;
        for (auto& window : all_windows()) {
            if (window->alive() && window->process_lost()) shared = window->bring_page_back(shared);
        }
    });
}

std::shared_ptr<GtkWebWindow> GtkShell::window_of(WebKitWebView* view) {
    for (auto& window : all_windows()) {
        // alive() is checked first, so a closed window is never returned.
        if (window->alive() && window->web_view() == view) return window;
    }
    return nullptr;
}

Status GtkShell::hide_from_taskbar() {
    return post_to_main([this] {
        // Linux has no application-wide policy: every window, now and later, skips task bar and pager.
        hidden_from_taskbar_ = true;
        for (auto& window : all_windows()) {
            // Closed windows are skipped; windows built later take the flag in
            // build_window_on_main.
            if (!window->alive()) continue;
            gtk_window_set_skip_taskbar_hint(window->gtk_window(), TRUE);
            gtk_window_set_skip_pager_hint(window->gtk_window(), TRUE);
        }
    });
}

Status GtkShell::build_tray(TraySpec spec) {
    auto built = TrayIcon::build(std::move(spec), context_->icon, context_->config.identifier);
    if (!built) return fail(built.error());
    // A new tray replaces the old one, and a failed build keeps the old tray.
    tray_ = std::move(*built);
    return {};
}

Status GtkShell::open_with_default_handler(const std::string& url) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
        // error may be null on failure; the message then falls back to "no handler".
        std::string message = error ? error->message : "no handler";
        g_clear_error(&error);
        return fail(message);
    }
    return {};
}

void GtkShell::exit(int status) {
    // stdio buffers are flushed first, since _exit skips them.
    std::fflush(nullptr);
    // Detached worker threads may still run; end the process without running destructors under them.
    ::_exit(status);
}

std::string GtkShell::app_page_url(const std::string& path) const {
    // For example, "index.html" gives the app origin followed by "/index.html".
    return std::string(config::kAppOrigin) + "/" + path;
}

void GtkShell::on_window_event(GtkWebWindow& window, WindowEvent& event) {
    // With no handler registered, window events are dropped.
    if (window_event_handler_) window_event_handler_(window, event);
}

void GtkShell::on_page_message(GtkWebWindow& window, JSCValue* message, WebKitScriptMessageReply* raw_reply) {
    // Created first so that every early return below rejects through it; its destructor answers if
    // nothing else does.
    auto reply = std::make_shared<GtkReply>(*this, raw_reply, jsc_value_get_context(message));
    // The calling document decides before anything else: remote pages call nothing at all, and
    // neither does a window whose application page is not (or no longer) the committed one.
    const bool from_app = window.shows_application();
    if (!from_app) {
        reply->reject("this page may not call the desktop shell");
        return;
    }
    char* text = jsc_value_to_json(message, 0);
    // Parsed without exceptions: bad or missing text yields a discarded value, which then fails
    // the is_object check.
    nlohmann::json parsed = nlohmann::json::parse(text ? text : "", nullptr, false);
    g_free(text);
    if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
        reply->reject("invalid call: expected {cmd, args}");
        return;
    }
    // args falls back to an empty object when absent or not an object, so operations can read keys
    // without checking its type.
    CommandCall call{parsed["cmd"].get<std::string>(),
                     parsed.contains("args") && parsed["args"].is_object() ? parsed["args"] : nlohmann::json::object(),
                     window.shared_from_this(), reply};
    // Counted first: a call may close its own window, and what is counted goes with the window.
    test_hooks::report_page_call(window.label(), call.name);
    // The command handler is asked first; when it returns true it has taken the call and no
    // registered operation runs.
    if (command_handler_ && command_handler_(call)) return;
    run_operation(call, window.label(), from_app);
}

void GtkShell::run_operation(CommandCall& call, const std::string& label, bool from_app) {
    auto operation = operations_.find(call.name);
    if (operation == operations_.end()) {
        // Unknown names are rejected before permissions are consulted.
        call.reply->reject("command " + call.name + " not found");
        return;
    }
    // Grants depend on the command, the window label and whether the page is the application's; an
    // empty set means nothing admits the call.
    auto grants = context_->permissions.resolve(call.name, label, from_app);
    if (grants.empty()) {
        call.reply->reject(call.name + " not allowed on window " + label);
        return;
    }
    operation->second(call, grants);
}

void GtkShell::serve_page_thunk(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<GtkShell*>(self)->serve_page(request);
}

void GtkShell::serve_page(WebKitURISchemeRequest* request) {
    // Decompression runs off the main thread; WebKit is answered back on it.
    g_object_ref(request);
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    auto serve = [this, request, uri] {
        // Served on the worker; the result is held in a shared_ptr so the main-thread closure can
        // copy it.
        auto response = std::make_shared<Result<PageResponse>>(page_server_->serve(uri));
        (void)post_to_main([request, response] {
            if (!response->ok()) {
                GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, response->error().c_str());
                webkit_uri_scheme_request_finish_error(request, error);
                g_error_free(error);
                g_object_unref(request);
                return;
            }
            finish_with_page(request, std::move(response->value()));
            g_object_unref(request);
        });
    };
    // On the task pool; served here when no worker can be had, so WebKit is always answered.
    if (!spawn_task(serve)) serve();
}

}  // namespace plumoki
