#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "url/form_urlencoded.hpp"
#include "url/service_origin.hpp"
#include "url/url.hpp"

namespace plumoki {
namespace {

struct ParseCase {
    std::string input;
    std::optional<std::string> serialized;  // nothing: the parser must refuse the text
};

class UrlParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UrlParserTest, ParsesLikeTheWhatwgRules) {
    const ParseCase& c = GetParam();
    std::optional<Url> url = parse_url(c.input);
    if (!c.serialized) {
        EXPECT_FALSE(url.has_value()) << "parsed as " << url->serialize();
        return;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->serialize(), *c.serialized);
}

INSTANTIATE_TEST_SUITE_P(
    Normalisation, UrlParserTest,
    ::testing::Values(ParseCase{"HTTPS://PLUMOKI.Example/api/plumoki/bgm", "https://plumoki.example/api/plumoki/bgm"},
                      ParseCase{"https://plumoki.example:443/x", "https://plumoki.example/x"},
                      ParseCase{"https://plumoki.example:0443/x", "https://plumoki.example/x"},
                      ParseCase{"http://plumoki.example:80", "http://plumoki.example/"},
                      ParseCase{"https://plumoki.example:80/", "https://plumoki.example:80/"},
                      ParseCase{"https://plumoki.example:/x", "https://plumoki.example/x"},
                      ParseCase{"  \x01https://plumoki.example/x \x1f", "https://plumoki.example/x"},
                      ParseCase{"ht\ttps://plu\nmoki.example/a\rpi", "https://plumoki.example/api"},
                      ParseCase{"https:\\\\plumoki.example\\api\\spy", "https://plumoki.example/api/spy"},
                      ParseCase{"https:plumoki.example/a", "https://plumoki.example/a"},
                      ParseCase{"https:////plumoki.example/a", "https://plumoki.example/a"},
                      ParseCase{"https://plumoki.example/a/./b/../c", "https://plumoki.example/a/c"},
                      ParseCase{"https://plumoki.example/a/%2e/b/%2E%2e/c/.%2E", "https://plumoki.example/a/"},
                      ParseCase{"https://plumoki.example/../../a", "https://plumoki.example/a"},
                      ParseCase{"https://plumoki.example/a/..", "https://plumoki.example/"},
                      ParseCase{"https://plumoki.example/a/.", "https://plumoki.example/a/"},
                      ParseCase{"https://plumoki.example/a/.x/../b", "https://plumoki.example/a/b"},
                      ParseCase{"https://plumoki.example/a/.;./../b", "https://plumoki.example/a/b"},
                      ParseCase{"https://plumoki.example/a/%2e%2f", "https://plumoki.example/a/%2e%2f"},
                      ParseCase{"https://plumoki.example/a b\"<>`{}^|?q 'x\"#f `<",
                                "https://plumoki.example/a%20b%22%3C%3E%60%7B%7D^|?q%20%27x%22#f%20%60%3C"},
                      ParseCase{"https://plumoki.example/\xed\x95\x9c?\xed\x95\x9c#\xed\x95\x9c",
                                "https://plumoki.example/%ED%95%9C?%ED%95%9C#%ED%95%9C"},
                      ParseCase{"https://plumoki.example/%zz%41", "https://plumoki.example/%zz%41"},
                      ParseCase{"https://plumoki.example?", "https://plumoki.example/?"},
                      ParseCase{"https://plumoki.example#", "https://plumoki.example/#"},
                      ParseCase{"https://u:p@plumoki.example/", "https://u:p@plumoki.example/"},
                      ParseCase{"https://:@plumoki.example/", "https://plumoki.example/"},
                      ParseCase{"https://a@b:c@d@plumoki.example/", "https://a%40b:c%40d@plumoki.example/"},
                      ParseCase{"https://u s;=[]|@plumoki.example/", "https://u%20s%3B%3D%5B%5D%7C@plumoki.example/"},
                      ParseCase{"https://plumoki%2Eexample/", "https://plumoki.example/"},
                      ParseCase{"https://plumoki.example./", "https://plumoki.example./"},
                      ParseCase{"mailto:someone@plumoki.example", "mailto:someone@plumoki.example"},
                      ParseCase{"web+x://h/a/../b", "web+x://h/b"}, ParseCase{"file:///C|/a/../..", "file:///C:/"},
                      ParseCase{"file:///a:b/../c", "file:///c"}, ParseCase{"file://localhost/a", "file:///a"}));

INSTANTIATE_TEST_SUITE_P(
    Hosts, UrlParserTest,
    ::testing::Values(
        ParseCase{"https://127.0.0.1/", "https://127.0.0.1/"}, ParseCase{"https://0x7f.1/", "https://127.0.0.1/"},
        ParseCase{"https://0177.0.0.01/", "https://127.0.0.1/"}, ParseCase{"https://2130706433/", "https://127.0.0.1/"},
        ParseCase{"https://127.0.0.1./", "https://127.0.0.1/"}, ParseCase{"https://0x/", "https://0.0.0.0/"},
        ParseCase{"https://256.0.0.1/", std::nullopt}, ParseCase{"https://1.2.3.4.5/", std::nullopt},
        ParseCase{"https://08/", std::nullopt}, ParseCase{"https://4294967296/", std::nullopt},
        ParseCase{"https://plumoki.1/", std::nullopt}, ParseCase{"https://1.plumoki/", "https://1.plumoki/"},
        ParseCase{"https://[0:0:0:0:0:0:0:1]/", "https://[::1]/"},
        ParseCase{"https://[1:0:0:2:0:0:0:3]/", "https://[1:0:0:2::3]/"},
        ParseCase{"https://[1:0::]/", "https://[1::]/"},
        ParseCase{"https://[::ffff:192.168.0.1]:8080/", "https://[::ffff:c0a8:1]:8080/"},
        ParseCase{"https://[::1:2:3:4:5:6:7:8]/", std::nullopt}, ParseCase{"https://[1::2::3]/", std::nullopt},
        ParseCase{"https://[::1.2.3]/", std::nullopt}, ParseCase{"https://[::01.2.3.4]/", std::nullopt},
        ParseCase{"https://[::1/", std::nullopt}, ParseCase{"https://a<b/", std::nullopt},
        ParseCase{"https://a%25b/", std::nullopt}, ParseCase{"https://a%00b/", std::nullopt},
        ParseCase{"https://a^b/", std::nullopt}, ParseCase{"foo://a^b/", std::nullopt},
        ParseCase{"foo://A%20B/", "foo://A%20B/"}, ParseCase{"foo://", "foo://"}));

INSTANTIATE_TEST_SUITE_P(Refusals, UrlParserTest,
                         ::testing::Values(ParseCase{"", std::nullopt}, ParseCase{"/api/plumoki/bgm", std::nullopt},
                                           ParseCase{"plumoki.example/api", std::nullopt},
                                           ParseCase{"1https://plumoki.example/", std::nullopt},
                                           ParseCase{"https://", std::nullopt},
                                           ParseCase{"https://:443/", std::nullopt},
                                           ParseCase{"https://user@/", std::nullopt},
                                           ParseCase{"https://plumoki.example:65536/", std::nullopt},
                                           ParseCase{"https://plumoki.example:99999999999999999999/", std::nullopt},
                                           ParseCase{"https://plumoki.example:4a/", std::nullopt},
                                           ParseCase{"https://plumoki.example:-1/", std::nullopt}));

// Domain to ASCII (UTS #46, non-transitional), each case as Node's URL answers it.
INSTANTIATE_TEST_SUITE_P(
    InternationalHosts, UrlParserTest,
    ::testing::Values(ParseCase{"https://pl\xc3\xbcmoki.example/", "https://xn--plmoki-4ya.example/"},
                      ParseCase{"https://plumoki.ex%C3%A4mple/", "https://plumoki.xn--exmple-cua/"},
                      ParseCase{"https://XN--PLMOKI-KVA.example/", "https://xn--plmoki-kva.example/"},
                      ParseCase{"https://fa\xc3\x9f.example/", "https://xn--fa-hia.example/"},  // not transitional
                      // Full-width letters and digits, a soft hyphen, a zero-width space, a BOM, long s.
                      ParseCase{"https://\xef\xbc\xb0\xef\xbc\xac\xef\xbc\xb5\xef\xbc\xad\xef\xbc\xaf\xef\xbc\xab"
                                "\xef\xbc\xa9.example/",
                                "https://plumoki.example/"},
                      ParseCase{"https://%EF%BD%99outube.com/", "https://youtube.com/"},
                      ParseCase{"https://plu\xc2\xadmoki.example/", "https://plumoki.example/"},
                      ParseCase{"https://plu\xe2\x80\x8bmoki.example/", "https://plumoki.example/"},
                      ParseCase{"https://b\xc3\xbc"
                                "cher\xef\xbb\xbf.example/",
                                "https://xn--bcher-kva.example/"},
                      ParseCase{"https://\xc5\xbfhop.example/", "https://shop.example/"},
                      // The wide full stops separate labels; mapped digits can make an IPv4 address.
                      ParseCase{"https://plumoki\xe3\x80\x82"
                                "example/",
                                "https://plumoki.example/"},
                      ParseCase{"https://xn--bcher-kva\xef\xbc\x8e"
                                "example/",
                                "https://xn--bcher-kva.example/"},
                      ParseCase{"https://\xef\xbc\x91\xef\xbc\x92\xef\xbc\x97.\xef\xbc\x90.\xef\xbc\x90.\xef\xbc\x91/",
                                "https://127.0.0.1/"},
                      // ASCII labels keep their hyphens anywhere beside a mapped label.
                      ParseCase{"https://-x.b\xc3\xbc"
                                "cher.example/",
                                "https://-x.xn--bcher-kva.example/"},
                      ParseCase{"https://%EF%BC%BF.example/", "https://_.example/"},
                      // Invalid punycode, a joiner out of context, nothing left, forbidden after mapping.
                      ParseCase{"https://xn--.example/", std::nullopt},
                      ParseCase{"https://xn--zz.example/", std::nullopt},
                      ParseCase{"https://xn--a.example/", std::nullopt},
                      ParseCase{"https://pl\xe2\x80\x8dmoki.example/", std::nullopt},
                      ParseCase{"https://\xc2\xad/", std::nullopt},
                      ParseCase{"https://a\xef\xbc\x85"
                                "b.example/",
                                std::nullopt},
                      ParseCase{"https://a\xe3\x80\x80"
                                "b.example/",
                                std::nullopt},
                      ParseCase{"https://\xe2\x92\x88.example/", std::nullopt},
                      ParseCase{"https://pl%FFmoki.example/", std::nullopt}));

TEST(UrlParserParts, SplitsIntoComponents) {
    std::optional<Url> url = parse_url("HTTPS://Me:Secret@Plumoki.Example:8443/a/b?x=1#top");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->username, "Me");
    EXPECT_EQ(url->password, "Secret");
    EXPECT_EQ(url->host_text(), "plumoki.example");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->pathname(), "/a/b");
    EXPECT_EQ(url->query, "x=1");
    EXPECT_EQ(url->fragment, "top");
}

TEST(UrlFormDecoding, DecodesPairsLikeAForm) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(url::parse_form_urlencoded("view=overlay&&"), (Pairs{{"view", "overlay"}}));
    EXPECT_EQ(url::parse_form_urlencoded("a+b=c%2Bd%2fe&x&=y"), (Pairs{{"a b", "c+d/e"}, {"x", ""}, {"", "y"}}));
    EXPECT_EQ(url::parse_form_urlencoded("a=b=c&%zz"), (Pairs{{"a", "b=c"}, {"%zz", ""}}));
    EXPECT_TRUE(url::parse_form_urlencoded("").empty());
}

TEST(UrlServiceOrigin, ReadsHostAndOptionalPort) {
    auto release = parse_service_origin("https://plumoki.example");
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->host, "plumoki.example");
    EXPECT_FALSE(release->port.has_value());

    auto test_build = parse_service_origin("https://LocalHost:47443");
    ASSERT_TRUE(test_build.has_value());
    EXPECT_EQ(test_build->host, "localhost");
    EXPECT_EQ(test_build->port, 47443);

    EXPECT_FALSE(parse_service_origin("http://plumoki.example").has_value());
    EXPECT_FALSE(parse_service_origin("https://plumoki.example/api").has_value());
    EXPECT_FALSE(parse_service_origin("not a url").has_value());
    EXPECT_FALSE(service_origin().host.empty()) << "the build's service origin must parse";
}

}  // namespace
}  // namespace plumoki
