// The seam between the desktop logic and the platform: windows by label, events, the main
// thread, managed state, tray and system services. GTK implements it; tests use a fake.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "permissions.hpp"
#include "util/log.hpp"
#include "util/result.hpp"

namespace plumoki {

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct Monitor {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    double scale_factor = 1.0;
};

enum class PageLoadEvent { Started, Finished };

class Window;

// What a page is loaded from: the application's own embedded pages or a remote https page.
struct WindowUrl {
    enum class Kind { App, Remote };
    Kind kind = Kind::App;
    std::string value;  // App: a path such as "index.html#sticky/abc"; Remote: an absolute URL

    static WindowUrl app(std::string path) { return {Kind::App, std::move(path)}; }
    static WindowUrl remote(std::string url) { return {Kind::Remote, std::move(url)}; }
};

// Everything a new web-view window is built from. Sizes and positions are logical pixels.
struct WindowSpec {
    std::string label;
    WindowUrl url;
    std::string title;
    LogicalSize inner_size;
    std::optional<LogicalSize> min_inner_size;
    std::optional<LogicalPosition> position;  // absent: centred on the screen
    bool resizable = true;
    bool visible = true;
    bool focused = true;
    bool transparent = false;  // window and web-view background
    bool decorations = true;
    bool shadow = true;
    bool always_on_top = false;
    bool skip_taskbar = false;
    std::string initialization_script;  // runs at the start of every top-level document
    std::function<void(Window&, PageLoadEvent)> on_page_load;
};

// A live window. Requests made off the main thread are posted to it in order; questions
// made off the main thread block until the main thread answers. Once the window is gone,
// every call fails.
class Window {
public:
    virtual ~Window() = default;

    virtual const std::string& label() const = 0;

    virtual Status show() = 0;
    virtual Status hide() = 0;
    virtual Status set_focus() = 0;
    virtual Status unminimize() = 0;
    virtual Status set_always_on_top(bool enabled) = 0;
    virtual Status set_outer_position(PhysicalPosition position) = 0;
    virtual Status set_inner_size(PhysicalSize size) = 0;
    virtual Status center() = 0;
    virtual Status set_opacity(double alpha) = 0;
    virtual Status navigate(const std::string& url) = 0;
    // Removes the window at once; no close request is raised.
    virtual Status destroy() = 0;
    // Goes through the window-event handler like a click on the close button.
    virtual Status request_close() = 0;

    virtual Result<bool> is_visible() = 0;
    // None where the platform does not tell a window's place (a Wayland compositor keeps it to
    // itself): the place is unknown, not 0,0.
    virtual Result<std::optional<PhysicalPosition>> outer_position() = 0;
    // Where the program last asked the window to stand: where it was built (at its given place,
    // else centred on its monitor), moved or centred. Moves the desktop made are not in it.
    virtual Result<PhysicalPosition> requested_position() = 0;
    virtual Result<PhysicalSize> inner_size() = 0;
    virtual Result<std::optional<Monitor>> current_monitor() = 0;
    // Every monitor of the display, the primary one first.
    virtual Result<std::vector<Monitor>> available_monitors() = 0;
};

struct WindowEvent {
    enum class Kind { Moved, Resized, CloseRequested, Focused, Unfocused, Destroyed };
    Kind kind;
    // Only for CloseRequested: set by the handler to keep the window.
    bool close_prevented = false;
    void prevent_close() { close_prevented = true; }
};

// One page call of a command or built-in operation, answered exactly once from any thread.
class Reply {
public:
    virtual ~Reply() = default;
    virtual void resolve(nlohmann::json value) = 0;
    // For answers whose key order is part of the format: the reply channel carries objects as
    // hash maps, so the JSON text goes over as a string and the page parses it.
    // NOLINTNEXTLINE(performance-unnecessary-value-param): the text is a sink; replies that send it keep it.
    virtual void resolve_json_text(std::string text) { resolve(nlohmann::json::parse(text)); }
    virtual void reject(std::string message) = 0;

    // The answer of a call that gives nothing: null, or the failure's text (its cause is logged).
    void settle(const Status& outcome) {
        if (outcome) return resolve(nullptr);
        log_failure(outcome.error(), outcome.cause());
        reject(outcome.error());
    }
};

struct CommandCall {
    std::string name;
    nlohmann::json args;
    std::shared_ptr<Window> window;
    std::shared_ptr<Reply> reply;
};

// Handles a call; gives false when it does not know the name (the shell then rejects it).
using CommandHandler = std::function<bool(CommandCall&)>;
using WindowEventHandler = std::function<void(Window&, WindowEvent&)>;
// A built-in operation, run on the main thread once the permission tables admit the call; it
// receives the grants that admitted it (their scopes limit what it may do).
using OperationHandler = std::function<void(CommandCall&, const std::vector<Grant>&)>;

struct TrayMenuItem {
    std::string id;  // empty for a separator
    std::string text;
};

struct TraySpec {
    std::string id;
    std::string tooltip;
    std::vector<TrayMenuItem> menu;
    bool with_icon = true;
    std::function<void(const std::string& item_id)> on_menu_item;
    std::function<void()> on_primary_click_released;
};

class Shell {
public:
    virtual ~Shell() = default;

    virtual bool on_main_thread() const = 0;
    // Runs `work` on the main thread, after the work posted before it.
    virtual Status post_to_main(std::function<void()> work) = 0;

    virtual std::shared_ptr<Window> window(const std::string& label) = 0;
    virtual Result<std::shared_ptr<Window>> build_window(WindowSpec spec) = 0;

    // Delivers an event to every window's page that listens for it.
    virtual Status emit(const std::string& event, const nlohmann::json& payload) = 0;

    // The per-user configuration folder for this application (not created here).
    virtual Result<std::filesystem::path> app_config_dir() = 0;

    virtual Status hide_from_taskbar() = 0;
    virtual Status build_tray(TraySpec spec) = 0;
    virtual Status open_with_default_handler(const std::string& url) = 0;
    virtual void exit(int status) = 0;

    // Built-in operations, registered by the shell and its plug-ins before the loop starts.
    virtual void register_operation(std::string name, OperationHandler handler) = 0;

    // Managed state: one value per type for the life of the application.
    template <class T>
    void manage(std::shared_ptr<T> value) {
        std::lock_guard lock(managed_mutex_);
        managed_.emplace(std::type_index(typeid(T)), std::move(value));
    }

    template <class T>
    T* state() {
        std::lock_guard lock(managed_mutex_);
        auto found = managed_.find(std::type_index(typeid(T)));
        return found == managed_.end() ? nullptr : static_cast<T*>(found->second.get());
    }

private:
    std::mutex managed_mutex_;
    std::map<std::type_index, std::shared_ptr<void>> managed_;
};

}  // namespace plumoki
