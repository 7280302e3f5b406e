// One web-view window on GTK. Every call is carried out on the main thread: requests from
// other threads are posted in order, questions wait for the main thread's answer.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <utility>

#include "platform/page_identity.hpp"
#include "platform/shell.hpp"

namespace plumoki {

class GtkShell;

class GtkWebWindow final : public Window, public std::enable_shared_from_this<GtkWebWindow> {
public:
    GtkWebWindow(GtkShell& shell, WindowSpec spec);
    ~GtkWebWindow() override;

    // Builds the widgets; main thread only.
    Status create();

    const std::string& label() const override { return spec_.label; }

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

    // Main thread only.
    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return web_view_; }
    bool alive() const { return window_ != nullptr; }
    // Whether the document this window has committed is the application's own: the one test for
    // every call, event and download of its page.
    bool shows_application() const;
    bool keep_above() const { return keep_above_; }
    bool skip_taskbar() const { return spec_.skip_taskbar; }
    const WindowSpec& spec() const { return spec_; }
    void start_dragging(GdkWindowEdge* resize_edge);
    // After its web process died: true until the page is brought back.
    bool process_lost() const { return process_lost_; }
    // Reloads the page into a new process (none given) or into the given view's process;
    // gives the view whose process the next window may join.
    WebKitWebView* bring_page_back(WebKitWebView* process_to_join);

private:
    // Runs a request now on the main thread, or posts it there.
    Status request(std::function<Status(GtkWebWindow&)> action);
    template <class T>
    Result<T> question(std::function<Result<T>(GtkWebWindow&)> ask);

    void connect_signals();
    int scale() const;
    PhysicalPosition physical(int x, int y) const { return {x * scale(), y * scale()}; }
    std::optional<GdkPoint> centred_place() const;
    Result<std::optional<Monitor>> monitor_now();
    WebKitWebView* app_page_view_to_share() const;
    void build_web_view(WebKitWebView* related);

    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
    static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);

    GtkShell& shell_;
    WindowSpec spec_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    std::string page_uri_;  // what the shell last loaded into the view
    CommittedDocument document_;
    bool keep_above_ = false;
    PhysicalPosition requested_position_;
    int last_x_ = INT32_MIN, last_y_ = INT32_MIN, last_width_ = -1, last_height_ = -1;
    // Where the primary button last went down on the page, in root coordinates.
    std::optional<std::pair<int, int>> primary_press_;
    bool closing_ = false;
    bool process_lost_ = false;
};

}  // namespace plumoki
