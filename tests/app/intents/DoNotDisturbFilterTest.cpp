#include <gtest/gtest.h>

#include <algorithm>

#include "../model/ModelFixture.h"
#include "app/intents/DoNotDisturbFilter.h"
#include "core/intents/AnchorFocusFilter.h"
#include "core/link/AnchorCloud.h"
#include "core/link/DeviceLink.h"
#include "platform/memory/MemoryDoNotDisturb.h"

namespace kestrova::app::testing {
namespace {
namespace donotdisturbfiltertest {

using Refusal = Policy::DropRefusal;

// The filter over the model on memory backends; the Anchor holds one site.
class DoNotDisturbFilterTest : public ModelTest {
protected:
    void begin(bool dropsAnchor) {
        SharedState state;
        state.config.anchor.kinds = {TargetKind::host("video.example")};
        make(state);
        ASSERT_TRUE(AnchorFocusFilter::setDropsAnchor(defaults, dropsAnchor));
        clearLog();
        filter.reset();
        filter = std::make_unique<DoNotDisturbFilter>(DoNotDisturbFilterContext{
            doNotDisturb, defaults, notifications, [this] { return model->dropAnchor(); },
            [this](std::string_view line) { store.log(line); }, [this] { ++reloads; }});
    }
    // This computer on the link beside a phone that can release the Anchor.
    void linkPhone() {
        ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
        const LinkedDevice phone{"PHONE",     "phone",     AnchorRecord::Platform::phone,
                                 clock.now(), clock.now(), true};
        ASSERT_TRUE(AnchorCloud::write(*cloudDevice, "kestrova.device.PHONE", phone));
    }
    std::vector<std::string> filterLines() const {
        std::vector<std::string> found;
        for (const std::string& line : messages()) {
            if (line.starts_with("focus filter")) {
                found.push_back(line);
            }
        }
        return found;
    }
    void turn(std::vector<std::optional<bool>> readings) {
        for (const auto& reading : readings) {
            doNotDisturb.set(reading);
        }
    }

    MemoryDoNotDisturb doNotDisturb;
    std::unique_ptr<DoNotDisturbFilter> filter;
    int reloads = 0;
};

TEST_F(DoNotDisturbFilterTest, TurningOnDropsTheAnchor) {
    linkPhone();
    begin(true);
    turn({false, true});

    EXPECT_TRUE(stored().config.anchor.isAnchored);
    EXPECT_EQ(filterLines(), std::vector<std::string>{"focus filter dropped the anchor"});
    EXPECT_TRUE(notifications.delivered().empty());
    EXPECT_EQ(reloads, 1);
}

// With this computer enrolled but no phone that can release the Anchor.
TEST_F(DoNotDisturbFilterTest, ARefusalIsLoggedAndPostedAsAReply) {
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    begin(true);
    turn({false, true});

    const std::string message(Refusal(Refusal::noLinkedPhone).message());
    EXPECT_FALSE(stored().config.anchor.isAnchored);
    EXPECT_EQ(filterLines(), std::vector<std::string>{"focus filter refused: " + message});
    ASSERT_EQ(notifications.delivered().size(), 1U);
    const NotificationRequest posted = notifications.delivered().front();
    EXPECT_EQ(posted.identifier, "focus-refused");
    EXPECT_EQ(posted.title, "Anchor not dropped");
    EXPECT_EQ(posted.body, message);
    EXPECT_EQ(posted.categoryIdentifier, "");
    EXPECT_EQ(reloads, 1);
}

TEST_F(DoNotDisturbFilterTest, WithTheSettingOffNothingHappens) {
    linkPhone();
    begin(false);
    const auto before = defaults.data(SharedStore::stateKey);
    turn({false, true});

    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(notifications.delivered().empty());
    EXPECT_EQ(reloads, 0);
}

// Only a turn from off to on counts; every run here is refused, so each one posts.
TEST_F(DoNotDisturbFilterTest, OnlyATurnFromOffToOnActs) {
    const std::pair<std::vector<std::optional<bool>>, std::size_t> cases[] = {
        {{true}, 0},                       // already on when first read
        {{false, true, false}, 1},         // turning off changes nothing
        {{false, true, false, true}, 2},   // each turn on acts
        {{false, std::nullopt, true}, 0},  // unknown in between: not a turn
        {{false, true, true}, 1},          // the same reading again
    };
    for (const auto& [readings, runs] : cases) {
        doNotDisturb.set(std::nullopt);
        begin(true);
        const std::size_t before = notifications.delivered().size();
        turn(readings);
        EXPECT_EQ(notifications.delivered().size() - before, runs)
            << ::testing::PrintToString(readings);
    }
}

}  // namespace donotdisturbfiltertest
}  // namespace
}  // namespace kestrova::app::testing
