// The reference for bench/startup: the least a GTK/WebKitGTK program needs to show the same
// embedded page in one window. Prints "page-loaded main <monotonic ns>" when the page has loaded,
// then, when PLUMOKI_REFERENCE_EVAL holds an async function body, "page-eval <JSON result>" (bench/page).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app_config.hpp"
#include "assets/page_server.hpp"

namespace {

// Set in main before the scheme handler is registered; serve dereferences it without a check.
plumoki::PageServer* server = nullptr;

// Scheme handler for the application's scheme: asks the PageServer to answer the request's URI and
// finishes the request with its body, content type and headers.
void serve(WebKitURISchemeRequest* request, gpointer) {
    auto page = server->serve(webkit_uri_scheme_request_get_uri(request));
    // The body moves to the heap so the GBytes can point at its bytes without a copy. The lambda
    // deletes the string when the last reference to the bytes is dropped.
    auto* body = new std::string(std::move(page->body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_content_type(response, page->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : page->headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // The response has been handed to the request, so these unrefs drop only this function's own
    // references.
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Completion callback for the script started in on_load. It writes the result as JSON, or the
// error message, to stderr and flushes so that a reading process sees it at once.
void on_evaluated(GObject* view, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (!value) {
        std::fprintf(stderr, "page-eval-failed %s\n", error->message);
        g_error_free(error);
    } else {
        char* json = jsc_value_to_json(value, 0);
        // jsc_value_to_json can return null, which is printed as "null".
        std::fprintf(stderr, "page-eval %s\n", json ? json : "null");
        g_free(json);
        g_object_unref(value);
    }
    std::fflush(stderr);
}

// load-changed fires for several load stages; only WEBKIT_LOAD_FINISHED is reported.
void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    // steady_clock time since its epoch, in nanoseconds; it is meaningful only against other
    // readings of the same clock.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "page-loaded main %lld\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stderr);
    // The variable holds a function body that is run as an async function with no arguments in the
    // main world. -1 marks the text as NUL-terminated.
    if (const char* script = std::getenv("PLUMOKI_REFERENCE_EVAL"))
        webkit_web_view_call_async_javascript_function(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                                       on_evaluated, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    auto config = plumoki::config::app_config();
    plumoki::PageServer pages(plumoki::embedded_page_assets(),
                              plumoki::config::security_policy_text(config.security_policy),
                              plumoki::config::kAppOrigin);
    // The handler reaches the server through this global; it stays valid because `pages` lives on
    // main's stack until gtk_main returns.
    server = &pages;

    WebKitWebContext* context = webkit_web_context_get_default();
    // The scheme is registered on the default context before the view is created, so the view can
    // load the app origin. Marking it secure lets its pages count as a secure context.
    webkit_web_context_register_uri_scheme(context, plumoki::config::kAppScheme, serve, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          plumoki::config::kAppScheme);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 430, 690);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // Loads "/index.html" on the app origin, which serve resolves through the PageServer.
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), (std::string(plumoki::config::kAppOrigin) + "/index.html").c_str());
    gtk_widget_show_all(window);
    gtk_main();
}
