/*
 * Checks a server request before it goes out. The text must parse as a URL that uses https on the
 * service origin's host and port. Its path must be known to the allow-list, with a query that the
 * path's rule accepts, and it must carry no fragment and no user information. A method must be
 * made of token characters and equal the one the allow-list gives the path.
 */
#include "server_proxy/remote_url.hpp"

#include "server_proxy/endpoint_allow_list.hpp"

namespace plumoki {

Result<Url> validate_remote_url(std::string_view text, const ServiceOrigin& origin) {
    std::optional<Url> url = parse_url(text);
    if (!url) return fail("요청 주소가 올바르지 않아요.");

    const std::optional<Endpoint> endpoint = find_endpoint(url->pathname());
    // Every condition must hold. An origin with an empty host refuses every URL, so an unset
    // origin matches nothing.
    const bool allowed = url->scheme == "https" && !origin.host.empty() && url->host &&
                         url->host->serialized == origin.host && url->port == origin.port && !url->has_opaque_path &&
                         endpoint && query_satisfies(endpoint->query_rule, url->query) && !url->fragment &&
                         url->username.empty() && url->password.empty();
    if (!allowed) return fail("허용되지 않은 서버 요청이에요.");
    return std::move(*url);
}

bool is_method_token(std::string_view method) {
    if (method.empty()) return false;
    for (char ch : method) {
        auto c = static_cast<unsigned char>(ch);
        const bool token_char =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
            std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        if (!token_char) return false;
    }
    return true;
}

bool valid_remote_method(const Url& url, std::string_view method) {
    const std::optional<Endpoint> endpoint = find_endpoint(url.pathname());
    return endpoint && endpoint->method == method;
}

}  // namespace plumoki
