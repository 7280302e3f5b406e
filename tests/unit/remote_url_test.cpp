/*
 * Checks the two gates a server request passes. validate_remote_url parses and normalises a URL,
 * accepting it only as an https address on the configured service origin whose path and query are
 * in the endpoint allow list. valid_remote_method then accepts only the method listed for that
 * path. Parameterised cases compare each result by its serialisation or error text. Further tests
 * cover an origin with a port, a default-constructed origin, method token syntax, and each
 * allow-list row with its method and query.
 */
#include <gtest/gtest.h>

#include <string>

#include "server_proxy/endpoint_allow_list.hpp"
#include "server_proxy/remote_url.hpp"

namespace plumoki {
namespace {

// Release origin without an explicit port, so only an address using the https default port matches
// it.
const ServiceOrigin kRelease{"plumoki.example", std::nullopt};
// Error text for an address that does not parse, such as a relative path, a port out of range or a
// host label that cannot be decoded.
constexpr char kBadAddress[] = "요청 주소가 올바르지 않아요.";
// Error text for a parsed address that breaks the origin, credential, fragment, path or query
// rule.
constexpr char kNotAllowed[] = "허용되지 않은 서버 요청이에요.";

struct UrlCase {
    std::string url;
    std::string expected;  // the serialisation sent on, or the error text
};

class RemoteUrlRuleTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(RemoteUrlRuleTest, AcceptsOnlyListedEndpointsOfTheServiceOrigin) {
    const UrlCase& c = GetParam();
    Result<Url> result = validate_remote_url(c.url, kRelease);
    // Comparing serialisations checks what is actually sent on after normalisation, not only
    // whether the URL was accepted.
    EXPECT_EQ(result.ok() ? result->serialize() : result.error(), c.expected) << c.url;
}

// Acceptance comes after normalisation. Scheme and host are lowercased and an explicit default
// port is dropped. Dot segments, including percent-encoded ones, are resolved, backslashes are
// read as slashes, surrounding whitespace is trimmed and empty userinfo is removed. The query is
// sent on as written. Its check tolerates an empty pair and decodes escapes, so an escaped letter
// or an unescaped slash still matches the listed value.
INSTANTIATE_TEST_SUITE_P(
    Accepted, RemoteUrlRuleTest,
    ::testing::Values(
        UrlCase{"https://plumoki.example/api/plumoki/bgm", "https://plumoki.example/api/plumoki/bgm"},
        UrlCase{"https://plumoki.example:443/api/plumoki/bgm", "https://plumoki.example/api/plumoki/bgm"},
        UrlCase{"HTTPS://PLUMOKI.EXAMPLE/api/plumoki/bgm", "https://plumoki.example/api/plumoki/bgm"},
        UrlCase{"https://plumoki.example/api/x/../plumoki/./bgm", "https://plumoki.example/api/plumoki/bgm"},
        UrlCase{"https://plumoki.example/api/x/%2E%2e/spy?view=overlay",
                "https://plumoki.example/api/spy?view=overlay"},
        UrlCase{"https://plumoki.example/api/.x/../plumoki/bgm", "https://plumoki.example/api/plumoki/bgm"},
        UrlCase{" https:\\\\plumoki.example\\api\\plumoki\\community\n",
                "https://plumoki.example/api/plumoki/community"},
        UrlCase{"https://plumoki.example/api/spy?view=overlay&", "https://plumoki.example/api/spy?view=overlay&"},
        UrlCase{"https://plumoki.example/api/game?&view=over%6Cay", "https://plumoki.example/api/game?&view=over%6Cay"},
        UrlCase{"https://plumoki.example/api/octopull-relay?path=%2Foctopull%2Foverlay",
                "https://plumoki.example/api/octopull-relay?path=%2Foctopull%2Foverlay"},
        UrlCase{"https://plumoki.example/api/octopull-relay?path=/octopull/overlay",
                "https://plumoki.example/api/octopull-relay?path=/octopull/overlay"},
        UrlCase{"https://:@plumoki.example/api/onair", "https://plumoki.example/api/onair"},
        // International spellings that map to the service host.
        UrlCase{"https://\xef\xbd\x90lumoki.example/api/onair", "https://plumoki.example/api/onair"},
        UrlCase{"https://plu\xc2\xadmoki\xe3\x80\x82"
                "example/api/onair",
                "https://plumoki.example/api/onair"}));

// Look-alike hosts map to other ASCII names, which the host rule refuses.
INSTANTIATE_TEST_SUITE_P(LookAlikes, RemoteUrlRuleTest,
                         ::testing::Values(UrlCase{"https://pl\xc3\xbcmoki.example/api/onair", kNotAllowed},
                                           UrlCase{"https://plumok\xd1\x96.example/api/onair",
                                                   kNotAllowed},  // Cyrillic i
                                           UrlCase{"https://xn--plumoki.example/api/onair", kNotAllowed},
                                           UrlCase{"https://xn--zz.example/api/onair", kBadAddress},
                                           UrlCase{"https://plu\xe2\x80\x8cmoki.example/api/onair",
                                                   kBadAddress}));  // a joiner out of context

// The origin must match exactly in scheme, host and port, with no userinfo beyond an empty one.
// The path must equal a listed path byte for byte, without escaped letters, a trailing slash or
// case changes. Even an empty fragment marker refuses, as does an empty query marker on any path.
// A listed query must be the only pair and carry exactly the listed value.
INSTANTIATE_TEST_SUITE_P(
    Refused, RemoteUrlRuleTest,
    ::testing::Values(UrlCase{"/api/plumoki/bgm", kBadAddress},
                      UrlCase{"https://plumoki.example:99999/api/plumoki/bgm", kBadAddress},
                      UrlCase{"https://plumoki.example:8443/api/plumoki/bgm", kNotAllowed},
                      UrlCase{"https://plumoki.example:80/api/plumoki/bgm", kNotAllowed},
                      UrlCase{"http://plumoki.example/api/plumoki/bgm", kNotAllowed},
                      UrlCase{"wss://plumoki.example/api/plumoki/bgm", kNotAllowed},
                      UrlCase{"https://www.plumoki.example/api/plumoki/bgm", kNotAllowed},
                      UrlCase{"https://plumoki.example./api/plumoki/bgm", kNotAllowed},
                      UrlCase{"https://evil.plumoki.example/api/plumoki/bgm", kNotAllowed},
                      UrlCase{"https://plumoki.example.evil/api/plumoki/bgm", kNotAllowed},
                      UrlCase{"https://user@plumoki.example/api/plumoki/bgm", kNotAllowed},
                      UrlCase{"https://:secret@plumoki.example/api/plumoki/bgm", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki/bgm#", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki/bgm#top", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki/bgm?", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki/bgm?x=1", kNotAllowed},
                      UrlCase{"https://plumoki.example/API/plumoki/bgm", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki/BGM", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki/bgm/", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki/bgm%2F", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki/%62gm", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/plumoki/avatar-palettes/file?id=1", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/spy", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/spy?", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/spy?view=Overlay", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/spy?view=overlay&x=1", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/spy?view=overlay&view=overlay", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/spy?view=overlay+", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/spy?path=%2Foctopull%2Foverlay", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/octopull-relay?view=overlay", kNotAllowed},
                      UrlCase{"https://plumoki.example/api/octopull-relay?path=%2Foctopull%2Foverlay%2F",
                              kNotAllowed}));

// With a port in the origin the request must name that port; an address without one falls to the
// https default and is refused, as are another port and the release host.
TEST(RemoteUrlRuleOrigin, ATestOriginWithAPortNeedsThatPort) {
    const ServiceOrigin test_origin{"localhost", 47443};
    EXPECT_TRUE(validate_remote_url("https://localhost:47443/api/onair", test_origin).ok());
    // ASSERT stops before error() is read on a result that unexpectedly succeeded.
    Result<Url> default_port = validate_remote_url("https://localhost/api/onair", test_origin);
    ASSERT_FALSE(default_port.ok());
    EXPECT_EQ(default_port.error(), kNotAllowed);
    EXPECT_FALSE(validate_remote_url("https://localhost:47444/api/onair", test_origin).ok());
    EXPECT_FALSE(validate_remote_url("https://plumoki.example/api/onair", test_origin).ok());
}

TEST(RemoteUrlRuleOrigin, AnUnparsableOriginRefusesEverything) {
    const ServiceOrigin broken{};
    // Even the release address is refused with the allow-list text rather than the parse text,
    // since only the origin is unusable.
    EXPECT_EQ(validate_remote_url("https://plumoki.example/api/onair", broken).error(), kNotAllowed);
}

TEST(RemoteUrlMethod, TokenRule) {
    // Letters of either case, digits and the listed punctuation are token characters. Whitespace,
    // control characters, separators such as colon and brackets, non-ASCII bytes and the empty
    // string fail.
    for (const char* token : {"GET", "POST", "get", "PATCH", "X-CUSTOM!#$%&'*+.^_`|~1"}) {
        EXPECT_TRUE(is_method_token(token)) << token;
    }
    for (const char* text : {"", "G ET", "GET ", "GE\tT", "GET\r\n", "G:ET", "G(ET)", "\xea\xb0\x80"}) {
        EXPECT_FALSE(is_method_token(text)) << text;
    }
}

TEST(RemoteUrlMethod, OnlyTheListedMethodForEachPath) {
    struct Case {
        std::string url;
        std::string method;
        bool allowed;
    };
    // Methods are compared case-sensitively with the method listed for the path, so lowercase
    // forms and HEAD refuse. An unlisted path is refused whatever its method.
    const Case cases[] = {
        {"https://plumoki.example/api/plumoki/bgm", "GET", true},
        {"https://plumoki.example/api/plumoki/bgm", "get", false},
        {"https://plumoki.example/api/plumoki/bgm", "POST", false},
        {"https://plumoki.example/api/plumoki/bgm", "HEAD", false},
        {"https://plumoki.example/api/spy?view=overlay", "GET", true},
        {"https://plumoki.example/api/plumoki/messages", "POST", true},
        {"https://plumoki.example/api/plumoki/messages", "post", false},
        {"https://plumoki.example/api/plumoki/messages", "GET", false},
        {"https://plumoki.example/api/plumoki/community", "PUT", false},
        {"https://plumoki.example/api/plumoki/desktop-telemetry", "POST", true},
        {"https://plumoki.example/api/unknown", "GET", false},
    };
    for (const Case& c : cases) {
        Result<Url> url = validate_remote_url(c.url, kRelease);
        // Addresses the allow list refuses are parsed directly, so the method check still runs on
        // them; ASSERT stops the test if even parsing fails.
        std::optional<Url> parsed = url.ok() ? std::optional<Url>(*url) : parse_url(c.url);
        ASSERT_TRUE(parsed.has_value()) << c.url;
        EXPECT_EQ(valid_remote_method(*parsed, c.method), c.allowed) << c.method << " " << c.url;
    }
}

TEST(RemoteUrlAllowList, EveryListedPathWithItsMethodAndQuery) {
    struct Row {
        const char* path;
        const char* query;  // nullptr: none
        const char* method;
    };
    // One row per allow-list entry: its path, the single query it requires, and its method.
    const Row rows[] = {
        {"/api/spy", "view=overlay", "GET"},
        {"/api/game", "view=overlay", "GET"},
        {"/api/freeze", "view=overlay", "GET"},
        {"/api/tamborix", "view=overlay", "GET"},
        {"/api/fendrel", "view=overlay", "GET"},
        {"/api/octopull-relay", "path=%2Foctopull%2Foverlay", "GET"},
        {"/api/onair", nullptr, "GET"},
        {"/api/plumoki/bgm", nullptr, "GET"},
        {"/api/plumoki/dialogue", nullptr, "GET"},
        {"/api/plumoki/backgrounds", nullptr, "GET"},
        {"/api/plumoki/avatar-assets", nullptr, "GET"},
        {"/api/plumoki/avatar-palettes", nullptr, "GET"},
        {"/api/plumoki/avatar-age14-runtime", nullptr, "GET"},
        {"/api/plumoki/desktop-snapshot", nullptr, "GET"},
        {"/api/plumoki/desktop-alerts", nullptr, "GET"},
        {"/api/plumoki/desktop-release", nullptr, "GET"},
        {"/api/plumoki/messages", nullptr, "POST"},
        {"/api/plumoki/community", nullptr, "POST"},
        {"/api/plumoki/desktop-telemetry", nullptr, "POST"},
    };
    for (const Row& row : rows) {
        std::string url = std::string("https://plumoki.example") + row.path;
        if (row.query) url += std::string("?") + row.query;
        Result<Url> checked = validate_remote_url(url, kRelease);
        ASSERT_TRUE(checked.ok()) << url;
        EXPECT_TRUE(valid_remote_method(*checked, row.method)) << url;
        // The other of GET and POST must fail for every row, so no path answers both.
        EXPECT_FALSE(valid_remote_method(*checked, std::string(row.method) == "GET" ? "POST" : "GET")) << url;
        // The query rule is part of the entry: without it (or with one added) the path is refused.
        std::string other_query = row.query ? std::string("https://plumoki.example") + row.path : url + "?view=overlay";
        // A row with a query is retried without it, and a row without one is retried with
        // view=overlay added.
        EXPECT_FALSE(validate_remote_url(other_query, kRelease).ok()) << other_query;
    }
}

}  // namespace
}  // namespace plumoki
