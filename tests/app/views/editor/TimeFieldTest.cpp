// The time field under the offscreen platform: typing, arrows, the locale's clock,
// midnight, and a day on which the clock changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "EditorFixture.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/sheetkit/TimeField.h"
#include "app/views/editor/WindowRow.h"
#include "app/views/editor/WindowsCard.h"
#include "ui/ProminentButton.h"

namespace kestrova::app {
namespace {
namespace timefieldtest {

// The locales are passed in explicitly, so these cases do not depend on the machine's own
// settings: one shows a 12-hour clock with AM and PM, the other a 24-hour clock with two-digit
// hours. The case tables below hold references to them, so they must outlive every table.
const QLocale us(QStringLiteral("en_US"));
const QLocale german(QStringLiteral("de_DE"));

// A field on screen with focus, recording what it hands on.
struct Field {
    // The recorder is installed after construction and before the field is shown and focused, so a
    // report caused by showing or focusing would land in changes. It captures this, so a Field has
    // to stay where it was built. Activating the window lets the key presses of the tests reach a
    // focused field.
    Field(std::int64_t minute, bool allowsMidnight, const QLocale& locale)
        : field(minute, allowsMidnight, locale) {
        field.setOnChange([this](std::int64_t m) { changes.push_back(m); });
        field.show();
        field.activateWindow();
        field.setFocus();
        QApplication::processEvents();
    }
    // Reads the inner line edit, that is, the characters on screen and not the stored minute.
    QString text() const { return field.findChild<QLineEdit*>()->text(); }
    // Making the section current sends the keys to it, and selecting it makes the first typed
    // character replace what is shown instead of adding to it.
    void select(QDateTimeEdit::Section section) {
        field.setCurrentSection(section);
        field.setSelectedSection(section);
    }

    TimeField field;
    std::vector<std::int64_t> changes;
};

TEST(TimeFieldTest, ShowsTheLocalesClock) {
    struct Case {
        const char* name;
        const QLocale& locale;
        std::int64_t minute;
        bool allowsMidnight;
        QString shown;
    };
    // Minutes 0 and 1440 read the same on the clock, 12:00 AM, so the text cannot tell them apart.
    // That is why minute() is checked beside it: an end of 1440 must not come back as 0.
    const std::vector<Case> cases = {
        {"12-hour morning", us, 540, false, QStringLiteral("9:00 AM")},
        {"12-hour evening", us, 1290, false, QStringLiteral("9:30 PM")},
        {"12-hour start of day", us, 0, false, QStringLiteral("12:00 AM")},
        {"12-hour end of day", us, 1440, true, QStringLiteral("12:00 AM")},
        {"24-hour morning", german, 540, false, QStringLiteral("09:00")},
        {"24-hour evening", german, 1290, false, QStringLiteral("21:30")},
        {"24-hour end of day", german, 1440, true, QStringLiteral("00:00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(c.minute, c.allowsMidnight, c.locale);
        // Locales may put a narrow space before AM and PM.
        EXPECT_EQ(f.text().replace(QChar(0x202F), QLatin1Char(' ')), c.shown);
        EXPECT_EQ(f.field.minute(), c.minute);
        // Showing a value is not an edit, so nothing may be handed to the host.
        EXPECT_TRUE(f.changes.empty());
    }
}

TEST(TimeFieldTest, TypingSetsHourAndMinute) {
    struct Case {
        const char* name;
        const QLocale& locale;
        bool allowsMidnight;
        const char* typed;
        std::int64_t stored;
    };
    // Two digits complete the hour and typing goes on in the minute, so "1730" becomes 17 times 60
    // plus 30, or 1050. On the 12-hour clock the letter picks the half of the day: "0645p" is
    // 18:45, or 1125. Midnight is stored as 0 for a start and as 1440 where allowsMidnight is set.
    const std::vector<Case> cases = {
        {"24-hour afternoon", german, false, "1730", 1050},
        {"24-hour midnight as a start", german, false, "0000", 0},
        {"24-hour midnight as an end", german, true, "0000", 1440},
        {"12-hour evening", us, false, "0645p", 1125},
        {"12-hour typed out", us, false, "6:45 pm", 1125},
        {"12-hour morning", us, true, "1115a", 675},
        {"12-hour midnight as an end", us, true, "1200a", 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(540, c.allowsMidnight, c.locale);
        f.select(QDateTimeEdit::HourSection);
        QTest::keyClicks(&f.field, c.typed);
        ASSERT_FALSE(f.changes.empty());
        // Typing may report values on the way to the final one, so just the last report is
        // compared, along with the field's own minute.
        EXPECT_EQ(f.changes.back(), c.stored);
        EXPECT_EQ(f.field.minute(), c.stored);
    }
}

// What typing at the edges of the clock shows and stores, the field left (focus out) or
// not: the edit refuses a digit that would make no hour or minute and goes on with the
// next, a half-typed hour or minute is read as it stands, and hour 24 is midnight.
TEST(TimeFieldTest, TypingAtTheEdgesShowsWhatItStores) {
    struct Case {
        const char* name;
        const QLocale& locale;
        bool allowsMidnight;
        const char* typed;
        bool left;
        QString shown;
        std::int64_t stored;
    };
    // For "0960" the hour takes 09, the 6 becomes minute 6 and the 0 is refused, since 60 is no
    // minute; the result is 9 times 60 plus 6, or 546. For "99" the first 9 can only be hour 9, so
    // the second starts the minute: 9:09, or 549. "173" leaves the minute at 3, giving 17:03, or
    // 1023.
    const std::vector<Case> cases = {
        {"the last minute of the day", german, true, "2359", false, QStringLiteral("23:59"), 1439},
        {"minute 59", german, false, "0959", false, QStringLiteral("09:59"), 599},
        {"minute 60 refuses its 0", german, false, "0960", false, QStringLiteral("09:06"), 546},
        {"24:00 as an end", german, true, "2400", false, QStringLiteral("00:00"), 1440},
        {"24:00 as a start", german, false, "2400", false, QStringLiteral("00:00"), 0},
        {"24 alone, left", german, true, "24", true, QStringLiteral("00:00"), 1440},
        {"hour 25 keeps its 2, left", german, false, "25", true, QStringLiteral("02:00"), 120},
        {"hour 9 takes no second digit", german, false, "99", false, QStringLiteral("09:09"), 549},
        {"a half-typed hour, left", german, false, "2", true, QStringLiteral("02:00"), 120},
        {"a half-typed minute, left", german, false, "173", true, QStringLiteral("17:03"), 1023},
        {"12-hour last minute", us, true, "1159p", false, QStringLiteral("11:59 PM"), 1439},
        {"12-hour hour 13 keeps its 1, left", us, false, "13", true, QStringLiteral("1:00 AM"), 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(540, c.allowsMidnight, c.locale);
        f.select(QDateTimeEdit::HourSection);
        QTest::keyClicks(&f.field, c.typed);
        // Leaving the field ends the typing, so a half-typed section has to settle into a full
        // reading. Cases without this step must already be right while the field has focus.
        if (c.left) {
            f.field.clearFocus();
            QApplication::processEvents();
        }
        EXPECT_EQ(f.text().replace(QChar(0x202F), QLatin1Char(' ')), c.shown);
        EXPECT_EQ(f.field.minute(), c.stored);
        ASSERT_FALSE(f.changes.empty());
        // Text, stored minute and last report must agree; otherwise the host would save a time
        // other than the one on screen.
        EXPECT_EQ(f.changes.back(), c.stored);
    }
}

// Where the hour shows without a leading zero, a shown hour 2 that the typing replaces is
// no half-typed 24: a 4 typed over it is four o'clock.
TEST(TimeFieldTest, AFourTypedOverAShownHourTwoIsFourOClock) {
    const QLocale spanish(QStringLiteral("es_ES"));
    // The case needs an hour without a leading zero. If the locale's format had one, the shown
    // hour would be 02 and the test would no longer cover what it is for.
    ASSERT_TRUE(TimeField::formatFor(spanish).startsWith(QStringLiteral("H:")));
    // 150 is 2:30, so the hour on screen is a single 2, selected and about to be replaced. The 4
    // must give 4:30, which is 270, and must not join the old 2 to make 24, which would read as
    // midnight.
    Field f(150, false, spanish);
    f.select(QDateTimeEdit::HourSection);
    QTest::keyClicks(&f.field, "4");
    EXPECT_EQ(f.text(), QStringLiteral("4:30"));
    EXPECT_EQ(f.field.minute(), 270);
}

TEST(TimeFieldTest, ArrowsStepTheSectionAndWrapRoundTheDay) {
    struct Case {
        const char* name;
        const QLocale& locale;
        std::int64_t minute;
        bool allowsMidnight;
        QDateTimeEdit::Section section;
        Qt::Key key;
        std::int64_t stored;
    };
    // A step changes its own section and carries nothing over: minute down from 9:00 gives 9:59,
    // or 599, and the hour stays. Hour up from 23:00 wraps to 0:00, stored as 1440 for an end and
    // 0 for a start. Switching AM to PM adds twelve hours, so 540 becomes 540 + 720 = 1260.
    const std::vector<Case> cases = {
        {"hour up", german, 540, false, QDateTimeEdit::HourSection, Qt::Key_Up, 600},
        {"hour down", german, 540, false, QDateTimeEdit::HourSection, Qt::Key_Down, 480},
        {"minute up", german, 540, false, QDateTimeEdit::MinuteSection, Qt::Key_Up, 541},
        {"minute down wraps in its hour", german, 540, false, QDateTimeEdit::MinuteSection,
         Qt::Key_Down, 599},
        {"23 up to midnight, an end", german, 1380, true, QDateTimeEdit::HourSection, Qt::Key_Up,
         1440},
        {"23 up to midnight, a start", german, 1380, false, QDateTimeEdit::HourSection, Qt::Key_Up,
         0},
        {"midnight down to 23", german, 1440, true, QDateTimeEdit::HourSection, Qt::Key_Down, 1380},
        {"12-hour hour up", us, 540, false, QDateTimeEdit::HourSection, Qt::Key_Up, 600},
        {"AM to PM", us, 540, false, QDateTimeEdit::AmPmSection, Qt::Key_Up, 1260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(c.minute, c.allowsMidnight, c.locale);
        f.select(c.section);
        QTest::keyClick(&f.field, c.key);
        // One key press must report once; a second report would hand the host the same edit again.
        ASSERT_EQ(f.changes.size(), 1U);
        EXPECT_EQ(f.changes[0], c.stored);
    }
}

// The host's value is shown without being handed back.
TEST(TimeFieldTest, TheHostsValueIsShownQuietly) {
    Field f(540, true, german);
    f.field.setMinute(1440);
    EXPECT_EQ(f.text(), QStringLiteral("00:00"));
    EXPECT_EQ(f.field.minute(), 1440);
    // Both minutes show 00:00, so a field that compared just the displayed time would take this
    // for no change and keep 1440.
    f.field.setMinute(0);  // the same reading: the stored minute follows the host
    EXPECT_EQ(f.field.minute(), 0);
    EXPECT_TRUE(f.changes.empty());
}

using testing::editorCalendar;
using testing::editorTarget;
using testing::editorUuid;
using testing::RecordingBackend;

// On the days New York's clock jumps forward (8 March 2026) and back (1 November
// 2026), a window from 02:30 to 10:00 shows 2:30 AM and 10:00 AM, and an edit saves the
// very hour and minute typed.
TEST(TimeFieldTest, AClockChangeDayShowsAndSavesTheWallClockTime) {
    const std::vector<std::pair<const char*, double>> days = {
        {"spring forward", 1'772'978'400},  // 10:00 EDT, Sunday 8 March 2026
        {"fall back", 1'793'545'200},       // 10:00 EST, Sunday 1 November 2026
    };
    for (const auto& [name, seconds] : days) {
        SCOPED_TRACE(name);
        RecordingBackend backend;
        backend.now_ = Date::fromSeconds(seconds);
        // Minutes count along the wall clock, not as time elapsed since midnight. Adding 150
        // elapsed minutes to midnight would give 3:30 on the spring day, when 2:00 to 3:00 is
        // skipped, and 1:30 on the autumn day, when 1:00 to 2:00 comes twice.
        const Rule rule{{{150, 600, Weekdays::everyDay}}, 60, std::nullopt};
        backend.state_.config.targets = {editorTarget(1, rule)};
        backend.proposeAnswer = ProposalResult::appliedNow();
        RuleEditor editor(backend, editorUuid(1), editorCalendar());
        editor.resize(720, 900);
        editor.show();
        QApplication::processEvents();
        WindowRow* row = editor.windowsCard()->rows().at(0);
        const auto shown = [](TimeField* field) {
            // Same replacement as in the tables above, so that a narrow space before AM or PM does
            // not fail the comparison.
            return field->findChild<QLineEdit*>()->text().replace(QChar(0x202F), QLatin1Char(' '));
        };
        EXPECT_EQ(shown(row->startField()), QStringLiteral("2:30 AM"));
        EXPECT_EQ(shown(row->endField()), QStringLiteral("10:00 AM"));

        row->endField()->setFocus();
        // The section is chosen after the focus, since taking focus can itself change which
        // section is current. The minutes typed here leave the hour at 10, so the end becomes 645.
        row->endField()->setCurrentSection(QDateTimeEdit::MinuteSection);
        row->endField()->setSelectedSection(QDateTimeEdit::MinuteSection);
        QTest::keyClicks(row->endField(), "45");  // 10:45 AM
        row->startField()->setFocus();
        row->startField()->setCurrentSection(QDateTimeEdit::HourSection);
        row->startField()->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClick(row->startField(), Qt::Key_Up);  // 3:30 AM
        EXPECT_EQ(shown(row->startField()), QStringLiteral("3:30 AM"));
        // 210 is 3:30 and 645 is 10:45, the same numbers as on a day without a clock change.
        EXPECT_EQ(editor.editor().drafts[0].window, (TimeWindow{210, 645, Weekdays::everyDay}));

        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        ASSERT_EQ(backend.calls.size(), 1U);
        // The saved rule is checked as well as the draft, so a shift by an hour on the way to the
        // backend would show up.
        EXPECT_EQ(backend.calls[0].rule->windows,
                  (std::vector<TimeWindow>{{210, 645, Weekdays::everyDay}}));
    }
}

}  // namespace timefieldtest
}  // namespace
}  // namespace kestrova::app
