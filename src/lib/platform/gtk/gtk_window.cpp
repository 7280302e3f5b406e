/*
 * Wraps one GTK toplevel window holding a WebKit web view, built on the main thread by create()
 * and torn down through GTK's destroy signal. Public operations may be called from any thread:
 * request() runs an action at once on the main thread or posts it there without waiting, and
 * question() waits for an answer through the shell's ask_main. GTK and WebKit signal handlers turn
 * window and page activity into WindowEvents passed to the shell, holding a shared_ptr to the
 * window while they run. Application-page windows get the script-message bridge and share one web
 * process through a related view; when that process dies they notify the shell, which later calls
 * bring_page_back. Positions and sizes leave and enter as physical pixels, converted from GTK's
 * logical units by the widget's integer scale factor.
 */
#include "platform/gtk/gtk_window.hpp"

#include <cmath>
#include <tuple>

#include "platform/gtk/display_backend.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/page_files.hpp"
#include "platform/gtk/test_hooks.hpp"
#include "platform/gtk/web_view_policy.hpp"

namespace plumoki {
namespace {

// Registered as the handler name in create(); the signal name there spells the same word as its
// detail, so both must change together.
constexpr char kMessageHandlerName[] = "plumoki";

// The error every request and question gives once the window is no longer alive.
Error gone() { return fail("the window is gone"); }

struct Rect {
    int x, y, width, height;
};

// Area of the intersection of two rectangles, or 0 when they only touch or are apart:
// a={0,0,100,100} and b={50,50,100,100} give width min(100,150)-max(0,50)=50, height 50, so 2500.
int overlap(const Rect& a, const Rect& b) {
    int width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    int height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return width > 0 && height > 0 ? width * height : 0;
}

// GDK reports monitor geometry in logical units.
Rect monitor_rect(GdkMonitor* monitor) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    return {area.x, area.y, area.width, area.height};
}

// Multiplies position and size by the integer scale factor: a monitor at 1920,0 of 1280x800 with
// factor 2 becomes 3840,0 of 2560x1600 with scale 2.0. A missing model name becomes an empty
// string.
Monitor physical_monitor(GdkMonitor* monitor) {
    Rect area = monitor_rect(monitor);
    int factor = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    return Monitor{model ? model : "",
                   {area.x * factor, area.y * factor},
                   {static_cast<std::uint32_t>(area.width * factor), static_cast<std::uint32_t>(area.height * factor)},
                   static_cast<double>(factor)};
}

}  // namespace

// Only stores the spec; nothing is built until create(). The shell is held by reference, so it
// must outlive the window.
GtkWebWindow::GtkWebWindow(GtkShell& shell, WindowSpec spec) : shell_(shell), spec_(std::move(spec)) {}

GtkWebWindow::~GtkWebWindow() = default;

Status GtkWebWindow::create() {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    if (!window_) return fail("the window could not be created");
    gtk_window_set_title(window_, spec_.title.c_str());
    // The spec's sizes are rounded to whole logical units, so 320.6 becomes 321.
    gtk_window_set_default_size(window_, static_cast<int>(std::lround(spec_.inner_size.width)),
                                static_cast<int>(std::lround(spec_.inner_size.height)));
    if (spec_.min_inner_size) {
        GdkGeometry hints{};
        hints.min_width = static_cast<int>(std::lround(spec_.min_inner_size->width));
        hints.min_height = static_cast<int>(std::lround(spec_.min_inner_size->height));
        gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(window_, spec_.resizable);
    gtk_window_set_decorated(window_, spec_.decorations);
    gtk_window_set_keep_above(window_, spec_.always_on_top);
    keep_above_ = spec_.always_on_top;
    // One flag drives both the taskbar and the pager hint.
    gtk_window_set_skip_taskbar_hint(window_, spec_.skip_taskbar);
    gtk_window_set_skip_pager_hint(window_, spec_.skip_taskbar);
    gtk_window_set_focus_on_map(window_, spec_.focused);
    // The RGBA visual is used only when the screen offers one; the view's own background is
    // cleared in build_web_view.
    if (spec_.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window_), visual);
        gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
    }

    const bool app_page = spec_.url.kind == WindowUrl::Kind::App;
    // Created with a reference of our own, which is dropped once the view holds it;
    // bring_page_back borrows that pattern when it swaps views.
    content_ = webkit_user_content_manager_new();
    // Only windows that show the application's own pages get the bridge at all; the bridge
    // still checks the calling page's origin on every call.
    if (app_page) {
        webkit_user_content_manager_register_script_message_handler_with_reply(content_, kMessageHandlerName, nullptr);
        g_signal_connect(content_, "script-message-with-reply-received::plumoki", G_CALLBACK(on_script_message), this);
    }
    // Injected into the top frame only, at document start, so it runs before the page's own
    // scripts; the manager keeps its own reference to the script.
    if (!spec_.initialization_script.empty()) {
        WebKitUserScript* script =
            webkit_user_script_new(spec_.initialization_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content_, script);
        webkit_user_script_unref(script);
    }

    // The application's own pages share one web process: a note joins the process of a window
    // already open instead of loading the whole page and its fonts into a process of its own.
    // Remote pages get a process of their own.
    build_web_view(app_page ? app_page_view_to_share() : nullptr);
    g_object_unref(content_);  // the view holds it

    // The spec gives logical units; the request is recorded in physical ones.
    if (spec_.position) {
        const int x = static_cast<int>(std::lround(spec_.position->x));
        const int y = static_cast<int>(std::lround(spec_.position->y));
        gtk_window_move(window_, x, y);
        requested_position_ = physical(x, y);
    } else {
        // The window is not yet realized here, so centred_place falls back to the primary monitor.
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
        // What stands on record where the desktop keeps the place it chose to itself.
        if (std::optional<GdkPoint> centre = centred_place()) requested_position_ = physical(centre->x, centre->y);
    }
    connect_signals();

    // page_uri_ is also what the navigation policy compares against and what bring_page_back
    // reloads.
    page_uri_ = app_page ? shell_.app_page_url(spec_.url.value) : spec_.url.value;
    webkit_web_view_load_uri(web_view_, page_uri_.c_str());
    // The view is shown regardless; the window itself stays hidden unless the spec asks for it,
    // and show() can reveal it later.
    gtk_widget_show(GTK_WIDGET(web_view_));
    if (spec_.visible) {
        gtk_widget_show(GTK_WIDGET(window_));
        if (spec_.focused) gtk_window_present(window_);
    }
    return {};
}

// With `related` the view shares that view's web process and context; without it the view is built
// on the shell's web context.
void GtkWebWindow::build_web_view(WebKitWebView* related) {
    // Settings go in at construction: a compositing policy changed on a live view makes it
    // switch its drawing mode while the page is already running.
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    // A small, mostly still 2D widget gains nothing from GPU compositing: without a GPU it costs
    // several times the CPU and memory, and with one it still keeps a GL context and layer
    // backing stores per window. Remote pages (the game) may want WebGL and keep the default.
    if (spec_.url.kind == WindowUrl::Kind::App) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
#ifdef PLUMOKI_TEST_BUILD
    // Developer tools are switched on only in test builds.
    webkit_settings_set_enable_developer_extras(settings, TRUE);
#endif
    // A related view brings its own view's context, and WebKit refuses a second one (a critical).
    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "user-content-manager",
                                             content_, related ? "related-view" : "web-context",
                                             related ? static_cast<gpointer>(related) : shell_.web_context(), nullptr));
    g_object_unref(settings);
    connect_file_chooser(web_view_);
    if (spec_.transparent) {
        // Together with the RGBA visual chosen in create(), this lets a transparent window show
        // through the page.
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(web_view_, &clear);
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
    // Each handler receives this raw pointer, so the object must stay alive as long as the view
    // can emit.
    g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(web_view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(web_view_, "button-press-event", G_CALLBACK(on_button_press), this);
}

// Returns the view whose process later windows should join: called with none, it reloads in place
// and hands back its own view; called with one, it rebuilds inside that process and hands the same
// view on. So the first window is called with null and the rest with its result.
WebKitWebView* GtkWebWindow::bring_page_back(WebKitWebView* process_to_join) {
    process_lost_ = false;
    // An application window only ever shows the page the shell loaded into it: a reload would go
    // to wherever the lost document had moved its address.
    if (!process_to_join) {
        webkit_web_view_load_uri(web_view_, page_uri_.c_str());
        return web_view_;
    }
    // A view keeps the process it was built in, so joining another one takes a new view.
    g_object_ref(content_);
    gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
    build_web_view(process_to_join);
    g_object_unref(content_);
    webkit_web_view_load_uri(web_view_, page_uri_.c_str());
    // A new view starts hidden and must be shown like the first one was in create().
    gtk_widget_show(GTK_WIDGET(web_view_));
    return process_to_join;
}

// Window-level signals; the view's own signals are wired in build_web_view, so a rebuilt view gets
// them again.
void GtkWebWindow::connect_signals() {
    g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

// The first other live application window with a view, so a window never relates to itself; null
// when none is open.
WebKitWebView* GtkWebWindow::app_page_view_to_share() const {
    for (auto& window : shell_.all_windows()) {
        if (window.get() != this && window->alive() && window->web_view() &&
            window->spec().url.kind == WindowUrl::Kind::App) {
            return window->web_view();
        }
    }
    return nullptr;
}

// On the main thread the action's own status is returned. Elsewhere only the posting's status
// comes back and the action's failure is dropped; alive() is checked again when it runs because
// the window may be destroyed in between, and the shared_ptr keeps the object until then.
Status GtkWebWindow::request(std::function<Status(GtkWebWindow&)> action) {
    if (shell_.on_main_thread()) return alive() ? action(*this) : Status(gone());
    auto self = shared_from_this();
    return shell_.post_to_main([self, action = std::move(action)] {
        if (self->alive()) (void)action(*self);
    });
}

// Blocks the caller until the main thread answers; on the main thread ask_main runs the lambda
// directly.
template <class T>
Result<T> GtkWebWindow::question(std::function<Result<T>(GtkWebWindow&)> ask) {
    auto self = shared_from_this();
    return shell_.ask_main<T>([self, ask = std::move(ask)]() -> Result<T> {
        if (!self->alive()) return gone();
        return ask(*self);
    });
}

// Never below 1, and 1 once the window is gone, so the divisions below cannot divide by zero.
int GtkWebWindow::scale() const { return window_ ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1; }

Status GtkWebWindow::show() {
    return request([](GtkWebWindow& w) {
        gtk_widget_show(GTK_WIDGET(w.window_));
        return Status{};
    });
}

Status GtkWebWindow::hide() {
    return request([](GtkWebWindow& w) {
        gtk_widget_hide(GTK_WIDGET(w.window_));
        return Status{};
    });
}

Status GtkWebWindow::set_focus() {
    return request([](GtkWebWindow& w) {
        gtk_window_present(w.window_);
        return Status{};
    });
}

Status GtkWebWindow::unminimize() {
    return request([](GtkWebWindow& w) {
        gtk_window_deiconify(w.window_);
        return Status{};
    });
}

Status GtkWebWindow::set_always_on_top(bool enabled) {
    return request([enabled](GtkWebWindow& w) {
        gtk_window_set_keep_above(w.window_, enabled);
        w.keep_above_ = enabled;
        return Status{};
    });
}

// Integer division rounds down: 1001,600 at factor 2 moves to 500,300, while requested_position_
// keeps the exact physical value asked for.
Status GtkWebWindow::set_outer_position(PhysicalPosition position) {
    return request([position](GtkWebWindow& w) {
        int factor = w.scale();
        gtk_window_move(w.window_, position.x / factor, position.y / factor);
        w.requested_position_ = position;
        return Status{};
    });
}

// A physical size of 1 at factor 2 would divide to 0, so each side is kept at least 1.
Status GtkWebWindow::set_inner_size(PhysicalSize size) {
    return request([size](GtkWebWindow& w) {
        int factor = w.scale();
        gtk_window_resize(w.window_, std::max(1, static_cast<int>(size.width) / factor),
                          std::max(1, static_cast<int>(size.height) / factor));
        return Status{};
    });
}

// Logical units that centre the window, at its present size, on its monitor (the primary one
// while it is not on screen); none without a monitor.
std::optional<GdkPoint> GtkWebWindow::centred_place() const {
    // Monitor choice falls from the one holding the window, to the primary, to the first listed.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkMonitor* monitor = nullptr;
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_))) {
        monitor = gdk_display_get_monitor_at_window(display, native);
    }
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return std::nullopt;
    Rect area = monitor_rect(monitor);
    int width = 0, height = 0;
    // Monitor 0,0 of 1920x1080 and a 400x300 window give 760,390; a window larger than its monitor
    // gets a place left of or above the monitor's origin.
    gtk_window_get_size(window_, &width, &height);
    return GdkPoint{area.x + (area.width - width) / 2, area.y + (area.height - height) / 2};
}

// Fails only when there is no monitor at all; otherwise the new place is also recorded as the
// requested one.
Status GtkWebWindow::center() {
    return request([](GtkWebWindow& w) {
        std::optional<GdkPoint> centre = w.centred_place();
        if (!centre) return Status(fail("there is no monitor to centre on"));
        gtk_window_move(w.window_, centre->x, centre->y);
        w.requested_position_ = w.physical(centre->x, centre->y);
        return Status{};
    });
}

Status GtkWebWindow::set_opacity(double alpha) {
    return request([alpha](GtkWebWindow& w) {
        gtk_widget_set_opacity(GTK_WIDGET(w.window_), alpha);
        return Status{};
    });
}

// page_uri_ is updated first so the navigation policy and process recovery follow the new address.
Status GtkWebWindow::navigate(const std::string& url) {
    return request([url](GtkWebWindow& w) {
        w.page_uri_ = url;
        webkit_web_view_load_uri(w.web_view_, url.c_str());
        return Status{};
    });
}

// Skips delete-event, so close handlers cannot stop it; request_close goes through delete-event
// and can be prevented.
Status GtkWebWindow::destroy() {
    return request([](GtkWebWindow& w) {
        gtk_widget_destroy(GTK_WIDGET(w.window_));
        return Status{};
    });
}

Status GtkWebWindow::request_close() {
    return request([](GtkWebWindow& w) {
        gtk_window_close(w.window_);
        return Status{};
    });
}

Result<bool> GtkWebWindow::is_visible() {
    return question<bool>(
        [](GtkWebWindow& w) -> Result<bool> { return gtk_widget_get_visible(GTK_WIDGET(w.window_)) != 0; });
}

// None when display_tells_window_places() is false; otherwise GTK's logical position times the
// scale factor.
Result<std::optional<PhysicalPosition>> GtkWebWindow::outer_position() {
    return question<std::optional<PhysicalPosition>>([](GtkWebWindow& w) -> Result<std::optional<PhysicalPosition>> {
        if (!display_tells_window_places()) return std::optional<PhysicalPosition>{};
        int x = 0, y = 0;
        gtk_window_get_position(w.window_, &x, &y);
        return std::optional<PhysicalPosition>{PhysicalPosition{x * w.scale(), y * w.scale()}};
    });
}

// The last place asked for or chosen at creation, not where the desktop actually put the window.
Result<PhysicalPosition> GtkWebWindow::requested_position() {
    return question<PhysicalPosition>(
        [](GtkWebWindow& w) -> Result<PhysicalPosition> { return w.requested_position_; });
}

// Negative sizes from GTK are clamped to 0 before the unsigned conversion.
Result<PhysicalSize> GtkWebWindow::inner_size() {
    return question<PhysicalSize>([](GtkWebWindow& w) -> Result<PhysicalSize> {
        int width = 0, height = 0;
        gtk_window_get_size(w.window_, &width, &height);
        return PhysicalSize{static_cast<std::uint32_t>(std::max(0, width * w.scale())),
                            static_cast<std::uint32_t>(std::max(0, height * w.scale()))};
    });
}

Result<std::optional<Monitor>> GtkWebWindow::current_monitor() {
    return question<std::optional<Monitor>>([](GtkWebWindow& w) { return w.monitor_now(); });
}

// The monitor the window overlaps most; none when it lies outside every monitor.
Result<std::optional<Monitor>> GtkWebWindow::monitor_now() {
    // Window and monitors are compared in logical units; a zero size is raised to 1 so a
    // not-yet-sized window can still overlap a monitor. Only a strictly larger overlap replaces
    // the best, so on a tie the lower index wins.
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(window_, &x, &y);
    gtk_window_get_size(window_, &width, &height);
    Rect window_rect{x, y, std::max(1, width), std::max(1, height)};
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkMonitor* best = nullptr;
    int best_overlap = 0;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        int shared = overlap(window_rect, monitor_rect(monitor));
        if (shared > best_overlap) {
            best = monitor;
            best_overlap = shared;
        }
    }
    if (!best) return std::optional<Monitor>{};
    return std::optional<Monitor>{physical_monitor(best)};
}

// The primary monitor comes first, then the rest in index order, without listing the primary
// twice.
Result<std::vector<Monitor>> GtkWebWindow::available_monitors() {
    return question<std::vector<Monitor>>([](GtkWebWindow& w) -> Result<std::vector<Monitor>> {
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window_));
        GdkMonitor* primary = gdk_display_get_primary_monitor(display);
        std::vector<Monitor> monitors;
        if (primary) monitors.push_back(physical_monitor(primary));
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            if (monitor != primary) monitors.push_back(physical_monitor(monitor));
        }
        return monitors;
    });
}

// A null edge means a move; an edge means a resize from that edge. Both drags name button 1.
void GtkWebWindow::start_dragging(GdkWindowEdge* resize_edge) {
    if (!window_) return;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    int root_x = 0, root_y = 0;
    // The drag starts where the button went down: the page asks for it a moment later, and by
    // then the pointer may be on its way, which would leave the window that far behind it.
    if (primary_press_) {
        std::tie(root_x, root_y) = *primary_press_;
    } else {
        gdk_device_get_position(pointer, nullptr, &root_x, &root_y);
    }
    if (resize_edge) {
        gtk_window_begin_resize_drag(window_, *resize_edge, 1, root_x, root_y, GDK_CURRENT_TIME);
    } else {
        gtk_window_begin_move_drag(window_, 1, root_x, root_y, GDK_CURRENT_TIME);
    }
}

// Only single presses of the primary button are recorded, in root coordinates rounded to whole
// pixels; double-click events leave the last press in place.
gboolean GtkWebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    if (event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
        self->primary_press_ = {static_cast<int>(std::lround(event->x_root)),
                                static_cast<int>(std::lround(event->y_root))};
    }
    return FALSE;  // the page gets the press as always
}

// Compares GTK's logical position and size with the last configure seen; the first one is
// recognised by last_width_ still being negative. A change in both reports Resized before Moved.
gboolean GtkWebWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(self->window_, &x, &y);
    gtk_window_get_size(self->window_, &width, &height);
    bool moved = x != self->last_x_ || y != self->last_y_;
    bool resized = width != self->last_width_ || height != self->last_height_;
    bool first = self->last_width_ < 0;
    self->last_x_ = x;
    self->last_y_ = y;
    self->last_width_ = width;
    self->last_height_ = height;
    // The first configure is the window settling where it was built, not a user change.
    if (!first) {
        // The shell's handlers may drop its own reference to this window, so one is held until
        // they return.
        auto keep = self->shared_from_this();
        if (resized) {
            WindowEvent event{WindowEvent::Kind::Resized};
            self->shell_.on_window_event(*self, event);
        }
        if (moved) {
            WindowEvent event{WindowEvent::Kind::Moved};
            self->shell_.on_window_event(*self, event);
        }
    }
    return FALSE;
}

// A handler sets close_prevented to keep the window; returning TRUE stops GTK from destroying it.
gboolean GtkWebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    auto keep = self->shared_from_this();
    WindowEvent event{WindowEvent::Kind::CloseRequested};
    self->shell_.on_window_event(*self, event);
    return event.close_prevented ? TRUE : FALSE;
}

gboolean GtkWebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    auto keep = self->shared_from_this();
    WindowEvent event{WindowEvent::Kind::Focused};
    self->shell_.on_window_event(*self, event);
    return FALSE;
}

gboolean GtkWebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    auto keep = self->shared_from_this();
    WindowEvent event{WindowEvent::Kind::Unfocused};
    self->shell_.on_window_event(*self, event);
    return FALSE;
}

// The pointers are cleared before the shell forgets the window, so nothing run from here reaches
// the destroyed widgets; `keep` holds the object because forget_window may drop the shell's
// reference.
void GtkWebWindow::on_destroy(GtkWidget*, gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    auto keep = self->shared_from_this();
    self->window_ = nullptr;
    self->web_view_ = nullptr;
    self->shell_.forget_window(self->spec_.label);
    WindowEvent event{WindowEvent::Kind::Destroyed};
    self->shell_.on_window_event(*self, event);
}

// True only for a window built for application pages whose current document is one of them.
bool GtkWebWindow::shows_application() const {
    return spec_.url.kind == WindowUrl::Kind::App && document_.is_app_page();
}

// The document record follows every load stage; on_page_load hears only Started and Finished.
void GtkWebWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    const char* uri = webkit_web_view_get_uri(view);
    self->document_.on_load(load_stage(load_event), uri ? uri : "");
    // A new document subscribes afresh; what the old one listened for ends with it.
    if (load_event == WEBKIT_LOAD_COMMITTED) self->shell_.forget_subscriptions(self->spec_.label);
    if (load_event == WEBKIT_LOAD_FINISHED) test_hooks::report_page_loaded(self->spec_.label);
    if (!self->spec_.on_page_load) return;
    auto keep = self->shared_from_this();
    if (load_event == WEBKIT_LOAD_STARTED) self->spec_.on_page_load(*self, PageLoadEvent::Started);
    if (load_event == WEBKIT_LOAD_FINISHED) self->spec_.on_page_load(*self, PageLoadEvent::Finished);
}

// Only application windows recover, and only for their current view, so a view replaced by
// bring_page_back is ignored.
void GtkWebWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    if (self->spec_.url.kind != WindowUrl::Kind::App || view != self->web_view_) return;
    // Page storage lives outside the web process, so what was stored is kept. The document is
    // gone with its process: nothing speaks for the application until the page commits again.
    self->document_ = CommittedDocument{};
    self->process_lost_ = true;
    self->shell_.app_page_process_lost();
}

// The shell answers through `reply`; returning TRUE tells WebKit the message was handled.
gboolean GtkWebWindow::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                         gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    auto keep = self->shared_from_this();
    self->shell_.on_page_message(*self, message, reply);
    return TRUE;
}

// The window's kind and the page it loaded decide whether a navigation or new-window request goes
// ahead.
gboolean GtkWebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                        gpointer raw) {
    auto* self = static_cast<GtkWebWindow*>(raw);
    const WindowPages pages =
        self->spec_.url.kind == WindowUrl::Kind::App ? WindowPages::Application : WindowPages::Remote;
    return apply_navigation_policy(pages, self->page_uri_, decision, type);
}

}  // namespace plumoki
