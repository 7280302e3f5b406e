// The floor for bench/footprint: a minimal WebKitGTK program at WebKit's default settings showing
// a page (a 1 Hz clock; the look reference with its state as the fragment) in one frameless window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s PAGE.html [FRAGMENT]\n", argv[0]);
        return 2;
    }
    GFile* page = g_file_new_for_commandline_arg(argv[1]);
    char* file_uri = g_file_get_uri(page);
    g_object_unref(page);
    char* uri = argc == 3 ? g_strconcat(file_uri, "#", argv[2], nullptr) : g_strdup(file_uri);
    g_free(file_uri);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 430, 690);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
    g_free(uri);
    gtk_widget_show_all(window);
    gtk_main();
}
