// The diagnostics page: each row's text, the browsers' summary, and its repairs through
// the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "../../model/ModelFixture.h"
#include "app/views/diagnostics/DiagnosticsRows.h"
#include "app/views/diagnostics/DiagnosticsView.h"
#include "core/policy/TimeFormat.h"
#include "ui/CardAction.h"

namespace kestrova::app {
namespace {
namespace diagnosticsviewtest {

using Status = BrowserAccess::Status;
using Tone = DiagnosticsRows::Tone;
using Kind = DiagnosticsRows::ActionKind;

// Checks the diagnostics rows first as plain data, by passing hand-made readings and browser lists
// to the static row functions, then as a live widget over the fixture's model. The helper here
// names browsers b0, b1 and so on from the list's size before each push, so ids differ although
// every entry shares the name "B". The widget test is one long sequence: each step starts from the
// state the previous one left, so its steps can't be reordered freely.
std::vector<BrowserAccess> browsers(std::initializer_list<Status> statuses) {
    std::vector<BrowserAccess> list;
    for (Status status : statuses) {
        std::string id = "b";
        id += std::to_string(list.size());
        list.push_back({id, "B", status});
    }
    return list;
}

TEST(DiagnosticsRows, BrowsersReadableOnlyWhenConnectedOrNotRunning) {
    // The total counts every entry, so allowed, notRunning, allowed reads as 3 running. The
    // refused figure adds denied and notAsked together: denied, notAsked, denied gives 3 of 3.
    const struct {
        std::vector<BrowserAccess> list;
        std::string summary;
    } cases[] = {
        {{}, "None running"},
        {browsers({Status::allowed}), "1 running \u00B7 all readable"},
        {browsers({Status::allowed, Status::notRunning, Status::allowed}),
         "3 running \u00B7 all readable"},
        // An add-on that never connected reads nothing either.
        {browsers({Status::allowed, Status::notAsked, Status::allowed}), "1 of 3 refused"},
        {browsers({Status::denied, Status::allowed, Status::allowed}), "1 of 3 refused"},
        {browsers({Status::denied, Status::notAsked, Status::denied}), "3 of 3 refused"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiagnosticsRows::browserSummary(c.list), c.summary);
    }
}

TEST(DiagnosticsRows, RowsInOrderWithTheirTones) {
    const Calendar calendar("America/New_York", "en_US");
    const Date moment = *calendar.date({2026, 12, 14, 9, 30, 0, 0});
    // The first field has three states: nullopt reads "Off", false reads "No notification service
    // found" and true reads "Allowed". Collapsing it to a plain bool would lose the first of
    // these.
    DiagnosticsRows::Reading reading{std::nullopt, true, "Not installed", {}, std::nullopt};
    using Row = DiagnosticsRows::Row;
    EXPECT_EQ(DiagnosticsRows::rows(reading, calendar),
              (std::vector<Row>{{"Notifications", "Off", Tone::muted},
                                {"Shared store", "OK", Tone::muted},
                                {"Web filter", "Not installed", Tone::muted},
                                {"Browsers", "None running", Tone::muted},
                                {"Last enforcement", "Never", Tone::muted}}));
    reading = {false, false, "On", browsers({Status::allowed}), moment};
    const auto rows = DiagnosticsRows::rows(reading, calendar);
    EXPECT_EQ(rows[0].value, "No notification service found");
    EXPECT_EQ(rows[1], (Row{"Shared store", "Missing", Tone::ember}));
    // The expected text comes from the same formatter and calendar, so this pins which moment and
    // format the row uses, not the wording of the date.
    EXPECT_EQ(rows[4].value, TimeFormat::dateAndTime(moment, calendar));
    reading.notificationsGranted = true;
    EXPECT_EQ(DiagnosticsRows::rows(reading, calendar)[0].value, "Allowed");
}

TEST(DiagnosticsRows, TheNotificationCheckOnlyUntilNotificationsAreOn) {
    // Reduces the actions to their kinds, so the comparisons below cover presence and order but
    // not titles.
    const auto kinds = [](std::optional<bool> granted) {
        std::vector<Kind> found;
        for (const auto& action : DiagnosticsRows::actions(granted)) {
            found.push_back(action.kind);
        }
        return found;
    };
    const std::vector<Kind> all{Kind::checkNotifications, Kind::reapply, Kind::activityLog};
    EXPECT_EQ(kinds(std::nullopt), all);
    EXPECT_EQ(kinds(false), all);
    EXPECT_EQ(kinds(true), (std::vector<Kind>{Kind::reapply, Kind::activityLog}));
}

class DiagnosticsViewTest : public testing::ModelTest {};

TEST_F(DiagnosticsViewTest, ReadsTheServicesThroughTheModelAndRepairsThroughIt) {
    // The filter's failure is set before the view is built, so its first reading already finds it.
    // The row shows only "Failed", without the reason text.
    make(SharedState{});
    filterStatus = WebFilterStatus::failed("socket gone");
    int logs = 0;
    DiagnosticsView view(*model, {}, [&] { ++logs; });
    view.show();
    QApplication::processEvents();
    auto values = view.values();
    // Stops the test here on a wrong count, since the fixed indexes below would run past the end.
    ASSERT_EQ(values.size(), 5U);
    EXPECT_EQ(values[2], QStringLiteral("Failed"));
    EXPECT_EQ(values[4], QStringLiteral("Never"));
    ASSERT_NE(view.action(Kind::checkNotifications), nullptr);

    // No events are processed between the change and the read, so the row has to be current as
    // soon as the model's setter returns.
    model->setBrowserAccess(browsers({Status::allowed, Status::notAsked}));
    EXPECT_EQ(view.values()[3], QStringLiteral("1 of 2 refused"));

    // Drops whatever was recorded so far, so the comparison sees the click's own "manual" and
    // nothing else.
    enforcer.reasons.clear();
    QTest::mouseClick(view.action(Kind::reapply), Qt::LeftButton);
    EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"manual"});

    QTest::mouseClick(view.action(Kind::activityLog), Qt::LeftButton);
    EXPECT_EQ(logs, 1);

    // The authorization changes before the click, so the check has something new to find. settle()
    // comes before the row is read, and once access is granted the lookup for the button gives
    // null.
    notifications.setAuthorization(NotificationAuthorization::authorized);
    QTest::mouseClick(view.action(Kind::checkNotifications), Qt::LeftButton);
    settle();
    EXPECT_EQ(view.values()[0], QStringLiteral("Allowed"));
    EXPECT_EQ(view.action(Kind::checkNotifications), nullptr);
}

}  // namespace diagnosticsviewtest
}  // namespace
}  // namespace kestrova::app
