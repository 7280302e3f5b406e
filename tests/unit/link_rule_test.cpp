#include <gtest/gtest.h>

#include <string>

#include "commands/link_rule.hpp"

namespace plumoki {
namespace {

// Error text the cases expect for input that does not parse as a link, such as a bare host without
// a scheme, an empty authority or an empty string.
constexpr char kBadLink[] = "열 주소가 올바르지 않아요.";
// Error text for a link that parses but whose scheme or host falls outside the rule.
constexpr char kUnsafe[] = "안전하지 않은 링크는 열 수 없어요.";

struct LinkCase {
    std::string url;
    std::string expected;  // the serialisation handed on, or the error text
};

class LinkRuleTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkRuleTest, HttpsOnTheFiveHostsOnly) {
    const LinkCase& c = GetParam();
    Result<Url> result = validate_link_url(c.url, ServiceOrigin{"plumoki.example", std::nullopt});
    // Both outcomes are folded into one string, so a wrongly accepted link prints its
    // serialisation in the failure message; the URL is streamed so the failing case is named.
    EXPECT_EQ(result.ok() ? result->serialize() : result.error(), c.expected) << c.url;
}

// Hosts are matched exactly after lowercasing. A port or userinfo on an allowed host is kept as
// given. Other subdomains, a trailing dot, a host that merely contains an allowed name, and an
// allowed name put in the userinfo or path are refused. Escaped international spellings are
// expected to be mapped to ASCII before the check: one that maps onto an allowed host passes, a
// look-alike is refused, and an xn-- label that cannot be decoded is a parse error.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinkRuleTest,
    ::testing::Values(
        LinkCase{"https://plumoki.example/notice/1", "https://plumoki.example/notice/1"},
        LinkCase{"https://WWW.Plumoki.Example/a?b#c", "https://www.plumoki.example/a?b#c"},
        LinkCase{"https://youtube.com/watch?v=abc", "https://youtube.com/watch?v=abc"},
        LinkCase{"https://www.youtube.com/@kello/live", "https://www.youtube.com/@kello/live"},
        LinkCase{"https://youtu.be/abc?t=10&si=x", "https://youtu.be/abc?t=10&si=x"},
        LinkCase{"https://plumoki.example:8443/x", "https://plumoki.example:8443/x"},
        LinkCase{"https://user:pw@youtu.be/x", "https://user:pw@youtu.be/x"},
        LinkCase{"http://plumoki.example/notice/1", kUnsafe}, LinkCase{"http://youtu.be/abc", kUnsafe},
        LinkCase{"wss://youtube.com/", kUnsafe}, LinkCase{"javascript:alert(1)", kUnsafe},
        LinkCase{"https://shop.plumoki.example/", kUnsafe}, LinkCase{"https://m.youtube.com/watch?v=abc", kUnsafe},
        LinkCase{"https://youtube.com.evil.example/", kUnsafe}, LinkCase{"https://evil.example/@youtube.com", kUnsafe},
        LinkCase{"https://youtube.com@evil.example/", kUnsafe}, LinkCase{"https://plumoki.example./", kUnsafe},
        LinkCase{"https://www.\xef\xbd\x99\xef\xbd\x8f\xef\xbd\x95\xef\xbd\x94\xef\xbd\x95\xef\xbd\x82"
                 "\xef\xbd\x85.com/",
                 "https://www.youtube.com/"},
        LinkCase{"https://you\xe2\x80\x8btu.be/x", "https://youtu.be/x"},
        LinkCase{"https://y\xce\xbfutube.com/", kUnsafe},  // Greek omicron
        LinkCase{"https://xn--yutube-wqf.com/", kUnsafe}, LinkCase{"https://xn--zz.youtube.com/", kBadLink},
        LinkCase{"plumoki.example/notice", kBadLink}, LinkCase{"https://", kBadLink}, LinkCase{"", kBadLink}));

TEST(LinkRuleOrigin, FollowsTheConfiguredServiceHost) {
    const ServiceOrigin test_origin{"localhost", 47443};
    EXPECT_TRUE(validate_link_url("https://localhost:47443/plumoki", test_origin).ok());
    EXPECT_TRUE(validate_link_url("https://www.localhost/", test_origin).ok());
    EXPECT_EQ(validate_link_url("https://plumoki.example/", test_origin).error(), kUnsafe);
    EXPECT_TRUE(validate_link_url("https://youtu.be/x", ServiceOrigin{}).ok());
    EXPECT_EQ(validate_link_url("https://www./", ServiceOrigin{}).error(), kUnsafe);
}

}  // namespace
}  // namespace plumoki
