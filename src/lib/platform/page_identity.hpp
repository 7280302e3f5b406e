// Who a window's page is: only a document of the application's own origin that the web view
// has committed counts as the application; a load still in progress never does.
#pragma once

#include <string>
#include <string_view>

namespace plumoki {

// A page of the application's own origin (its scheme and host, any path).
bool is_app_page(std::string_view uri);

// Any address in the application's scheme, whatever host it names.
bool is_app_scheme(std::string_view uri);

// The document a web view shows, followed through its page-load stages. From the start of a
// load the view reports the requested address, while the old document keeps running (and
// calling) until the new one commits: only the commit changes who is calling.
class CommittedDocument {
public:
    enum class Stage { Started, Redirected, Committed, Finished };

    // `reported_uri` is the address the view reports at that stage.
    void on_load(Stage stage, std::string_view reported_uri);

    bool is_app_page() const;

private:
    std::string committed_uri_;
};

}  // namespace plumoki
