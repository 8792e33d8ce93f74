// The budget slider and card under the offscreen platform: keyboard, drag, labels,
// presets and the per-weekday rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include "EditorFixture.h"
#include "app/views/editor/BudgetCard.h"
#include "app/views/editor/BudgetFigure.h"
#include "app/views/editor/BudgetScale.h"
#include "app/views/editor/BudgetSlider.h"
#include "app/views/editor/DayBudgetRow.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/sheetkit/ToggleSwitch.h"
#include "ui/Ember.h"
#include "ui/EmberGlass.h"

namespace kestrova::app {
namespace {
namespace budgetslidertest {

using testing::editorTarget;
using testing::editorUuid;
using testing::RecordingBackend;
using testing::workdayRule;

// A 220-point slider (200 usable) on screen, recording what it hands on.
struct Slider {
    // Drives a bare slider, and then the whole budget card, with synthetic keys and mouse events,
    // checking both the value shown and the value handed on. The bare slider's callback appends to
    // a list, so a test can compare the reported changes in order. The card tests open a rule
    // editor over a recording backend: input on a slider or preset goes into the editor's budget
    // and comes back as the figure, the slider's value and the preset tints. Widgets are shown and
    // events processed before input is sent.
    explicit Slider(std::int64_t value) : slider(value) {
        slider.setOnChange([this](std::int64_t v) { changes.push_back(v); });
        slider.resize(220, slider.sizeHint().height());
        slider.show();
        slider.setFocus();
        QApplication::processEvents();
    }
    // Sends one event at x, at half the knob's height so that it meets the track. As Qt reports
    // them, a move has no changed button but a held one, and a release has a changed button but
    // none held. sendEvent delivers before it returns, so the slider can be read straight after.
    void mouse(QEvent::Type type, double x) {
        const QPointF at(x, slider.knob() / 2);
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, slider.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&slider, &event);
    }

    BudgetSlider slider;
    std::vector<std::int64_t> changes;
};

TEST(BudgetSliderTest, KeysStepPageAndReachTheEnds) {
    Slider s(30);
    const std::vector<std::pair<Qt::Key, std::int64_t>> keys = {
        {Qt::Key_Right, 35},  {Qt::Key_Up, 40},      {Qt::Key_Left, 35},     {Qt::Key_Down, 30},
        {Qt::Key_PageUp, 60}, {Qt::Key_PageUp, 120}, {Qt::Key_PageDown, 60}, {Qt::Key_End, 240},
        {Qt::Key_Right, 240}, {Qt::Key_Home, 5},     {Qt::Key_Left, 5},
    };
    // Collapses repeated values: Right at 240 and Left at 5 change nothing, so the eleven keys
    // leave nine expected changes.
    std::vector<std::int64_t> expected;
    for (const auto& [key, value] : keys) {
        QTest::keyClick(&s.slider, key);
        EXPECT_EQ(s.slider.value(), value) << key;
        if (expected.empty() || expected.back() != value) {
            expected.push_back(value);
        }
    }
    EXPECT_EQ(s.changes, expected);  // a key that moves nothing hands nothing on
}

TEST(BudgetSliderTest, APressJumpsAndADragFollowsInSteps) {
    Slider s(30);
    // Half the knob comes off first, then the rest is divided by the usable width: (110 - 10) /
    // 200 is 0.5, which is 60 minutes. For the next move, (135 - 10) / 200 is 0.625, which is 90.
    s.mouse(QEvent::MouseButtonPress, 110);  // the middle: 60
    EXPECT_TRUE(s.slider.isDragging());
    EXPECT_EQ(s.slider.value(), 60);
    s.mouse(QEvent::MouseMove, 135);  // an eighth further: 90
    EXPECT_EQ(s.slider.value(), 90);
    s.mouse(QEvent::MouseMove, 400);  // past the end
    EXPECT_EQ(s.slider.value(), 240);
    s.mouse(QEvent::MouseMove, -50);  // past the start
    EXPECT_EQ(s.slider.value(), 5);
    s.mouse(QEvent::MouseButtonRelease, -50);
    EXPECT_FALSE(s.slider.isDragging());
    // One press and three moves make four changes; the release adds none, as the value is already
    // 5.
    EXPECT_EQ(s.changes, (std::vector<std::int64_t>{60, 90, 240, 5}));
    // Below the track, among the labels, a press does nothing.
    s.mouse(QEvent::MouseButtonPress, 110);
    s.mouse(QEvent::MouseButtonRelease, 110);
    EXPECT_EQ(s.slider.value(), 60);
}

// Labels stand under the knob's centre for their own values.
TEST(BudgetSliderTest, KnotLabelsAndTheKnobLineUp) {
    // 0 and 1440 lie off the track, so the knob rests at the nearest end and is compared with the
    // label for 5 or 240.
    for (const std::int64_t value : {std::int64_t(0), std::int64_t(30), std::int64_t(1440)}) {
        Slider s(value);
        const std::int64_t knot = std::clamp<std::int64_t>(value, 5, 240);
        EXPECT_DOUBLE_EQ(s.slider.knobRect().center().x(), s.slider.labelCentre(knot).x()) << value;
    }
    Slider s(30);
    // A centre is half the knob plus the value's fraction of 200: 30 sits at a quarter, so 10 + 50
    // is 60, and 120 at three quarters, so 10 + 150 is 160.
    EXPECT_DOUBLE_EQ(s.slider.labelCentre(5).x(), 10);
    EXPECT_DOUBLE_EQ(s.slider.labelCentre(30).x(), 60);
    EXPECT_DOUBLE_EQ(s.slider.labelCentre(60).x(), 110);
    EXPECT_DOUBLE_EQ(s.slider.labelCentre(120).x(), 160);
    EXPECT_DOUBLE_EQ(s.slider.labelCentre(240).x(), 210);
}

class BudgetCardTest : public ::testing::Test {
protected:
    // The rule has to be in the backend before the editor is built, and both use number 1 so that
    // the editor finds this target.
    void open(Rule rule, Calendar calendar = testing::editorCalendar()) {
        backend.state_.config.targets = {editorTarget(1, std::move(rule))};
        editor = std::make_unique<RuleEditor>(backend, editorUuid(1), std::move(calendar));
        editor->resize(720, 1200);
        editor->show();
        QApplication::processEvents();
    }
    // Dereferences the editor, so open() must have run first.
    BudgetCard& card() const { return *editor->budgetCard(); }

    // Declared before the editor so that it is destroyed after it; the editor is built on this
    // backend.
    RecordingBackend backend;
    std::unique_ptr<RuleEditor> editor;
};

TEST_F(BudgetCardTest, TheSliderAndPresetsSetTheBudget) {
    open(Rule{{}, 30, std::nullopt});
    EXPECT_EQ(card().figure()->minutes(), 30);
    // The caption depends on the rule's windows: with none it speaks of the whole day, with one it
    // says "across all windows".
    EXPECT_EQ(card().figure()->caption(), QStringLiteral("for the whole day"));
    EXPECT_EQ(card().preset(1)->tint(), Ember::amber());  // 30
    EXPECT_EQ(card().preset(0)->tint(), Ember::cream());

    card().slider()->setFocus();
    QTest::keyClick(card().slider(), Qt::Key_Right);
    EXPECT_EQ(editor->editor().budget, 35);
    EXPECT_EQ(card().figure()->minutes(), 35);
    for (std::size_t i = 0; i < BudgetCard::presets.size(); ++i) {
        EXPECT_EQ(card().preset(i)->tint(), Ember::cream()) << i;  // between presets
    }
    // A preset writes the same budget as the slider, so the slider and the tints must follow: 120
    // matches preset 3, which turns amber.
    QTest::mouseClick(card().preset(3), Qt::LeftButton);
    EXPECT_EQ(editor->editor().budget, 120);
    EXPECT_EQ(card().slider()->value(), 120);
    EXPECT_EQ(card().preset(3)->tint(), Ember::amber());
}

// No budget (1440) shows as it is until the slider is touched.
TEST_F(BudgetCardTest, NoBudgetStaysUntilTouched) {
    open(Rule{{{540, 600, Weekdays::everyDay}}, 1440, std::nullopt});
    EXPECT_EQ(card().figure()->minutes(), 1440);
    EXPECT_EQ(card().figure()->caption(), QStringLiteral("across all windows"));
    card().slider()->setFocus();
    QTest::keyClick(card().slider(), Qt::Key_Left);
    // The first Left lands on 240, not 235: a value beyond the track is brought to its end before
    // any step is taken.
    EXPECT_EQ(editor->editor().budget, 240);
}

TEST_F(BudgetCardTest, PerWeekdayRowsFollowTheCalendarAndFoldBack) {
    open(Rule{{}, 45, std::nullopt}, Calendar("Europe/London", "en_GB"));
    EXPECT_FALSE(card().showsDays());
    // Switching off the shared budget seeds each day with it, so all seven rows start at 45.
    card().sameBudgetSwitch()->click();
    EXPECT_TRUE(card().showsDays());
    EXPECT_TRUE(editor->editor().budgetByDay);
    std::vector<int> order;
    for (DayBudgetRow* row : card().dayRows()) {
        order.push_back(row->weekday());
        EXPECT_EQ(row->figure()->minutes(), 45);
    }
    // Weekdays count from 1 for Sunday. The British calendar starts its week on Monday, so 2 comes
    // first and 1 last.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
    EXPECT_EQ(card().dayRows()[0]->nameLabel()->text(), QStringLiteral("Monday"));

    // Looked up by weekday number, where dayRows() is indexed by position on screen.
    DayBudgetRow* tuesday = card().dayRow(3);
    tuesday->slider()->setFocus();
    QTest::keyClick(tuesday->slider(), Qt::Key_PageUp);  // 45 to 60
    EXPECT_EQ(editor->editor().dayBudget(3), 60);
    EXPECT_EQ(tuesday->figure()->minutes(), 60);
    // The draft's list runs from Sunday whatever order the rows are shown in, so weekday 3 is at
    // index 2.
    EXPECT_EQ(editor->editor().draft().budgetByWeekday,
              (std::vector<std::int64_t>{45, 45, 60, 45, 45, 45, 45}));

    // Folding back drops Tuesday's 60 from the draft and returns to the shared 45, which the day's
    // edit never touched.
    card().sameBudgetSwitch()->click();
    EXPECT_FALSE(card().showsDays());
    EXPECT_EQ(card().figure()->minutes(), 45);
    EXPECT_EQ(editor->editor().draft().budgetByWeekday, std::nullopt);
}

}  // namespace budgetslidertest
}  // namespace
}  // namespace kestrova::app
