#include "commands/link_rule.hpp"

#include <array>

namespace plumoki {

Result<Url> validate_link_url(std::string_view text, const ServiceOrigin& origin) {
    std::optional<Url> url = parse_url(text);
    if (!url) return fail("열 주소가 올바르지 않아요.");

    static constexpr std::array<std::string_view, 3> kVideoHosts = {"youtube.com", "www.youtube.com", "youtu.be"};
    const std::string host = url->host_text();
    // If the origin host is empty, only the video hosts pass.
    bool allowed_host = !origin.host.empty() && (host == origin.host || host == "www." + origin.host);
    for (std::string_view video_host : kVideoHosts) allowed_host = allowed_host || host == video_host;
    if (url->scheme != "https" || !allowed_host) return fail("안전하지 않은 링크는 열 수 없어요.");
    return std::move(*url);
}

}  // namespace plumoki
