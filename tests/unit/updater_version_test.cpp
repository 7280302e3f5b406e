// Which offered versions count as newer than the running one.
#include <gtest/gtest.h>

#include "util/semantic_version.hpp"

namespace plumoki {
namespace {

TEST(UpdaterVersionOrder, OnlyAHigherPrecedenceCounts) {
    struct Case {
        const char* offered;
        const char* running;
        bool newer;
    };
    const Case cases[] = {
        {"0.7.32", "0.7.31", true},
        {"0.8.0", "0.7.31", true},
        {"1.0.0", "0.7.31", true},
        {"0.7.31", "0.7.31", false},
        {"0.7.30", "0.7.31", false},
        {"0.6.99", "0.7.31", false},
        // Numbers, not texts: 10 is above 9.
        {"0.7.100", "0.7.31", true},
        {"0.10.0", "0.9.0", true},
        {"10.0.0", "9.99.99", true},
        // A pre-release comes before its release.
        {"0.7.32-beta.1", "0.7.31", true},
        {"0.7.31-rc.1", "0.7.31", false},
        {"0.7.31", "0.7.31-rc.1", true},
        {"1.0.0-alpha.1", "1.0.0-alpha", true},
        {"1.0.0-alpha.beta", "1.0.0-alpha.1", true},
        {"1.0.0-beta.11", "1.0.0-beta.2", true},
        {"1.0.0-rc.1", "1.0.0-beta.11", true},
        {"1.0.0-alpha", "1.0.0-alpha.1", false},
        // Build metadata does not change precedence.
        {"0.7.31+build.7", "0.7.31", false},
        {"0.7.32+build.1", "0.7.31", true},
        // What does not parse is never newer.
        {"0.7", "0.7.31", false},
        {"v0.7.32", "0.7.31", false},
        {"0.7.032", "0.7.31", false},
        {"0.7.32-", "0.7.31", false},
        {"0.7.32 ", "0.7.31", false},
        {"", "0.7.31", false},
        {"99999999999999999999.0.0", "0.7.31", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_newer_version(c.offered, c.running), c.newer) << c.offered << " vs " << c.running;
    }
}

TEST(UpdaterVersionOrder, EqualPrecedenceIsSymmetric) {
    SemanticVersion a, b;
    ASSERT_TRUE(parse_semantic_version("1.2.3-rc.1+one", a));
    ASSERT_TRUE(parse_semantic_version("1.2.3-rc.1+two", b));
    EXPECT_EQ(compare_semantic_versions(a, b), 0);
    ASSERT_TRUE(parse_semantic_version("1.2.3-rc.2", b));
    EXPECT_LT(compare_semantic_versions(a, b), 0);
    EXPECT_GT(compare_semantic_versions(b, a), 0);
}

}  // namespace
}  // namespace plumoki
