// The pending changes sheet: its cards, time lines and banners from the state and the
// trusted now, and cancelling through the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "../../model/ModelFixture.h"
#include "app/views/pending/PendingCard.h"
#include "app/views/pending/PendingRows.h"
#include "app/views/pending/PendingSheet.h"
#include "core/policy/TimeFormat.h"
#include "ui/ClockBanner.h"
#include "ui/GhostButton.h"

namespace kestrova::app {
namespace {
namespace pendingsheettest {

using testing::app;
using testing::rule;
using testing::uuid;

// Checks the pending-change cards, time lines and banners as plain results of a state, a calendar
// and clock readings, then checks the widgets that show them. The helpers build queued changes at
// fixed local times, so order and wording can be worked out by hand. The first three tests call
// PendingRows directly. The last two hand a state to make() first, because the sheet is built on
// the model, and then read the cards after a click or a tick.
class PendingSheetTest : public testing::ModelTest {
protected:
    PendingChange change(int n, PendingKind kind, Date effectiveAt) const {
        return {uuid(100 + n), std::move(kind), local(12, 14, 9, 0), effectiveAt};
    }
    // Changes 2 and 3 share one effective moment on purpose: the tie shows whether sorting keeps
    // the stored order. Target 2 has no rule, and change 3 removes it.
    SharedState sample() const {
        SharedState state;
        state.config.targets = {app(1, rule(60)), app(2)};
        state.pending = {
            change(1, PendingKind::setRule(uuid(1), rule(120)), local(12, 14, 18, 0)),
            change(2, PendingKind::setDelay(12), local(12, 15, 9, 0)),
            change(3, PendingKind::removeTarget(uuid(2)), local(12, 15, 9, 0)),
        };
        return state;
    }
};

TEST_F(PendingSheetTest, CardsPerKindSoonestFirstAndAGoneTargetSaysSomethingRemoved) {
    SharedState state = sample();
    // No target has uuid(9), so the title cannot come from the config. Stored fourth but due at
    // 12:00, this change has to move ahead of change 1 at 18:00.
    state.pending.push_back(
        change(4, PendingKind::setRule(uuid(9), rule(300)), local(12, 14, 12, 0)));
    state.pending.push_back(
        change(5, PendingKind::setAnchorSchedules({}), local(12, 16, 8, 0)));
    // Stored last and due first, at 11:00, again for a target the config lacks.
    state.pending.push_back(
        change(6, PendingKind::setUtility(uuid(8), Utility::essential), local(12, 14, 11, 0)));

    const auto cards = PendingRows::cards(state, calendar);

    struct Expected {
        Uuid id;
        std::string title;
        std::optional<TargetKind> tile;
    };
    // By effective time: 11:00, 12:00 and 18:00 on the 14th, 9:00 twice on the 15th, then 8:00 on
    // the 16th. Changes without a target, or whose target is gone, have no tile.
    const std::vector<Expected> expected = {
        {uuid(106), "Something removed", std::nullopt},
        {uuid(104), "Something removed", std::nullopt},
        {uuid(101), "App 1", TargetKind::macApp("app1")},
        // Equal moments keep their stored order.
        {uuid(102), "Loosening delay", std::nullopt},
        {uuid(103), "App 2", TargetKind::macApp("app2")},
        {uuid(105), "Anchor schedule", std::nullopt},
    };
    ASSERT_EQ(cards.size(), expected.size());
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i].id, expected[i].id);
        EXPECT_EQ(cards[i].title, expected[i].title);
        EXPECT_EQ(cards[i].tile, expected[i].tile);
    }
    // Sorting put change 1, stored at index 0, third. Its delta must equal what PendingText gives
    // for the same change.
    EXPECT_EQ(cards[2].delta, PendingText::delta(state.pending[0], state.config, calendar));
    EXPECT_EQ(cards[4].delta.becomes, "Not managed by Kestrova");
}

TEST_F(PendingSheetTest, TimeLineCountsFromTheTrustedNowAndSaysDueNowOncePassed) {
    const Date at = local(12, 15, 10, 0);
    const std::string head = "Takes effect " + TimeFormat::dateAndTime(at, calendar) + " \u00B7 ";
    const struct {
        double before;
        std::string tail;
    } cases[] = {
        {26 * hour + 60, "1 day, 2 hr from now"},
        {2 * 86400, "2 days from now"},
        {2 * hour + 5 * 60 + 30, "2 hr, 5 min from now"},
        {3 * hour, "3 hr from now"},
        {4 * 60 + 30, "4 min, 30 sec from now"},
        {12, "12 sec from now"},
        {0, "due now"},
        {-120, "due now"},
    };
    // The now passed in lies c.before seconds ahead of the moment. At most two units are shown and
    // the rest is dropped: 2 hr 5 min 30 sec reads "2 hr, 5 min". Zero and negative distances both
    // read "due now".
    for (const auto& c : cases) {
        EXPECT_EQ(PendingRows::timeLine(at, at.adding(-c.before), calendar), head + c.tail)
            << c.before;
    }
}

TEST_F(PendingSheetTest, BannersForAMovedWallClockAndAHeldZoneDriftFirst) {
    const SharedState stamped = store.save(SharedState{});
    const double uptime = clock.uptime();
    const Date wall = clock.now();

    // The uptime stays the same in these calls, so the whole wall clock move counts as drift. Nine
    // minutes is tolerated and eleven is reported, as 660 seconds.
    EXPECT_TRUE(PendingRows::banners(stamped, wall.adding(9 * 60), uptime, zone).empty());
    const auto ahead = PendingRows::banners(stamped, wall.adding(11 * 60), uptime, zone);
    ASSERT_EQ(ahead.size(), 1U);
    EXPECT_EQ(ahead[0], ClockBannerText::Reason(ClockBannerText::Drift{11 * 60}));

    const auto both = PendingRows::banners(stamped, wall.adding(11 * 60), uptime, "Europe/Paris");
    ASSERT_EQ(both.size(), 2U);
    EXPECT_TRUE(std::holds_alternative<ClockBannerText::Drift>(both[0]));
    const auto* held = std::get_if<ClockBannerText::Zone>(&both[1]);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->from, zone);
}

TEST_F(PendingSheetTest, CancelRemovesThatCardThroughOneModelCall) {
    make(sample());
    PendingSheet sheet(*model);
    ASSERT_EQ(sheet.cards().size(), 3U);
    EXPECT_TRUE(sheet.emptyState()->isHidden());
    // Index 1 is change 2: it ties with change 3 at 9:00 on the 15th and was stored before it.
    PendingCard* delay = sheet.cards()[1];
    ASSERT_EQ(delay->card().id, uuid(102));
    EXPECT_TRUE(delay->showsClock());
    // Emptied so that the checks below see what the click caused and nothing from the set-up.
    clearLog();
    enforcer.reasons.clear();

    QTest::mouseClick(delay->cancelButton(), Qt::LeftButton);
    QApplication::processEvents();

    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"cancel pending"});
    EXPECT_EQ(messages().front(), "cancelled pending change " + uuid(102).text());
    ASSERT_EQ(stored().pending.size(), 2U);
    ASSERT_EQ(sheet.cards().size(), 2U);
    EXPECT_EQ(sheet.cards()[0]->card().id, uuid(101));
    EXPECT_EQ(sheet.cards()[1]->card().id, uuid(103));

    // The list shrinks after a cancel, so the first card is fetched afresh in both rounds.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(sheet.cards()[0]->cancelButton(), Qt::LeftButton);
        QApplication::processEvents();
    }
    EXPECT_TRUE(sheet.cards().empty());
    EXPECT_FALSE(sheet.emptyState()->isHidden());
}

TEST_F(PendingSheetTest, TimeLinesFollowTheTrustedNowOnEachTickNotTheWallClock) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    // Due at 11:00, which makes the trusted now 10:00 when the label reads one hour.
    state.pending = {change(1, PendingKind::setRule(uuid(1), rule(120)), local(12, 14, 11, 0))};
    make(state);
    model->tick();
    PendingSheet sheet(*model);
    QLabel* time = sheet.cards()[0]->timeLabel();
    EXPECT_TRUE(time->text().endsWith(QStringLiteral("1 hr from now"))) << time->text().toStdString();

    // The wall clock moved two hours ahead while only 30 minutes passed.
    clock.setNow(clock.now().adding(2 * hour));
    // The trusted now follows uptime to 10:30, leaving 30 minutes. Going by the wall clock at
    // 12:00 would already read "due now".
    clock.setUptime(clock.uptime() + 30 * 60);
    model->tick();
    EXPECT_TRUE(time->text().endsWith(QStringLiteral("30 min from now")))
        << time->text().toStdString();

    // Another hour brings the trusted now to 11:30, past the 11:00 moment.
    clock.advance(hour);
    model->tick();
    EXPECT_TRUE(time->text().endsWith(QStringLiteral(" \u00B7 due now"))) << time->text().toStdString();
    // Due but not landed: still listed, and the card is the same widget.
    EXPECT_EQ(sheet.cards().size(), 1U);
    EXPECT_EQ(sheet.cards()[0]->timeLabel(), time);
    // The wall clock still leads the trusted now by 90 minutes, so the drift banner stays up.
    EXPECT_EQ(sheet.shownBanners().size(), 1U);
}

}  // namespace pendingsheettest
}  // namespace
}  // namespace kestrova::app
