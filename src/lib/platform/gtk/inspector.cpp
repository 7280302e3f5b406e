// Test builds only: a Unix socket through which end-to-end tests evaluate scripts in a window
// by label and read window state, one JSON request and one JSON answer per line.
#ifdef PLUMOKI_TEST_BUILD

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <future>

#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/test_hooks.hpp"
#include "util/named_thread.hpp"

// Xlib defines macros that collide with our names; it comes last and its macros go.
#include <gdk/gdkx.h>
#undef Status
#undef None
#undef Bool

namespace plumoki::test_hooks {
namespace {

using json = nlohmann::json;

// Positions and sizes are GTK's own values for the window, and the scale factor is given
// separately so a test can turn them into physical pixels. After the GTK fields, the keys that
// `page_activity` returns for the same label are merged in, replacing any key with the same name.
json window_state(GtkWebWindow& window) {
    GtkWindow* gtk = window.gtk_window();
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(gtk, &x, &y);
    gtk_window_get_size(gtk, &width, &height);
    // The native window is null until the widget is realized, and it is not an X11 window on other
    // backends; in both cases "xid" is 0.
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(gtk));
    const char* uri = webkit_web_view_get_uri(window.web_view());
    json state{
        {"label", window.label()},
        {"title", gtk_window_get_title(gtk) ? gtk_window_get_title(gtk) : ""},
        {"uri", uri ? uri : ""},
        {"visible", gtk_widget_get_visible(GTK_WIDGET(gtk)) != 0},
        {"x", x},
        {"y", y},
        {"width", width},
        {"height", height},
        {"scale", gtk_widget_get_scale_factor(GTK_WIDGET(gtk))},
        {"decorated", gtk_window_get_decorated(gtk) != 0},
        {"keepAbove", window.keep_above()},
        {"skipTaskbar", gtk_window_get_skip_taskbar_hint(gtk) != 0},
        {"opacity", gtk_widget_get_opacity(GTK_WIDGET(gtk))},
        {"xid", native && GDK_IS_X11_WINDOW(native) ? static_cast<unsigned long>(gdk_x11_window_get_xid(native)) : 0UL},
        {"display", G_OBJECT_TYPE_NAME(gtk_widget_get_display(GTK_WIDGET(gtk)))},
    };
    state.update(page_activity(window.label()));
    return state;
}

// Carries the promise through WebKit's untyped callback data; `on_evaluated` takes ownership and
// deletes it.
struct Evaluation {
    std::promise<json> answer;
};

// An undefined result becomes JSON null. Any other result goes through JSC's JSON text and is
// parsed without exceptions, so text that does not parse becomes a discarded value instead of
// throwing.
void on_evaluated(GObject* view, GAsyncResult* result, gpointer raw) {
    std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(raw));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        // A failure with no GError still answers, using a fixed message.
        evaluation->answer.set_value({{"ok", false}, {"error", error ? error->message : "evaluation failed"}});
        g_clear_error(&error);
        return;
    }
    json out = nullptr;
    if (!jsc_value_is_undefined(value)) {
        char* text = jsc_value_to_json(value, 0);
        out = json::parse(text ? text : "null", nullptr, false);
        g_free(text);
    }
    g_object_unref(value);
    evaluation->answer.set_value({{"ok", true}, {"value", out}});
}

// "ping" is answered on the socket thread and never touches the main thread. Every other op runs
// on the main thread, and this thread waits for the answer. The promise is shared so it stays
// alive for whichever side finishes last.
json handle(GtkShell& shell, const json& request) {
    const std::string op = request.value("op", "");
    if (op == "ping") return {{"ok", true}};

    auto answer = std::make_shared<std::promise<json>>();
    auto future = answer->get_future();
    (void)shell.post_to_main([&shell, request, op, answer] {
        // Whatever the program has asked of the display reaches it before the test acts on this
        // answer (a focus request still in the client's buffer would land after the test's own).
        gdk_display_flush(gdk_display_get_default());
        // Windows that are not alive are left out, so their state is never read.
        if (op == "windows") {
            json list = json::array();
            for (auto& window : shell.all_windows()) {
                if (window->alive()) list.push_back(window_state(*window));
            }
            answer->set_value({{"ok", true}, {"value", list}});
            return;
        }
        // An unknown label and a window that is not a GtkWebWindow both give null and the same
        // error.
        auto window = std::dynamic_pointer_cast<GtkWebWindow>(shell.window(request.value("label", "")));
        if (!window || !window->alive()) {
            answer->set_value({{"ok", false}, {"error", "no such window"}});
            return;
        }
        if (op == "window") {
            answer->set_value({{"ok", true}, {"value", window_state(*window)}});
        } else if (op == "set_inner_size") {
            // The size a drag of the window's edge asks for, on desktops with no pointer to drag
            // (a headless compositor).
            Status resized =
                window->set_inner_size(PhysicalSize{request.value("width", 0U), request.value("height", 0U)});
            // Missing width or height fields default to 0 before they reach `set_inner_size`.
            answer->set_value(resized ? json{{"ok", true}} : json{{"ok", false}, {"error", resized.error()}});
        } else if (op == "eval") {
            // Allocated here and freed in `on_evaluated` once WebKit calls back.
            auto* evaluation = new Evaluation();
            auto done = evaluation->answer.get_future().share();
            std::string script = request.value("script", "");
            webkit_web_view_call_async_javascript_function(window->web_view(), script.c_str(), -1, nullptr, nullptr,
                                                           nullptr, nullptr, on_evaluated, evaluation);
            // Hand the evaluation's answer on once it arrives, without holding the main thread.
            std::thread([done, answer] { answer->set_value(done.get()); }).detach();
        } else {
            answer->set_value({{"ok", false}, {"error", "unknown op"}});
        }
    });
    // After 30 seconds the test gets "timed out". A later answer from the main thread still lands
    // in the shared promise, which no one reads.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        return {{"ok", false}, {"error", "timed out"}};
    }
    return future.get();
}

// Requests can arrive split across reads or several in one read. Bytes collect in `buffer`, and
// each complete line is answered in order. A partial line waits for the next read.
void serve_connection(GtkShell& shell, int connection) {
    std::string buffer;
    char chunk[4096];
    for (;;) {
        ssize_t got = ::read(connection, chunk, sizeof chunk);
        if (got <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(got));
        std::size_t newline;
        while ((newline = buffer.find('\n')) != std::string::npos) {
            // Parsing is done without exceptions. Text that is not a JSON object gets "bad
            // request" and the connection stays open.
            json request = json::parse(buffer.substr(0, newline), nullptr, false);
            buffer.erase(0, newline + 1);
            json response =
                request.is_object() ? handle(shell, request) : json{{"ok", false}, {"error", "bad request"}};
            // The replace handler turns invalid UTF-8 (for example, from page text) into
            // replacement characters instead of throwing.
            std::string line = response.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
            if (::write(connection, line.data(), line.size()) < 0) break;
        }
    }
    ::close(connection);
}

}  // namespace

// Does nothing unless PLUMOKI_INSPECT_SOCKET names a path.
void start_inspector(GtkShell& shell) {
    const char* path = std::getenv("PLUMOKI_INSPECT_SOCKET");
    if (!path || !*path) return;
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zero-filled and the copy stops one byte short of the array, so a path that is
    // too long is cut off but stays terminated.
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    ::unlink(path);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 8) != 0) {
        return;
    }
    (void)spawn_named_thread("plumoki-inspector", [&shell, listener] {
        for (;;) {
            // A failed accept is retried. Each connection gets its own detached thread, so one
            // slow `eval` does not hold up the others.
            int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::thread([&shell, connection] { serve_connection(shell, connection); }).detach();
        }
    });
}

}  // namespace plumoki::test_hooks

#endif
