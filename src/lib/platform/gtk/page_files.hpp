// The page's file facilities on WebKitGTK: a download started by the application's own page
// (the backup's `<a download>`) is saved in the user's download folder, and a file input opens
// the system file chooser (test builds can answer it from PLUMOKI_TEST_FILE_CHOOSER_ANSWER).
#pragma once

#include <webkit2/webkit2.h>

namespace plumoki {

class GtkShell;

// Saves downloads of the application's own pages; a remote page's download is cancelled.
void handle_page_downloads(GtkShell& shell, WebKitWebContext* context);

// Lets a web view's file inputs use the system file chooser.
void connect_file_chooser(WebKitWebView* web_view);

}  // namespace plumoki
