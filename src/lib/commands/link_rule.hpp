// The rule for links the page may open in the link window or the system browser: https on the
// service host (bare or "www.") or on the video service's hosts.
#pragma once

#include <string_view>

#include "url/service_origin.hpp"
#include "url/url.hpp"
#include "util/result.hpp"

namespace plumoki {

// The parsed link, or "열 주소가 올바르지 않아요." / "안전하지 않은 링크는 열 수 없어요.".
// Port, path, query, fragment and user information are not examined.
Result<Url> validate_link_url(std::string_view text, const ServiceOrigin& origin = service_origin());

}  // namespace plumoki
