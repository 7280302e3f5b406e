#include "platform/gtk/page_files.hpp"

#include <cstdlib>
#include <filesystem>

#include "downloads/download_file_name.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace plumoki {
namespace {

std::filesystem::path download_folder() {
    if (const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); special && *special) return special;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested_filename, gpointer) {
    const std::filesystem::path folder = download_folder();
    if (g_mkdir_with_parents(folder.c_str(), 0755) != 0) {
        webkit_download_cancel(download);
        return TRUE;
    }
    const std::filesystem::path target = unused_download_path(
        folder, sanitize_download_name(suggested_filename ? suggested_filename : ""),
        [](const std::filesystem::path& path) {
            std::error_code ignored;
            return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
        });
    // A file that appears under the name meanwhile is not overwritten: the download fails instead.
    webkit_download_set_allow_overwrite(download, FALSE);
    if (gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr)) {
        webkit_download_set_destination(download, uri);
        g_free(uri);
    } else {
        webkit_download_cancel(download);
    }
    return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer raw_shell) {
    auto* shell = static_cast<GtkShell*>(raw_shell);
    WebKitWebView* view = webkit_download_get_web_view(download);
    // Only the application's own pages save files; remote pages have no reason to.
    auto window = view ? shell->window_of(view) : nullptr;
    if (!window || !window->shows_application()) {
        webkit_download_cancel(download);
        return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

#ifdef PLUMOKI_TEST_BUILD
// Answers the chooser with the file the test names, as if the user had picked it.
gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    const char* answer = std::getenv("PLUMOKI_TEST_FILE_CHOOSER_ANSWER");
    if (!answer || !*answer) return FALSE;  // the system chooser, as in release builds
    const gchar* files[] = {answer, nullptr};
    webkit_file_chooser_request_select_files(request, files);
    return TRUE;
}
#endif

}  // namespace

void handle_page_downloads(GtkShell& shell, WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), &shell);
}

void connect_file_chooser([[maybe_unused]] WebKitWebView* web_view) {
    // WebKit's own handler opens the system file chooser with the input's filters.
#ifdef PLUMOKI_TEST_BUILD
    g_signal_connect(web_view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
#endif
}

}  // namespace plumoki
