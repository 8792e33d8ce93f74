// The rule editor's changes as they move on screen: cards spring to their new heights,
// a window's weekday chips fade and slide in and out with "Same every day", the budget's
// knob springs to a preset and eases to a press, a day chip springs to its new look; with
// reduce motion on, each lands at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <functional>

#include "../../../ui/TestSupport.h"
#include "EditorFixture.h"
#include "app/views/editor/BudgetCard.h"
#include "app/views/editor/BudgetScale.h"
#include "app/views/editor/BudgetSlider.h"
#include "app/views/editor/DayEditor.h"
#include "app/views/editor/DayStrip.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/sheetkit/TimeField.h"
#include "app/views/sheetkit/ToggleSwitch.h"
#include "app/views/editor/WindowRow.h"
#include "app/views/editor/WindowsCard.h"
#include "core/model/WeekDraft.h"
#include "ui/CardAction.h"
#include "ui/EmberGlass.h"
#include "ui/FadeSlide.h"

namespace kestrova::app {
namespace {
namespace editormotiontest {

using test::MotionGuard;
using testing::editorCalendar;
using testing::editorTarget;
using testing::editorUuid;
using testing::RecordingBackend;
using testing::workdayRule;

// ms; a spring of 0.5 s settles well within it, even a frame's time per late frame of a
// busy machine.
constexpr int settles = 30000;

// Laid out as its content asks, once the event loop has shown what a change added.
bool settled(QWidget& card) {
    // Shows queued by new rows and the layout requests they post, pass after pass.
    for (int pass = 0; pass < 4; ++pass) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    const auto wanted = [&] {
        return card.hasHeightForWidth() ? card.heightForWidth(card.width())
                                        : card.sizeHint().height();
    };
    return QTest::qWaitFor(
        [&] { return card.maximumHeight() == QWIDGETSIZE_MAX && card.height() == wanted(); },
        settles);
}

// The heights a card shows from a change until its size is free again, and the one it
// ends at, which is its content's.
struct Heights {
    std::vector<int> seen;
    int last = 0;
    bool released = false;

    bool passedBetween(int from, int to) const {
        return std::any_of(seen.begin(), seen.end(), [&](int h) {
            return h > std::min(from, to) && h < std::max(from, to);
        });
    }
};

Heights watch(QWidget& card) {
    Heights heights;
    heights.released = QTest::qWaitFor(
        [&] {
            heights.seen.push_back(card.height());
            return card.maximumHeight() == QWIDGETSIZE_MAX;
        },
        settles);
    EXPECT_TRUE(settled(card));
    heights.last = card.height();
    EXPECT_EQ(card.minimumHeight(), 0);
    return heights;
}

class EditorMotionTest : public ::testing::Test {
protected:
    EditorMotionTest() {
        backend.state_.config.targets = {editorTarget(1, workdayRule(60))};
        editor = std::make_unique<RuleEditor>(backend, editorUuid(1), editorCalendar());
        editor->resize(720, 1400);
        editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        QApplication::processEvents();
    }

    // Every spring passes through the heights between on a busy machine as on a quiet one.
    test::SteppedFrames frames;
    RecordingBackend backend;
    std::unique_ptr<RuleEditor> editor;
};

// A card whose content changes: it starts at the height it showed, passes through the
// heights between, and ends at its content's height with its size free again.
struct Growth {
    const char* name;
    std::function<QWidget*(RuleEditor&)> card;
    std::function<void(RuleEditor&)> press;
    bool grows;
};

const std::vector<Growth>& growths() {
    static const std::vector<Growth> cases = {
        {"add window", [](RuleEditor& e) -> QWidget* { return e.windowsCard(); },
         [](RuleEditor& e) { QTest::mouseClick(e.windowsCard()->addButton(), Qt::LeftButton); },
         true},
        {"remove window", [](RuleEditor& e) -> QWidget* { return e.windowsCard(); },
         [](RuleEditor& e) {
             QTest::mouseClick(e.windowsCard()->rows().front()->removeButton(), Qt::LeftButton);
         },
         false},
        {"same every day on", [](RuleEditor& e) -> QWidget* { return e.windowsCard(); },
         [](RuleEditor& e) {
             QTest::mouseClick(e.windowsCard()->sameEveryDaySwitch(), Qt::LeftButton);
         },
         false},
        {"a budget per weekday", [](RuleEditor& e) -> QWidget* { return e.budgetCard(); },
         [](RuleEditor& e) {
             QTest::mouseClick(e.budgetCard()->sameBudgetSwitch(), Qt::LeftButton);
         },
         true},
    };
    return cases;
}

// With reduce motion on, no spring holds the card: it takes its height at once.
TEST_F(EditorMotionTest, CardsSpringToTheirNewHeightUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        const MotionGuard motion(reduced);
        for (const Growth& c : growths()) {
            SCOPED_TRACE(std::string(c.name) + (reduced ? ", reduced" : ""));
            editor->discard();
            QWidget* card = c.card(*editor);
            ASSERT_TRUE(settled(*card));
            const int before = card->height();
            c.press(*editor);
            EXPECT_EQ(card->maximumHeight(), reduced ? QWIDGETSIZE_MAX : before);
            const Heights heights = watch(*card);
            EXPECT_TRUE(heights.released);
            EXPECT_EQ(heights.last > before, c.grows) << before << " -> " << heights.last;
            if (!reduced) {
                EXPECT_TRUE(heights.passedBetween(before, heights.last));
            }
        }
    }
}

void flipSameEveryDay(RuleEditor& editor) {
    QTest::mouseClick(editor.windowsCard()->sameEveryDaySwitch(), Qt::LeftButton);
}

// Caught between its start and its end: partly transparent and drawn above its room, at a
// moment `also` holds too (the fade and the card's height move on springs of their own,
// which a busy machine may start a few frames apart).
bool seenMidway(const FadeSlide& days, const std::function<bool()>& also = [] { return true; }) {
    return QTest::qWaitFor(
        [&] { return days.visible() > 0.1 && days.visible() < 0.9 && also(); }, settles);
}

bool landed(const FadeSlide& days) {
    return QTest::qWaitFor([&] { return !days.isRunning(); }, settles);
}

// What the row has on it, once what it let go of is deleted.
QList<QWidget*> onRow(WindowRow& row) {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return row.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

TEST_F(EditorMotionTest, TheDaysFadeAndSlideUnderTheTimesAsSameEveryDayFlips) {
    const MotionGuard moving(false);
    WindowsCard& card = *editor->windowsCard();
    ASSERT_TRUE(settled(card));
    WindowRow& row = *card.rows().front();
    const FadeSlide& days = row.daysMotion();
    QWidget& room = *row.dayStrip()->parentWidget();
    ASSERT_TRUE(room.isVisible());
    const QRect where = room.geometry();
    const int withDays = card.height();
    const QList<QWidget*> children = onRow(row);
    const QImage shown = row.grab(where).toImage();
    // A line down the room between the chips and the summary, where nothing is drawn.
    int chipsEnd = 0;
    for (int weekday = 1; weekday <= 7; ++weekday) {
        DayStrip::Chip* chip = row.dayStrip()->chip(weekday);
        chipsEnd = std::max(chipsEnd, chip->mapTo(&row, chip->rect().topRight()).x());
    }
    const QRect blank(chipsEnd + 24, where.y(), 1, where.height());
    const QImage empty = row.grab(blank).toImage();

    // Off: the chips leave the layout at once, and their picture fades where they were
    // while it slides up under the times.
    flipSameEveryDay(*editor);
    EXPECT_FALSE(editor->editor().byDay);
    EXPECT_FALSE(row.dayStrip()->isVisible());
    ASSERT_NE(days.standIn(), nullptr);
    EXPECT_EQ(days.standIn()->geometry(), where);
    EXPECT_TRUE(days.standIn()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const QPoint times = row.startField()->mapTo(&card, QPoint());
    // Their room closes under the times, which stay where they were.
    ASSERT_TRUE(seenMidway(
        days, [&] { return days.standIn() && days.standIn()->height() < where.height(); }));
    EXPECT_GT(days.offset(), 0);
    EXPECT_LT(days.offset(), where.height());
    EXPECT_EQ(days.standIn()->y(), where.y());
    EXPECT_LT(days.standIn()->height(), where.height());
    EXPECT_EQ(row.startField()->mapTo(&card, QPoint()), times);
    EXPECT_NE(row.grab(where).toImage(), shown);
    EXPECT_EQ(row.grab(blank).toImage(), empty);
    const Heights gone = watch(card);
    ASSERT_TRUE(landed(days));
    EXPECT_EQ(days.standIn(), nullptr);
    EXPECT_EQ(onRow(row), children);
    EXPECT_EQ(gone.last, withDays - where.height());
    EXPECT_TRUE(gone.passedBetween(withDays, gone.last));

    // On: they take their room at once and come down into it from its top edge, fading in
    // as the card grows to hold them.
    flipSameEveryDay(*editor);
    EXPECT_TRUE(editor->editor().byDay);
    EXPECT_TRUE(row.dayStrip()->isVisible());
    EXPECT_EQ(days.visible(), 0);
    EXPECT_EQ(days.offset(), room.height());
    ASSERT_TRUE(seenMidway(days));
    EXPECT_GT(days.offset(), 0);
    EXPECT_LT(days.offset(), room.height());
    const QImage midway = row.grab(room.geometry()).toImage();
    const Heights back = watch(card);
    ASSERT_TRUE(landed(days));
    EXPECT_EQ(days.visible(), 1);
    EXPECT_EQ(days.offset(), 0);
    EXPECT_EQ(room.geometry(), where);
    EXPECT_NE(row.grab(where).toImage(), midway);
    EXPECT_EQ(back.last, withDays);
    EXPECT_TRUE(back.passedBetween(gone.last, withDays));
}

TEST_F(EditorMotionTest, WithMotionReducedTheDaysComeAndGoAtOnce) {
    const MotionGuard reduced(true);
    WindowRow& row = *editor->windowsCard()->rows().front();
    const FadeSlide& days = row.daysMotion();
    for (const bool byDay : {false, true}) {
        SCOPED_TRACE(byDay);
        flipSameEveryDay(*editor);
        EXPECT_EQ(editor->editor().byDay, byDay);
        EXPECT_EQ(row.dayStrip()->isVisible(), byDay);
        EXPECT_FALSE(days.isRunning());
        EXPECT_EQ(days.standIn(), nullptr);
        EXPECT_EQ(days.visible(), byDay ? 1 : 0);
        EXPECT_TRUE(settled(*editor->windowsCard()));
    }
}

// Flips in quick succession, each after the last one's move has gone so far (0 at once,
// or midway); the chips end as the last flip asks, still and whole, and the card at its
// height for them.
struct Flips {
    const char* name;
    std::vector<bool> midway;
};

TEST_F(EditorMotionTest, QuickFlipsEndWithTheDaysAsTheLastFlipLeftThem) {
    const MotionGuard moving(false);
    const std::vector<Flips> cases = {
        {"off and on at once", {false, false}},
        {"off, on at once, off again", {false, false, false}},
        {"off, on midway", {false, true}},
        {"off, on midway, off midway", {false, true, true}},
    };
    for (const Flips& c : cases) {
        SCOPED_TRACE(c.name);
        editor->discard();
        WindowsCard& card = *editor->windowsCard();
        ASSERT_TRUE(settled(card));
        WindowRow& row = *card.rows().front();
        const FadeSlide& days = row.daysMotion();
        const int withDays = card.height();
        const int room = row.dayStrip()->parentWidget()->height();
        const QList<QWidget*> children = onRow(row);
        for (const bool midway : c.midway) {
            if (midway) {
                ASSERT_TRUE(seenMidway(days));
            }
            const double was = days.visible();
            flipSameEveryDay(*editor);
            // It turns back from where it was.
            EXPECT_DOUBLE_EQ(days.visible(), was);
        }
        const bool byDay = c.midway.size() % 2 == 0;
        EXPECT_EQ(editor->editor().byDay, byDay);
        EXPECT_EQ(row.dayStrip()->isVisible(), byDay);
        const Heights heights = watch(card);
        ASSERT_TRUE(landed(days));
        EXPECT_EQ(days.visible(), byDay ? 1 : 0);
        EXPECT_EQ(days.standIn(), nullptr);
        EXPECT_EQ(onRow(row), children);
        EXPECT_EQ(row.dayStrip()->isVisible(), byDay);
        EXPECT_EQ(heights.last, byDay ? withDays : withDays - room);
    }
}

// The spring of one change has reached its height but not yet died away when the next
// change comes: that one springs from there too, time after time.
TEST_F(EditorMotionTest, AChangeRightAfterAnotherSpringsToo) {
    const MotionGuard moving(false);
    WindowsCard& card = *editor->windowsCard();
    ASSERT_TRUE(settled(card));
    for (int flip = 0; flip < 8; ++flip) {
        SCOPED_TRACE(flip);
        const int before = card.height();
        flipSameEveryDay(*editor);
        EXPECT_EQ(card.maximumHeight(), before);
        std::vector<int> seen;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                seen.push_back(card.height());
                return card.maximumHeight() == QWIDGETSIZE_MAX;
            },
            settles));
        const Heights heights{seen, card.height(), true};
        EXPECT_TRUE(heights.passedBetween(before, heights.last))
            << before << " -> " << heights.last;
    }
}

TEST_F(EditorMotionTest, APresetSpringsTheKnobWhileTheNumberChangesAtOnce) {
    const MotionGuard moving(false);
    BudgetSlider* slider = editor->budgetCard()->slider();
    const double from = BudgetScale::fraction(60);
    const double to = BudgetScale::fraction(120);
    EXPECT_DOUBLE_EQ(slider->shownFraction(), from);
    QTest::mouseClick(editor->budgetCard()->preset(3), Qt::LeftButton);  // 120
    EXPECT_EQ(slider->value(), 120);
    EXPECT_EQ(editor->editor().budget, 120);
    EXPECT_DOUBLE_EQ(slider->shownFraction(), from);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return slider->shownFraction() > from + 0.01 && slider->shownFraction() < to - 0.01; },
        settles));
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider->shownFraction() == to; }, settles));
    EXPECT_DOUBLE_EQ(slider->knobRect().center().x(), slider->labelCentre(120).x());

    // A value typed in or loaded shows at once.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_PageDown);
    EXPECT_DOUBLE_EQ(slider->shownFraction(), from);
}

void mouse(BudgetSlider& slider, QEvent::Type type, double x) {
    const QPointF at(x, slider.knob() / 2);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, slider.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&slider, &event);
}

TEST(BudgetSliderMotion, APressEasesTheKnobThereAndGrowsItADragFollowsAsIs) {
    const MotionGuard moving(false);
    BudgetSlider slider(30);
    slider.resize(220, slider.sizeHint().height());  // 200 usable
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    mouse(slider, QEvent::MouseButtonPress, 110);  // 60
    EXPECT_EQ(slider.value(), 60);
    EXPECT_DOUBLE_EQ(slider.shownFraction(), BudgetScale::fraction(30));
    EXPECT_DOUBLE_EQ(slider.shownScale(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider.shownScale() > 1 && slider.shownScale() < BudgetSlider::dragScale; }, 1000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return slider.shownFraction() == BudgetScale::fraction(60) &&
                   slider.shownScale() == BudgetSlider::dragScale;
        },
        1000));
    mouse(slider, QEvent::MouseMove, 135);  // 90, under the pointer at once
    EXPECT_EQ(slider.value(), 90);
    EXPECT_DOUBLE_EQ(slider.shownFraction(), BudgetScale::fraction(90));
    mouse(slider, QEvent::MouseButtonRelease, 135);
    EXPECT_DOUBLE_EQ(slider.shownScale(), BudgetSlider::dragScale);
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider.shownScale() == 1; }, 1000));
}

TEST(DayStripMotion, APressedChipSpringsToItsLookTheOthersStay) {
    const Calendar calendar = editorCalendar();
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        const MotionGuard motion(reduced);
        DayStrip strip(Weekdays::workdays, Weekdays(), std::nullopt, calendar);
        strip.resize(320, 30);
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
        const auto picture = [&](int weekday) { return strip.chip(weekday)->grab().toImage(); };
        const QImage monday = picture(2);
        QTest::mouseClick(strip.chip(1), Qt::LeftButton);  // Sunday joins
        EXPECT_TRUE(strip.days().contains(1));
        EXPECT_EQ(strip.chip(1)->face().look, DayStripFace::ChipLook::chosen);
        if (!reduced) {
            EXPECT_LT(strip.chip(1)->shown(), 1);
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return strip.chip(1)->shown() > 0.05 && strip.chip(1)->shown() < 0.95; },
                1000));
        }
        const QImage between = picture(1);
        EXPECT_EQ(picture(2), monday);
        EXPECT_TRUE(QTest::qWaitFor([&] { return strip.chip(1)->shown() == 1; }, 1000));
        EXPECT_EQ(picture(1) == between, reduced);
        EXPECT_EQ(picture(2), monday);
    }
}

TEST(DayEditorMotion, TheDaysCardSpringsAsWindowsComeAndGo) {
    const MotionGuard moving(false);
    WeekDraft week({{540, 1020, Weekdays::workdays}});
    const WeekBinding binding{[&] { return week; }, [&](const WeekDraft& changed) { week = changed; }};
    DayEditor day(binding, 2, editorCalendar(), {});
    day.resize(520, 700);
    day.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&day));
    QApplication::processEvents();
    QWidget* card = day.windowsCard();
    const int before = card->height();
    QTest::mouseClick(day.addButton(), Qt::LeftButton);
    ASSERT_EQ(day.rows().size(), 2U);
    const Heights added = watch(*card);
    EXPECT_GT(added.last, before);
    EXPECT_TRUE(added.passedBetween(before, added.last));

    QTest::mouseClick(day.rows().back()->removeButton(), Qt::LeftButton);
    const Heights removed = watch(*card);
    EXPECT_EQ(removed.last, before);
    EXPECT_TRUE(removed.passedBetween(added.last, before));
}

}  // namespace editormotiontest
}  // namespace
}  // namespace kestrova::app
