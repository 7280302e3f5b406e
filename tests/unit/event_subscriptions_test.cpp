// The native listener counts shell event subscriptions one by one, by the same cases the page's
// fake shell is tested with (tests/fixtures/event_subscriptions.json), and keeps windows apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "platform/event_subscriptions.hpp"
#include "support/file_text.hpp"

namespace plumoki {
namespace {

using json = nlohmann::json;

constexpr char kPage[] = "main";

json shared_cases() {
    auto text = testing::read_file_bytes(std::filesystem::path(PLUMOKI_FIXTURES_DIR) / "event_subscriptions.json");
    if (!text) return json::array();
    return json::parse(*text)["cases"];
}

TEST(EventSubscriptions, FollowTheSharedCases) {
    json cases = shared_cases();
    ASSERT_FALSE(cases.empty());
    for (const json& scenario : cases) {
        SCOPED_TRACE(scenario["name"].get<std::string>());
        EventSubscriptions subscriptions;
        struct Live {
            std::string event;
            EventSubscriptions::Id id;
        };
        std::map<std::string, Live> by_name;
        for (const json& step : scenario["steps"]) {
            SCOPED_TRACE(step.dump());
            if (step.contains("listen")) {
                std::string event = step["event"];
                by_name[step["listen"]] = {event, subscriptions.add(kPage, event)};
            } else if (step.contains("stop")) {
                const Live& live = by_name.at(step["stop"]);
                subscriptions.remove(kPage, live.event, live.id);
            } else {
                // The shell only decides whether the page hears the event at all; the page hands
                // it to each live subscription.
                std::size_t heard = step["heard"].size();
                EXPECT_EQ(subscriptions.listens(kPage, step["emit"]), heard > 0);
                EXPECT_EQ(subscriptions.count(kPage, step["emit"]), heard);
            }
        }
    }
}

TEST(EventSubscriptions, AWindowEndsOnlyItsOwnSubscriptions) {
    EventSubscriptions subscriptions;
    auto main_id = subscriptions.add("main", "tick");
    auto note_id = subscriptions.add("sticky-a", "tick");
    EXPECT_NE(main_id, note_id);

    EXPECT_FALSE(subscriptions.remove("sticky-a", "tick", main_id));  // another window's id
    EXPECT_FALSE(subscriptions.remove("main", "other", main_id));     // another event
    EXPECT_FALSE(subscriptions.remove("main", "tick", 999));          // no such id
    EXPECT_TRUE(subscriptions.listens("main", "tick"));

    EXPECT_TRUE(subscriptions.remove("main", "tick", main_id));
    EXPECT_FALSE(subscriptions.remove("main", "tick", main_id));
    EXPECT_FALSE(subscriptions.listens("main", "tick"));
    EXPECT_TRUE(subscriptions.listens("sticky-a", "tick"));
}

TEST(EventSubscriptions, AReplacedPageStartsDeafAndOldIdsStayEnded) {
    EventSubscriptions subscriptions;
    auto old_id = subscriptions.add("main", "tick");
    subscriptions.add("sticky-a", "tick");
    subscriptions.forget("main");
    EXPECT_FALSE(subscriptions.listens("main", "tick"));
    EXPECT_TRUE(subscriptions.listens("sticky-a", "tick"));

    // The new page subscribes; a late stop from the old page does not touch it.
    auto new_id = subscriptions.add("main", "tick");
    EXPECT_NE(new_id, old_id);
    EXPECT_FALSE(subscriptions.remove("main", "tick", old_id));
    EXPECT_TRUE(subscriptions.listens("main", "tick"));
}

}  // namespace
}  // namespace plumoki
