// Answers the web views' requests for the application's own origin from the embedded files:
// path fallbacks, content types, the CORS header and the security policy on ".html" paths.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/embedded_assets.hpp"
#include "util/result.hpp"

namespace plumoki {

struct PageResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class PageServer {
public:
    PageServer(const EmbeddedAssets& assets, std::string configured_policy, std::string app_origin);

    // `request_uri` may be a full URI or just its path; query and fragment are ignored.
    Result<PageResponse> serve(std::string_view request_uri) const;

    // The configured policy plus "script-src 'self'" and the digests for that path.
    std::string policy_for(std::string_view path) const;

private:
    const EmbeddedFile* find(std::string_view path) const;

    const EmbeddedAssets& assets_;
    std::string configured_policy_;
    std::string app_origin_;
};

std::string percent_decode(std::string_view text);
Result<std::string> brotli_decompress(std::string_view compressed);

}  // namespace plumoki
