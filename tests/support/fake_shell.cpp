/*
 * Fakes the platform shell and its windows in memory for tests. Every operation passes through
 * record_locked under the shell's one mutex, which logs a FakeCall, fails it if the window is
 * destroyed or a failure rule matches, and only then lets the operation change FakeWindowState.
 * Observers, window event handlers, tray handlers and posted work are called after the lock is
 * released. Windows share the shell's mutex and map and reach into its members directly. Geometry
 * changes can be held back until settle_window_manager, as if a window manager applied them later.
 */
#include "support/fake_shell.hpp"

#include <algorithm>
#include <cmath>

#include "layout/monitor_placement.hpp"

namespace plumoki::testing {
namespace {

// This is checked before the failure rules, so a call on a destroyed window never uses up a rule's
// remaining count.
constexpr char kWindowGone[] = "the window is gone";

// Becomes the FakeCall detail, e.g. {10,-5} gives "10,-5".
std::string position_text(PhysicalPosition position) {
    return std::to_string(position.x) + "," + std::to_string(position.y);
}

// E.g. {300,280} gives "300x280".
std::string size_text(PhysicalSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

}  // namespace

const char* to_string(FakeOp op) {
    // Gives one fixed name for each enumerator. "?" is returned only for a value outside the enum.
    switch (op) {
        case FakeOp::Show: return "show";
        case FakeOp::Hide: return "hide";
        case FakeOp::SetFocus: return "set_focus";
        case FakeOp::Unminimize: return "unminimize";
        case FakeOp::SetAlwaysOnTop: return "set_always_on_top";
        case FakeOp::SetOuterPosition: return "set_outer_position";
        case FakeOp::SetInnerSize: return "set_inner_size";
        case FakeOp::Center: return "center";
        case FakeOp::SetOpacity: return "set_opacity";
        case FakeOp::Navigate: return "navigate";
        case FakeOp::Destroy: return "destroy";
        case FakeOp::RequestClose: return "request_close";
        case FakeOp::IsVisible: return "is_visible";
        case FakeOp::OuterPosition: return "outer_position";
        case FakeOp::RequestedPosition: return "requested_position";
        case FakeOp::InnerSize: return "inner_size";
        case FakeOp::CurrentMonitor: return "current_monitor";
        case FakeOp::AvailableMonitors: return "available_monitors";
        case FakeOp::PostToMain: return "post_to_main";
        case FakeOp::BuildWindow: return "build_window";
        case FakeOp::Emit: return "emit";
        case FakeOp::AppConfigDir: return "app_config_dir";
        case FakeOp::HideFromTaskbar: return "hide_from_taskbar";
        case FakeOp::BuildTray: return "build_tray";
        case FakeOp::OpenWithDefaultHandler: return "open_with_default_handler";
        case FakeOp::Exit: return "exit";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------------
// FakeWindow

FakeWindow::FakeWindow(FakeShell& shell, FakeWindowState state)
    : shell_(shell), label_(state.label), state_(std::move(state)) {}

// Records the call, and applies the state change only when the call did not fail. The observer is
// told after the lock is released, so it may call back into the shell without locking the
// non-recursive mutex twice.
template <class Apply>
Status FakeWindow::request(FakeOp op, std::string detail, Apply apply) {
    std::vector<FakeCall> notify;
    Status result;
    {
        std::lock_guard lock(shell_.mutex_);
        std::optional<std::string> failure =
            shell_.record_locked(op, label_, std::move(detail), state_.destroyed, notify);
        if (failure) result = plumoki::fail(*failure);
        else apply(state_);
    }
    shell_.notify(notify);
    return result;
}

// Works like request but reads a value. The optional lets the result be built inside the lock as
// either the failure or the read value, and be returned after notify.
template <class T, class Read>
Result<T> FakeWindow::question(FakeOp op, Read read) {
    std::vector<FakeCall> notify;
    std::optional<Result<T>> result;
    {
        std::lock_guard lock(shell_.mutex_);
        std::optional<std::string> failure = shell_.record_locked(op, label_, "", state_.destroyed, notify);
        if (failure) result.emplace(plumoki::fail(*failure));
        else result.emplace(read(state_));
    }
    shell_.notify(notify);
    return std::move(*result);
}

Status FakeWindow::show() {
    return request(FakeOp::Show, "", [](FakeWindowState& state) { state.visible = true; });
}

Status FakeWindow::hide() {
    // Hiding also drops focus, so a hidden window never stays focused.
    return request(FakeOp::Hide, "", [](FakeWindowState& state) {
        state.visible = false;
        state.focused = false;
    });
}

Status FakeWindow::set_focus() {
    return request(FakeOp::SetFocus, "", [this](FakeWindowState& state) {
        // Runs under the shell lock that request holds. It clears focus on every live window
        // first, so at most one window is focused.
        for (auto& [label, other] : shell_.windows_) other->state_.focused = false;
        state.focused = true;
    });
}

Status FakeWindow::unminimize() {
    return request(FakeOp::Unminimize, "", [](FakeWindowState& state) { state.minimized = false; });
}

Status FakeWindow::set_always_on_top(bool enabled) {
    return request(FakeOp::SetAlwaysOnTop, enabled ? "true" : "false",
                   [enabled](FakeWindowState& state) { state.always_on_top = enabled; });
}

// Expects the shell mutex to be held. With a window manager set and the window visible, the change
// is queued until settle_window_manager; otherwise it applies now.
void FakeWindow::change_geometry_locked(std::function<void(FakeWindowState&)> change) {
    if (shell_.window_manager_ && state_.visible) {
        pending_geometry_.push_back(std::move(change));
    } else {
        change(state_);
    }
}

Status FakeWindow::set_outer_position(PhysicalPosition position) {
    // requested is set at once even when the settled position waits. Until settling,
    // requested_position and outer_position can therefore differ.
    return request(FakeOp::SetOuterPosition, position_text(position), [this, position](FakeWindowState& state) {
        state.requested = position;
        change_geometry_locked([position](FakeWindowState& settled) { settled.position = position; });
    });
}

Status FakeWindow::set_inner_size(PhysicalSize size) {
    return request(FakeOp::SetInnerSize, size_text(size), [this, size](FakeWindowState&) {
        change_geometry_locked([size](FakeWindowState& state) { state.size = size; });
    });
}

Status FakeWindow::center() {
    return request(FakeOp::Center, "", [this](FakeWindowState& state) {
        // The requested centre uses the current size. The queued change computes the centre again
        // when it runs, so a resize queued before it is taken into account. centred counts applied
        // centerings.
        if (std::optional<PhysicalPosition> centre = shell_.centred_place_locked(state)) state.requested = *centre;
        change_geometry_locked([this](FakeWindowState& settled) {
            if (std::optional<PhysicalPosition> centre = shell_.centred_place_locked(settled)) {
                settled.position = *centre;
            }
            ++settled.centred;
        });
    });
}

Status FakeWindow::set_opacity(double alpha) {
    // std::to_string gives six decimals, e.g. 0.5 is recorded as "0.500000".
    return request(FakeOp::SetOpacity, std::to_string(alpha),
                   [alpha](FakeWindowState& state) { state.opacity = alpha; });
}

Status FakeWindow::navigate(const std::string& url) {
    // The lambda captures url by reference; request calls it before returning.
    return request(FakeOp::Navigate, url, [&url](FakeWindowState& state) { state.url = url; });
}

Status FakeWindow::destroy() {
    // Only a call recorded without failure marks the window destroyed and fires Destroyed.
    // shared_from_this needs the window to be owned by a shared_ptr, as create_window_locked makes
    // it.
    Status status = request(FakeOp::Destroy, "", [](FakeWindowState&) {});
    if (status) shell_.destroy_window(shared_from_this());
    return status;
}

Status FakeWindow::request_close() {
    // close_window sends CloseRequested and destroys the window unless the handler sets
    // close_prevented.
    Status status = request(FakeOp::RequestClose, "", [](FakeWindowState&) {});
    if (status) shell_.close_window(shared_from_this());
    return status;
}

Result<bool> FakeWindow::is_visible() {
    return question<bool>(FakeOp::IsVisible, [](const FakeWindowState& state) { return state.visible; });
}

Result<std::optional<PhysicalPosition>> FakeWindow::outer_position() {
    return question<std::optional<PhysicalPosition>>(FakeOp::OuterPosition, [this](const FakeWindowState& state) {
        // With places_unknown_ set, the outer position reads as unknown, while requested_position
        // still answers.
        return shell_.places_unknown_ ? std::nullopt : std::optional<PhysicalPosition>(state.position);
    });
}

Result<PhysicalPosition> FakeWindow::requested_position() {
    return question<PhysicalPosition>(FakeOp::RequestedPosition,
                                      [](const FakeWindowState& state) { return state.requested; });
}

Result<PhysicalSize> FakeWindow::inner_size() {
    return question<PhysicalSize>(FakeOp::InnerSize, [](const FakeWindowState& state) { return state.size; });
}

Result<std::optional<Monitor>> FakeWindow::current_monitor() {
    // Uses whatever monitor_under picks for the window's settled position and size, which may be
    // none.
    return question<std::optional<Monitor>>(
        FakeOp::CurrentMonitor, [this](const FakeWindowState& state) { return shell_.monitor_for_locked(state); });
}

Result<std::vector<Monitor>> FakeWindow::available_monitors() {
    return question<std::vector<Monitor>>(FakeOp::AvailableMonitors,
                                          [this](const FakeWindowState&) { return shell_.monitors_; });
}

// Copies the state under the lock. This works for destroyed windows too, unlike
// FakeShell::window_state.
FakeWindowState FakeWindow::state() const {
    std::lock_guard lock(shell_.mutex_);
    return state_;
}

// ---------------------------------------------------------------------------------------------
// FakeShell

FakeShell::FakeShell()
    : main_thread_(std::this_thread::get_id()), monitors_{Monitor{"fake-0", {0, 0}, {1920, 1080}, 1.0}} {}

FakeShell::~FakeShell() = default;

// Expects the caller to hold the mutex. Every call is logged, whether it failed or not. Rules are
// tried in the order they were added, and the first match wins. A rule with no label matches any
// window, and a rule with no count matches forever. E.g. fail(Show, "x", "main", 2) fails the
// first two shows of main, and the third succeeds.
std::optional<std::string> FakeShell::record_locked(FakeOp op, const std::string& label, std::string detail,
                                                    bool window_gone, std::vector<FakeCall>& notify) {
    FakeCall call{op, label, std::move(detail), false, std::this_thread::get_id()};
    std::optional<std::string> failure;
    if (window_gone) {
        failure = kWindowGone;
    } else {
        for (FailureRule& rule : failures_) {
            if (rule.op != op) continue;
            if (rule.label && *rule.label != label) continue;
            // A count given as zero or negative never fires.
            if (rule.remaining && *rule.remaining <= 0) continue;
            if (rule.remaining) --*rule.remaining;
            failure = rule.message;
            break;
        }
    }
    call.failed = failure.has_value();
    calls_.push_back(call);
    // The call goes to notify only when an observer is set, to be delivered after unlocking.
    if (observer_) notify.push_back(std::move(call));
    return failure;
}

void FakeShell::notify(const std::vector<FakeCall>& calls) {
    std::function<void(const FakeCall&)> observer;
    {
        std::lock_guard lock(mutex_);
        // The observer is read again here. If it was cleared after recording, the pending calls
        // are dropped.
        observer = observer_;
    }
    if (!observer) return;
    for (const FakeCall& call : calls) observer(call);
}

std::optional<Monitor> FakeShell::monitor_for_locked(const FakeWindowState& state) const {
    return monitor_under(state.position, state.size, monitors_);
}

std::optional<PhysicalPosition> FakeShell::centred_place_locked(const FakeWindowState& state) const {
    std::optional<Monitor> monitor = monitor_for_locked(state);
    // A window on no monitor is centred on the first monitor. nullopt comes only when there are no
    // monitors.
    if (!monitor && !monitors_.empty()) monitor = monitors_.front();
    if (!monitor) return std::nullopt;
    return centred_on(*monitor, state.size);
}

std::shared_ptr<FakeWindow> FakeShell::live_window_locked(const std::string& label) const {
    auto found = windows_.find(label);
    // Destroyed windows are erased from windows_, so only live windows are found.
    return found == windows_.end() ? nullptr : found->second;
}

// Spec sizes and positions are logical: each is scaled by the first monitor's scale and rounded.
// E.g. 300x280 at (100,200) with scale 1.5 becomes 450x420 at (150,300). A window with the same
// label in the map is replaced.
std::shared_ptr<FakeWindow> FakeShell::create_window_locked(WindowSpec spec) {
    const double scale = monitors_.empty() ? 1.0 : monitors_.front().scale_factor;
    FakeWindowState state;
    state.label = spec.label;
    state.visible = spec.visible;
    // A hidden window is never created focused, whatever the spec says.
    state.focused = spec.visible && spec.focused;
    state.always_on_top = spec.always_on_top;
    state.url = spec.url.value;
    state.title = spec.title;
    state.size = {static_cast<std::uint32_t>(std::lround(spec.inner_size.width * scale)),
                  static_cast<std::uint32_t>(std::lround(spec.inner_size.height * scale))};
    // With no position and no monitors, the position keeps its default value.
    if (spec.position) {
        state.position = {static_cast<std::int32_t>(std::lround(spec.position->x * scale)),
                          static_cast<std::int32_t>(std::lround(spec.position->y * scale))};
    } else if (!monitors_.empty()) {
        state.position = centred_on(monitors_.front(), state.size);
    }
    // requested starts equal to the settled position.
    state.requested = state.position;
    if (state.focused) {
        // A newly focused window takes focus from all others.
        for (auto& [label, other] : windows_) other->state_.focused = false;
    }
    state.spec = std::move(spec);
    auto window = std::make_shared<FakeWindow>(*this, std::move(state));
    windows_[window->label()] = window;
    return window;
}

// Calling it again returns early. The map entry is erased only while it still points to this
// window, so a newer window using the label stays. The Destroyed event goes to the handler after
// unlocking.
void FakeShell::destroy_window(const std::shared_ptr<FakeWindow>& window) {
    if (!window) return;
    WindowEventHandler handler;
    {
        std::lock_guard lock(mutex_);
        if (window->state_.destroyed) return;
        window->state_.destroyed = true;
        window->state_.visible = false;
        window->state_.focused = false;
        auto found = windows_.find(window->label());
        if (found != windows_.end() && found->second == window) windows_.erase(found);
        handler = event_handler_;
    }
    if (handler) {
        WindowEvent event{WindowEvent::Kind::Destroyed};
        handler(*window, event);
    }
}

bool FakeShell::on_main_thread() const {
    std::lock_guard lock(mutex_);
    return std::this_thread::get_id() == main_thread_;
}

// When run_posted_at_once_ is set, the work runs on the calling thread after unlocking and
// notifying. Otherwise it waits for run_posted. A failed post drops the work.
Status FakeShell::post_to_main(std::function<void()> work) {
    std::vector<FakeCall> notify_calls;
    std::optional<std::function<void()>> run_now;  // the work, when posted work runs at once
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        failure = record_locked(FakeOp::PostToMain, "", "", false, notify_calls);
        if (!failure) {
            if (run_posted_at_once_) run_now = std::move(work);
            else posted_.push_back(std::move(work));
        }
    }
    notify(notify_calls);
    if (failure) return plumoki::fail(*failure);
    if (run_now) (*run_now)();
    return {};
}

std::shared_ptr<Window> FakeShell::window(const std::string& label) {
    std::lock_guard lock(mutex_);
    return live_window_locked(label);
}

// A live window with the same label fails the build. record_locked had logged the call as a
// success, so both the log entry and the pending notification are marked failed.
Result<std::shared_ptr<Window>> FakeShell::build_window(WindowSpec spec) {
    std::vector<FakeCall> notify_calls;
    std::shared_ptr<FakeWindow> built;
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        failure = record_locked(FakeOp::BuildWindow, spec.label, spec.url.value, false, notify_calls);
        if (!failure && live_window_locked(spec.label)) {
            failure = "a window labelled " + spec.label + " exists";
            // This is the entry just recorded, because the lock has been held since then.
            calls_.back().failed = true;
            if (!notify_calls.empty()) notify_calls.back().failed = true;
        }
        if (!failure) {
            built_specs_.push_back(spec);
            built = create_window_locked(std::move(spec));
        }
    }
    notify(notify_calls);
    if (failure) return plumoki::fail(*failure);
    return std::shared_ptr<Window>(built);
}

Status FakeShell::emit(const std::string& event, const nlohmann::json& payload) {
    std::vector<FakeCall> notify_calls;
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        failure = record_locked(FakeOp::Emit, "", event, false, notify_calls);
        // The event and payload are kept only when the call did not fail.
        if (!failure) emitted_.push_back({event, payload});
    }
    notify(notify_calls);
    if (failure) return plumoki::fail(*failure);
    return {};
}

Result<std::filesystem::path> FakeShell::app_config_dir() {
    std::vector<FakeCall> notify_calls;
    std::optional<std::string> failure;
    std::optional<std::filesystem::path> folder;
    {
        std::lock_guard lock(mutex_);
        // The call is logged even when no folder is set. An injected failure is reported ahead of
        // the missing folder.
        failure = record_locked(FakeOp::AppConfigDir, "", "", false, notify_calls);
        folder = config_dir_;
    }
    notify(notify_calls);
    if (failure) return plumoki::fail(*failure);
    if (!folder) return plumoki::fail("no configuration folder was set");
    return *folder;
}

Status FakeShell::hide_from_taskbar() {
    std::vector<FakeCall> notify_calls;
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        // Only records the call.
        failure = record_locked(FakeOp::HideFromTaskbar, "", "", false, notify_calls);
    }
    notify(notify_calls);
    if (failure) return plumoki::fail(*failure);
    return {};
}

Status FakeShell::build_tray(TraySpec spec) {
    std::vector<FakeCall> notify_calls;
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        failure = record_locked(FakeOp::BuildTray, "", spec.id, false, notify_calls);
        // A later successful build replaces the earlier tray spec.
        if (!failure) tray_ = std::move(spec);
    }
    notify(notify_calls);
    if (failure) return plumoki::fail(*failure);
    return {};
}

Status FakeShell::open_with_default_handler(const std::string& url) {
    std::vector<FakeCall> notify_calls;
    std::optional<std::string> failure;
    {
        std::lock_guard lock(mutex_);
        failure = record_locked(FakeOp::OpenWithDefaultHandler, "", url, false, notify_calls);
        if (!failure) opened_urls_.push_back(url);
    }
    notify(notify_calls);
    if (failure) return plumoki::fail(*failure);
    return {};
}

void FakeShell::exit(int status) {
    std::vector<FakeCall> notify_calls;
    {
        std::lock_guard lock(mutex_);
        (void)record_locked(FakeOp::Exit, "", std::to_string(status), false, notify_calls);
        exit_status_ = status;
    }
    notify(notify_calls);
}

void FakeShell::set_config_dir(std::optional<std::filesystem::path> folder) {
    std::lock_guard lock(mutex_);
    config_dir_ = std::move(folder);
}

void FakeShell::set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(mutex_);
    monitors_ = std::move(monitors);
}

void FakeShell::set_main_thread(std::thread::id thread) {
    std::lock_guard lock(mutex_);
    main_thread_ = thread;
}

void FakeShell::set_run_posted_at_once(bool at_once) {
    std::lock_guard lock(mutex_);
    run_posted_at_once_ = at_once;
}

void FakeShell::set_window_event_handler(WindowEventHandler handler) {
    std::lock_guard lock(mutex_);
    event_handler_ = std::move(handler);
}

void FakeShell::set_call_observer(std::function<void(const FakeCall&)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// A nullopt label matches any window; nullopt times fails every matching call.
void FakeShell::fail(FakeOp op, std::string message, std::optional<std::string> label, std::optional<int> times) {
    std::lock_guard lock(mutex_);
    failures_.push_back({op, std::move(message), std::move(label), times});
}

void FakeShell::clear_failures() {
    std::lock_guard lock(mutex_);
    failures_.clear();
}

// Records no call, applies no failure rule and does no duplicate check: an existing window with
// the label is replaced in the map.
std::shared_ptr<FakeWindow> FakeShell::add_window(WindowSpec spec) {
    std::lock_guard lock(mutex_);
    return create_window_locked(std::move(spec));
}

WindowEvent FakeShell::dispatch(const std::string& label, WindowEvent::Kind kind) {
    return dispatch_to(fake_window(label), kind);
}

// Returns the event so the caller sees fields the handler set, such as close_prevented. With no
// window or no handler, the event comes back untouched.
WindowEvent FakeShell::dispatch_to(const std::shared_ptr<FakeWindow>& window, WindowEvent::Kind kind) {
    WindowEvent event{kind};
    WindowEventHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = event_handler_;
    }
    if (window && handler) handler(*window, event);
    return event;
}

void FakeShell::close_window(const std::shared_ptr<FakeWindow>& window) {
    WindowEvent event = dispatch_to(window, WindowEvent::Kind::CloseRequested);
    if (!event.close_prevented) destroy_window(window);
}

void FakeShell::set_window_manager(bool managed) {
    std::lock_guard lock(mutex_);
    window_manager_ = managed;
}

void FakeShell::set_places_unknown(bool unknown) {
    std::lock_guard lock(mutex_);
    places_unknown_ = unknown;
}

// Applies each window's queued changes in the order they were queued, with the lock held. Windows
// hidden since queuing are included.
void FakeShell::settle_window_manager() {
    std::lock_guard lock(mutex_);
    for (auto& [label, window] : windows_) {
        for (auto& change : window->pending_geometry_) change(window->state_);
        window->pending_geometry_.clear();
    }
}

// Sets the position directly, without a recorded call or the window manager queue. An unknown
// label changes nothing, and no Moved event reaches the handler.
void FakeShell::user_move(const std::string& label, PhysicalPosition position) {
    {
        std::lock_guard lock(mutex_);
        if (auto window = live_window_locked(label)) window->state_.position = position;
    }
    dispatch(label, WindowEvent::Kind::Moved);
}

void FakeShell::user_resize(const std::string& label, PhysicalSize size) {
    {
        std::lock_guard lock(mutex_);
        if (auto window = live_window_locked(label)) window->state_.size = size;
    }
    dispatch(label, WindowEvent::Kind::Resized);
}

void FakeShell::user_focus(const std::string& label) {
    {
        std::lock_guard lock(mutex_);
        auto window = live_window_locked(label);
        // Returns before dispatching, so an unknown label sends no Focused event.
        if (!window) return;
        for (auto& [other_label, other] : windows_) other->state_.focused = false;
        window->state_.focused = true;
    }
    dispatch(label, WindowEvent::Kind::Focused);
}

void FakeShell::user_close(const std::string& label) {
    if (std::shared_ptr<FakeWindow> window = fake_window(label)) close_window(window);
}

// Records no call and sends no event.
void FakeShell::minimize(const std::string& label) {
    std::lock_guard lock(mutex_);
    if (auto window = live_window_locked(label)) window->state_.minimized = true;
}

void FakeShell::page_load(const std::string& label, PageLoadEvent event) {
    std::shared_ptr<FakeWindow> window;
    std::function<void(Window&, PageLoadEvent)> callback;
    {
        std::lock_guard lock(mutex_);
        window = live_window_locked(label);
        if (window) callback = window->state_.spec.on_page_load;
    }
    // The spec's on_page_load callback runs unlocked.
    if (window && callback) callback(*window, event);
}

// Takes one item at a time and runs it unlocked, so work posted while running is also run in this
// call. Returns how many ran.
std::size_t FakeShell::run_posted() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) return ran;
            work = std::move(posted_.front());
            posted_.pop_front();
        }
        work();
        ++ran;
    }
}

std::shared_ptr<FakeWindow> FakeShell::fake_window(const std::string& label) {
    std::lock_guard lock(mutex_);
    return live_window_locked(label);
}

std::optional<FakeWindowState> FakeShell::window_state(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto window = live_window_locked(label);
    // Returns nullopt for destroyed or unknown labels.
    if (!window) return std::nullopt;
    return window->state_;
}

std::vector<FakeCall> FakeShell::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Shell-level calls carry an empty label, so calls("") returns them.
std::vector<FakeCall> FakeShell::calls(const std::string& label) const {
    std::lock_guard lock(mutex_);
    std::vector<FakeCall> matching;
    for (const FakeCall& call : calls_) {
        if (call.label == label) matching.push_back(call);
    }
    return matching;
}

// With no label, calls on any label count. Failed calls count too.
std::size_t FakeShell::count(FakeOp op, std::optional<std::string> label) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(calls_.begin(), calls_.end(), [&](const FakeCall& call) {
        return call.op == op && (!label || call.label == *label);
    }));
}

// Failure rules, emitted events and other records are kept.
void FakeShell::clear_calls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

std::vector<EmittedEvent> FakeShell::emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
}

std::vector<WindowSpec> FakeShell::built_specs() const {
    std::lock_guard lock(mutex_);
    return built_specs_;
}

std::optional<TraySpec> FakeShell::tray() const {
    std::lock_guard lock(mutex_);
    return tray_;
}

std::optional<int> FakeShell::exit_status() const {
    std::lock_guard lock(mutex_);
    return exit_status_;
}

std::vector<std::string> FakeShell::opened_urls() const {
    std::lock_guard lock(mutex_);
    return opened_urls_;
}

std::size_t FakeShell::pending_posts() const {
    std::lock_guard lock(mutex_);
    return posted_.size();
}

// Returns false when there is no tray or no handler. The handler runs unlocked.
bool FakeShell::click_tray_item(const std::string& item_id) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        if (tray_) handler = tray_->on_menu_item;
    }
    if (!handler) return false;
    handler(item_id);
    return true;
}

bool FakeShell::click_tray_icon() {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        if (tray_) handler = tray_->on_primary_click_released;
    }
    if (!handler) return false;
    handler();
    return true;
}

void FakeShell::register_operation(std::string name, OperationHandler handler) {
    std::lock_guard lock(mutex_);
    // Registering a name again replaces its handler.
    operations_[std::move(name)] = std::move(handler);
}

OperationHandler FakeShell::operation(const std::string& name) const {
    std::lock_guard lock(mutex_);
    auto found = operations_.find(name);
    // An unknown name gives an empty handler.
    return found == operations_.end() ? nullptr : found->second;
}

}  // namespace plumoki::testing
