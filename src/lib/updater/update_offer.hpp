// What the update endpoint answers and what of it counts: nothing (204, or a version not above
// the running one), or an offer of a signed archive on the service origin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "url/service_origin.hpp"
#include "util/result.hpp"

namespace plumoki {

inline constexpr char kUpdateEndpointPath[] = "/api/plumoki/desktop-update";

struct UpdateOffer {
    std::string version;
    std::string notes;      // empty when the answer gave none
    std::string pub_date;   // as the answer wrote it; empty when absent
    std::string url;        // the archive, on the service origin
    std::string signature;  // the archive's .minisig file text
};

// The archive address may only be https on the service origin itself (same host and port), with
// no user information and no fragment.
Status check_update_download_url(std::string_view url, const ServiceOrigin& origin);

// Reads the endpoint's answer (status and body) for a program running `running_version`.
Result<std::optional<UpdateOffer>> read_update_answer(std::uint16_t status, std::string_view body,
                                                      std::string_view running_version, const ServiceOrigin& origin);

// True when the verified trusted comment names `version` in a "version:" field (fields are
// separated by spaces or tabs): the version is signed with the archive, so an old archive
// cannot be passed off as a newer version.
bool trusted_comment_names_version(std::string_view trusted_comment, std::string_view version);

}  // namespace plumoki
