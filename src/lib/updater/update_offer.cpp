/*
 * Turns the update endpoint's HTTP status and JSON body into no offer, an offer, or an error, and
 * checks archive addresses against the service origin. A 204, or a version not above the running
 * one, means no offer. A 200 with a valid newer version must also carry a non-empty url and
 * signature, and the url must pass the origin check.
 */
#include "updater/update_offer.hpp"

#include <nlohmann/json.hpp>

#include "url/url.hpp"
#include "util/semantic_version.hpp"

namespace plumoki {
namespace {

constexpr char kAnswerError[] = "업데이트 정보가 올바르지 않아요.";

std::string optional_text(const nlohmann::json& answer, const char* key) {
    auto found = answer.find(key);
    return found != answer.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

Status check_update_download_url(std::string_view text, const ServiceOrigin& origin) {
    const std::optional<Url> url = parse_url(text);
    const bool allowed = url && url->scheme == "https" && !origin.host.empty() && url->host &&
                         url->host->serialized == origin.host && url->port == origin.port && !url->has_opaque_path &&
                         url->username.empty() && url->password.empty() && !url->fragment;
    if (!allowed) return fail("업데이트 파일 주소가 허용되지 않아요.");
    return {};
}

Result<std::optional<UpdateOffer>> read_update_answer(std::uint16_t status, std::string_view body,
                                                      std::string_view running_version, const ServiceOrigin& origin) {
    if (status == 204) return std::optional<UpdateOffer>{};
    if (status != 200) return fail("업데이트 정보를 받지 못했어요.");
    // Parsing without exceptions yields a discarded value on bad JSON. That value is not an
    // object, so it fails here.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object()) return fail(kAnswerError);

    const auto version = answer.find("version");
    if (version == answer.end() || !version->is_string()) return fail(kAnswerError);
    SemanticVersion parsed;
    if (!parse_semantic_version(version->get<std::string>(), parsed)) return fail(kAnswerError);
    // An older or equal version is no update, whatever else the answer says.
    if (!is_newer_version(version->get<std::string>(), running_version)) return std::optional<UpdateOffer>{};

    UpdateOffer offer{version->get<std::string>(), optional_text(answer, "notes"), optional_text(answer, "pub_date"),
                      optional_text(answer, "url"), optional_text(answer, "signature")};
    if (offer.url.empty() || offer.signature.empty()) return fail(kAnswerError);
    if (Status allowed = check_update_download_url(offer.url, origin); !allowed) return fail(allowed.error());
    return std::optional<UpdateOffer>{std::move(offer)};
}

bool trusted_comment_names_version(std::string_view trusted_comment, std::string_view version) {
    const std::string wanted = "version:" + std::string(version);
    std::size_t start = 0;
    // Fields are the runs between spaces or tabs, and a whole field must match. "timestamp:1
    // version:1.2.0" names 1.2.0 in its second field, while "version:1.2.01" does not name 1.2.0.
    while (start <= trusted_comment.size()) {
        std::size_t end = trusted_comment.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = trusted_comment.size();
        if (trusted_comment.substr(start, end - start) == wanted) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace plumoki
