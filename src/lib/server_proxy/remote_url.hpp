// The checks a server request passes before it is sent and again on the answer's address:
// the URL against the service origin and the allow-list, and the method for the path.
#pragma once

#include <string_view>

#include "url/service_origin.hpp"
#include "url/url.hpp"
#include "util/result.hpp"

namespace plumoki {

// The parsed URL (the form the request is sent to), or "요청 주소가 올바르지 않아요." when the
// text does not parse, or "허용되지 않은 서버 요청이에요." when it is not an allowed endpoint.
Result<Url> validate_remote_url(std::string_view text, const ServiceOrigin& origin = service_origin());

// A method token: non-empty, HTTP token characters only. Case is kept.
bool is_method_token(std::string_view method);

// True only for the method the allow-list gives the URL's path ("GET" or "POST", exact case).
bool valid_remote_method(const Url& url, std::string_view method);

}  // namespace plumoki
