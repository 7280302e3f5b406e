// An in-memory shell for unit tests: windows by label with their state, recorded calls and
// events, injectable failures, monitors, a configuration folder, the tray and the exit status.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.hpp"

namespace plumoki::testing {

// Every operation of the seam, for recorded calls and injected failures.
enum class FakeOp {
    // Window requests and questions
    Show,
    Hide,
    SetFocus,
    Unminimize,
    SetAlwaysOnTop,
    SetOuterPosition,
    SetInnerSize,
    Center,
    SetOpacity,
    Navigate,
    Destroy,
    RequestClose,
    IsVisible,
    OuterPosition,
    RequestedPosition,
    InnerSize,
    CurrentMonitor,
    AvailableMonitors,
    // Shell operations
    PostToMain,
    BuildWindow,
    Emit,
    AppConfigDir,
    HideFromTaskbar,
    BuildTray,
    OpenWithDefaultHandler,
    Exit,
};

const char* to_string(FakeOp op);

struct FakeCall {
    FakeOp op;
    std::string label;   // the window's label; empty for shell operations
    std::string detail;  // the argument, in a short text form (e.g. "10,20" or "true")
    bool failed = false;
    std::thread::id thread;
};

struct EmittedEvent {
    std::string name;
    nlohmann::json payload;
};

// What a window looks like at one moment.
struct FakeWindowState {
    std::string label;
    bool visible = true;
    bool focused = false;
    bool minimized = false;
    bool always_on_top = false;
    bool destroyed = false;
    PhysicalPosition position;
    PhysicalPosition requested;  // where the program last asked it to stand
    PhysicalSize size;
    double opacity = 1.0;
    std::string url;
    std::string title;
    int centred = 0;  // how often it was centred
    WindowSpec spec;  // what it was built from
};

class FakeShell;

class FakeWindow : public Window, public std::enable_shared_from_this<FakeWindow> {
public:
    FakeWindow(FakeShell& shell, FakeWindowState state);

    const std::string& label() const override { return label_; }

    Status show() override;
    Status hide() override;
    Status set_focus() override;
    Status unminimize() override;
    Status set_always_on_top(bool enabled) override;
    Status set_outer_position(PhysicalPosition position) override;
    Status set_inner_size(PhysicalSize size) override;
    Status center() override;
    Status set_opacity(double alpha) override;
    Status navigate(const std::string& url) override;
    Status destroy() override;
    Status request_close() override;

    Result<bool> is_visible() override;
    Result<std::optional<PhysicalPosition>> outer_position() override;
    Result<PhysicalPosition> requested_position() override;
    Result<PhysicalSize> inner_size() override;
    Result<std::optional<Monitor>> current_monitor() override;
    Result<std::vector<Monitor>> available_monitors() override;

    FakeWindowState state() const;

private:
    friend class FakeShell;

    // A request changes the state unless the window is gone or a failure is injected.
    template <class Apply>
    Status request(FakeOp op, std::string detail, Apply apply);
    template <class T, class Read>
    Result<T> question(FakeOp op, Read read);

    // Applies a move or resize now, or keeps it for the window manager. Needs the shell's mutex.
    void change_geometry_locked(std::function<void(FakeWindowState&)> change);

    FakeShell& shell_;
    const std::string label_;
    FakeWindowState state_;                                                // guarded by the shell's mutex
    std::vector<std::function<void(FakeWindowState&)>> pending_geometry_;  // likewise
};

class FakeShell : public Shell {
public:
    FakeShell();
    ~FakeShell() override;

    // --- the seam ---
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
    void register_operation(std::string name, OperationHandler handler) override;

    // --- set-up ---
    // Without a folder, app_config_dir fails (so no test writes to the real one).
    void set_config_dir(std::optional<std::filesystem::path> folder);
    // Default: one 1920 x 1080 monitor at (0, 0), scale 1; the first is the primary one.
    void set_monitors(std::vector<Monitor> monitors);
    // As under a window manager: a shown window's moves and resizes take effect only at
    // settle_window_manager(), and until then the window reports its old geometry.
    void set_window_manager(bool managed);
    void settle_window_manager();
    // As under a Wayland compositor: windows cannot tell where they stand (user moves and
    // resizes still change it, unseen).
    void set_places_unknown(bool unknown);
    // The thread counted as the main one; default: the thread that made the shell.
    void set_main_thread(std::thread::id thread);
    // Posted work runs at once on the posting thread instead of waiting for run_posted().
    void set_run_posted_at_once(bool at_once);
    void set_window_event_handler(WindowEventHandler handler);
    // Called after every recorded call, on the calling thread, with no fake lock held.
    void set_call_observer(std::function<void(const FakeCall&)> observer);

    // Makes `op` fail with `message`: only for `label` when given, for `times` calls (or always).
    void fail(FakeOp op, std::string message, std::optional<std::string> label = std::nullopt,
              std::optional<int> times = std::nullopt);
    void clear_failures();

    // A window as the configuration would create it; no failure is injected here and the
    // call is not recorded.
    std::shared_ptr<FakeWindow> add_window(WindowSpec spec);

    // --- things that happen to windows ---
    // Delivers an event to the window-event handler; gives the event as the handler left it.
    WindowEvent dispatch(const std::string& label, WindowEvent::Kind kind);
    void user_move(const std::string& label, PhysicalPosition position);
    void user_resize(const std::string& label, PhysicalSize size);
    void user_focus(const std::string& label);
    // The close button: the handler may prevent it, otherwise the window is destroyed.
    void user_close(const std::string& label);
    void minimize(const std::string& label);
    // Calls the window's page-load callback.
    void page_load(const std::string& label, PageLoadEvent event);
    // Runs work posted to the main thread, in order, on the calling thread; gives how much ran.
    std::size_t run_posted();

    // --- what happened ---
    std::shared_ptr<FakeWindow> fake_window(const std::string& label);
    std::optional<FakeWindowState> window_state(const std::string& label);
    std::vector<FakeCall> calls() const;
    std::vector<FakeCall> calls(const std::string& label) const;
    std::size_t count(FakeOp op, std::optional<std::string> label = std::nullopt) const;
    void clear_calls();
    std::vector<EmittedEvent> emitted() const;
    std::vector<WindowSpec> built_specs() const;
    std::optional<TraySpec> tray() const;
    std::optional<int> exit_status() const;
    std::vector<std::string> opened_urls() const;
    std::size_t pending_posts() const;
    // A registered built-in operation by name; null when absent.
    OperationHandler operation(const std::string& name) const;

    // The tray as the user clicks it; false when no tray (or no handler) was built.
    bool click_tray_item(const std::string& item_id);
    bool click_tray_icon();

private:
    friend class FakeWindow;

    struct FailureRule {
        FakeOp op;
        std::string message;
        std::optional<std::string> label;
        std::optional<int> remaining;
    };

    // Records the call and gives the injected failure if one applies. Needs `mutex_` held.
    std::optional<std::string> record_locked(FakeOp op, const std::string& label, std::string detail, bool window_gone,
                                             std::vector<FakeCall>& notify);
    std::shared_ptr<FakeWindow> create_window_locked(WindowSpec spec);
    void notify(const std::vector<FakeCall>& calls);
    std::optional<Monitor> monitor_for_locked(const FakeWindowState& state) const;
    // Where centring puts the window: the middle of its monitor, else of the first one.
    std::optional<PhysicalPosition> centred_place_locked(const FakeWindowState& state) const;
    void destroy_window(const std::shared_ptr<FakeWindow>& window);
    void close_window(const std::shared_ptr<FakeWindow>& window);
    WindowEvent dispatch_to(const std::shared_ptr<FakeWindow>& window, WindowEvent::Kind kind);
    std::shared_ptr<FakeWindow> live_window_locked(const std::string& label) const;

    mutable std::mutex mutex_;
    std::thread::id main_thread_;
    bool run_posted_at_once_ = false;
    bool window_manager_ = false;
    bool places_unknown_ = false;
    std::optional<std::filesystem::path> config_dir_;
    std::vector<Monitor> monitors_;
    std::map<std::string, std::shared_ptr<FakeWindow>> windows_;
    std::vector<FailureRule> failures_;
    std::vector<FakeCall> calls_;
    std::vector<EmittedEvent> emitted_;
    std::vector<WindowSpec> built_specs_;
    std::deque<std::function<void()>> posted_;
    std::optional<TraySpec> tray_;
    std::optional<int> exit_status_;
    std::vector<std::string> opened_urls_;
    WindowEventHandler event_handler_;
    std::function<void(const FakeCall&)> observer_;
    std::map<std::string, OperationHandler> operations_;
};

}  // namespace plumoki::testing
