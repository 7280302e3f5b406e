/*
 * Registers the shell's built-in operations as handlers keyed by name. None of these handlers
 * reads the grants it is given. The event operations go through GtkShell::subscribe and
 * unsubscribe, and the app operations read the shell's context. Most window operations pass
 * through window_request, which settles the reply from the Status the window returns.
 */
#include "platform/gtk/builtin_operations.hpp"

#include "commands/command_args.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace plumoki {
namespace {

using json = nlohmann::json;

// The static_cast relies on every window of a GtkShell being a GtkWebWindow, which is what
// build_window_on_main creates.
GtkWebWindow& caller(CommandCall& call) { return static_cast<GtkWebWindow&>(*call.window); }

// Wraps a window request: answers null, or the failure's text.
OperationHandler window_request(std::function<Status(GtkWebWindow&, const json&)> action) {
    return [action = std::move(action)](CommandCall& call, const std::vector<Grant>&) {
        call.reply->settle(action(caller(call), call.args));
    };
}

}  // namespace

void register_builtin_operations(GtkShell& shell) {
    // Each listen is a subscription of its own; its id is what ends it again.
    shell.register_operation("event.listen", [&shell](CommandCall& call, const std::vector<Grant>&) {
        // The id this resolves with is what the page must hand back to event.unlisten to end this
        // one subscription.
        auto event = read_string(call.args, call.name, "event");
        if (!event) return call.reply->reject(event.error());
        call.reply->resolve(shell.subscribe(call.window->label(), *event));
    });
    shell.register_operation("event.unlisten", [&shell](CommandCall& call, const std::vector<Grant>&) {
        auto event = read_string(call.args, call.name, "event");
        if (!event) return call.reply->reject(event.error());
        // The id is checked by hand because read_string covers only strings. An absent id fails as
        // a missing argument; a negative, fractional or non-number id fails the unsigned test.
        if (!call.args.contains("id")) return call.reply->reject(missing_argument_error(call.name, "id"));
        if (!call.args["id"].is_number_unsigned()) {
            return call.reply->reject(argument_error(call.name, "id", "expected a subscription id"));
        }
        // An id that matches nothing, or that belongs to another event, is ignored, and the call
        // still resolves null.
        shell.unsubscribe(call.window->label(), *event, call.args["id"].get<EventSubscriptions::Id>());
        call.reply->resolve(nullptr);
    });
    // The app operations answer from the AppContext that assemble stored.
    shell.register_operation("app.name", [&shell](CommandCall& call, const std::vector<Grant>&) {
        call.reply->resolve(shell.context().package.name);
    });
    shell.register_operation("app.version", [&shell](CommandCall& call, const std::vector<Grant>&) {
        call.reply->resolve(shell.context().config.version);
    });
    shell.register_operation("app.identifier", [&shell](CommandCall& call, const std::vector<Grant>&) {
        call.reply->resolve(shell.context().config.identifier);
    });

    shell.register_operation("window.show", window_request([](GtkWebWindow& w, const json&) { return w.show(); }));
    shell.register_operation("window.hide", window_request([](GtkWebWindow& w, const json&) { return w.hide(); }));
    shell.register_operation("window.set_focus",
                             window_request([](GtkWebWindow& w, const json&) { return w.set_focus(); }));
    shell.register_operation("window.unminimize",
                             window_request([](GtkWebWindow& w, const json&) { return w.unminimize(); }));
    shell.register_operation("window.close",
                             window_request([](GtkWebWindow& w, const json&) { return w.request_close(); }));
    shell.register_operation("window.set_always_on_top", window_request([](GtkWebWindow& w, const json& args) {
                                 // Reads "enabled" itself, naming the operation so that its
                                 // argument error reads like the shell's others.
                                 auto enabled = read_bool(args, "window.set_always_on_top", "enabled");
                                 if (!enabled) return Status(fail(enabled.error()));
                                 return w.set_always_on_top(*enabled);
                             }));
    shell.register_operation("window.start_dragging", window_request([](GtkWebWindow& w, const json&) {
                                 // start_dragging returns nothing, so both drag operations always
                                 // resolve null. A null edge starts a move.
                                 w.start_dragging(nullptr);
                                 return Status{};
                             }));
    shell.register_operation("window.start_resize_dragging", window_request([](GtkWebWindow& w, const json&) {
                                 // A resize always takes the south-east corner; the page cannot
                                 // choose another edge.
                                 GdkWindowEdge edge = GDK_WINDOW_EDGE_SOUTH_EAST;
                                 w.start_dragging(&edge);
                                 return Status{};
                             }));
    shell.register_operation("window.is_visible", [](CommandCall& call, const std::vector<Grant>&) {
        auto visible = call.window->is_visible();
        // These three call the Window interface directly and reject with the window's own error
        // text.
        visible ? call.reply->resolve(*visible) : call.reply->reject(visible.error());
    });
    shell.register_operation("window.inner_size", [](CommandCall& call, const std::vector<Grant>&) {
        auto size = call.window->inner_size();
        size ? call.reply->resolve({{"width", size->width}, {"height", size->height}})
             : call.reply->reject(size.error());
    });
    shell.register_operation("window.outer_position", [](CommandCall& call, const std::vector<Grant>&) {
        auto position = call.window->outer_position();
        if (!position) return call.reply->reject(position.error());
        // A successful read may still hold no place; the call then rejects instead of answering
        // with a position.
        if (!position->has_value()) return call.reply->reject("the desktop does not tell where its windows stand");
        call.reply->resolve({{"x", (*position)->x}, {"y", (*position)->y}});
    });
}

}  // namespace plumoki
