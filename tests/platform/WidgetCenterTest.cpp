/*
 * Checks how a request to reload timelines reaches the widget. In the store-backed centre the
 * request raises a count in a shared SQLite file; the widget's centre is woken through a
 * descriptor and takeReload() then tells whether the count has moved. The in-memory centre keeps
 * the same contract in one object.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include "TestSupport.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/linux/StoreWidgetCenter.h"
#include "platform/memory/MemoryWidgetCenter.h"

namespace kestrova {
namespace {
namespace widgetcentertest {

// poll gives 0 on a timeout and -1 on an error, so both come back as false. A wait of 0 only
// looks.
bool readable(int descriptor, int milliseconds) {
    pollfd watched{descriptor, POLLIN, 0};
    return ::poll(&watched, 1, milliseconds) == 1;
}

// The application and the widget each with a connection of their own to one file.
class StoreWidgetCenterTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // stores open their file, and outlive them.
    test::TemporaryFolder folder_;
    std::filesystem::path file_ = folder_.path() / "group.sqlite";
    SqliteDefaultsStore appStore_{file_};
    SqliteDefaultsStore widgetStore_{file_};
    StoreWidgetCenter app_{appStore_};
    StoreWidgetCenter widget_{widgetStore_, file_};
};

TEST_F(StoreWidgetCenterTest, RequestWakesTheWidgetOnce) {
    ASSERT_GE(widget_.reloadDescriptor(), 0);
    EXPECT_EQ(app_.reloadDescriptor(), -1);
    EXPECT_FALSE(widget_.takeReload());

    app_.reloadAllTimelines();
    ASSERT_TRUE(readable(widget_.reloadDescriptor(), 2000));
    EXPECT_TRUE(widget_.takeReload());
    // Taking the reload has also emptied the descriptor, otherwise an event loop would keep
    // waking.
    EXPECT_FALSE(readable(widget_.reloadDescriptor(), 0));
    EXPECT_FALSE(widget_.takeReload());
}

TEST_F(StoreWidgetCenterTest, OtherWritesWakeButAreNoRequest) {
    ASSERT_TRUE(appStore_.set("kestrova.log.v1", std::vector<std::string>{"a line"}));
    ASSERT_TRUE(readable(widget_.reloadDescriptor(), 2000));
    // The descriptor reports that the file changed, so only the count can tell a request from a
    // log line.
    EXPECT_FALSE(widget_.takeReload());
}

TEST_F(StoreWidgetCenterTest, RequestsBeforeTheWidgetLookedAreOneReload) {
    app_.reloadAllTimelines();
    app_.reloadAllTimelines();
    ASSERT_TRUE(readable(widget_.reloadDescriptor(), 2000));
    EXPECT_TRUE(widget_.takeReload());
    EXPECT_FALSE(widget_.takeReload());
    // Both requests are counted, 0 to 2, yet the widget saw one step from its last count and
    // reloaded once.
    EXPECT_EQ(appStore_.integer(StoreWidgetCenter::reloadsKey), 2);
}

TEST_F(StoreWidgetCenterTest, RequestsMadeBeforeTheWidgetStartedAreNotReplayed) {
    app_.reloadAllTimelines();
    // A new centre takes the count it finds, here 1, as already seen.
    StoreWidgetCenter late(widgetStore_, file_);
    EXPECT_FALSE(late.takeReload());
}

TEST(StoreWidgetCenter, UnusableCountIsStartedAgain) {
    test::TemporaryFolder folder;
    SqliteDefaultsStore store(folder.path() / "group.sqlite");
    // Text under the count's key reads as no count, so the next request writes 1.
    ASSERT_TRUE(store.set(StoreWidgetCenter::reloadsKey, std::string("not a count")));
    StoreWidgetCenter center(store);
    center.reloadAllTimelines();
    EXPECT_EQ(store.integer(StoreWidgetCenter::reloadsKey), 1);
}

TEST(MemoryWidgetCenter, CountsRequestsAndWakesTheWidget) {
    MemoryWidgetCenter center;
    EXPECT_FALSE(center.takeReload());
    center.reloadAllTimelines();
    center.reloadAllTimelines();
    EXPECT_EQ(center.reloads(), 2);
    ASSERT_TRUE(readable(center.reloadDescriptor(), 0));
    EXPECT_TRUE(center.takeReload());
    EXPECT_FALSE(readable(center.reloadDescriptor(), 0));
    EXPECT_FALSE(center.takeReload());
}

}  // namespace widgetcentertest
}  // namespace
}  // namespace kestrova
