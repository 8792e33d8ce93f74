/*
 * Edits a rule's time budget, either as one figure with a slider and presets or as one row per
 * weekday. Both halves are built up front and refresh() shows the one that the editor's
 * budgetByDay selects. Controls write to the editor through access_, using edit() for the slider
 * and day rows and animate() for the presets and the switch. Values travel back to the widgets
 * through refresh(), which reads everything from the editor, so the card holds no budget of its
 * own.
 */
#include "app/views/editor/BudgetCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/views/editor/BudgetFigure.h"
#include "app/views/editor/BudgetSlider.h"
#include "app/views/editor/DayBudgetRow.h"
#include "app/views/editor/RuleEditorModel.h"
#include "app/views/sheetkit/ToggleSwitch.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"

namespace kestrova::app {

namespace {

// Plain text format keeps Qt from reading markup in the string. The palette is copied, changed and
// set back, because a widget's palette cannot be altered in place.
QLabel* rowText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(EmberFont::font(EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Ember::cream());
    label->setPalette(palette);
    return label;
}

}  // namespace

BudgetCard::BudgetCard(EditorAccess access, const Calendar& calendar, QWidget* parent)
    : EmberCard(parent), access_(std::move(access)) {
    // The access parameter has been moved from by now, so the body must use access_. This
    // reference serves only the starting values; the handlers ask access_ for the editor again
    // when they run.
    const RuleEditorModel& editor = access_.editor();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // One budget for every day.
    single_ = new QWidget;
    auto* single = new QVBoxLayout(single_);
    single->setContentsMargins(0, 0, 0, 0);
    single->setSpacing(0);
    figure_ = new BudgetFigure(editor.budget, BudgetFigure::header);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 12, 12, 0);
    header->addWidget(figure_, 1);
    single->addLayout(header);
    slider_ = new BudgetSlider(editor.budget);
    slider_->setOnChange(
        [this](std::int64_t minutes) { access_.edit([&] { access_.editor().budget = minutes; }); });
    auto* sliderBox = new QHBoxLayout;
    sliderBox->setContentsMargins(12, 10, 12, 12);
    sliderBox->addWidget(slider_);
    single->addLayout(sliderBox);
    auto* presetRow = new QHBoxLayout;
    presetRow->setContentsMargins(12, 8, 12, 8);
    presetRow->setSpacing(6);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        auto* button = new EmberGlassButton(QString::number(presets[i]), false, Ember::cream());
        button->setControlSize(ControlSize::small);
        button->setLabelFont(
            EmberFont::font(EmberFont::emberBody(12, EmberFont::BodyWeight::medium)));
        button->setLabelColor(Ember::cream());
        button->setAccessibleName(QString::number(presets[i]) + QStringLiteral(" minutes"));
        // Each handler captures its own copy of the minutes, since i is gone by the time a button
        // is clicked.
        const std::int64_t minutes = presets[i];
        connect(button, &QAbstractButton::clicked, this,
                [this, minutes] { access_.animate([&] { access_.editor().budget = minutes; }); });
        presets_[i] = button;
        presetRow->addWidget(button);
    }
    presetRow->addStretch(1);
    single->addLayout(presetRow);
    single->addWidget(new CardDivider);
    column->addWidget(single_);

    // One budget per weekday, in the calendar's week.
    perDay_ = new QWidget;
    auto* perDay = new QVBoxLayout(perDay_);
    perDay->setContentsMargins(0, 0, 0, 0);
    perDay->setSpacing(0);
    // The calendar decides which weekday comes first, so a row's position is not its weekday
    // number. If order[0] is 2, dayRows_[0] edits weekday 2, and the handler captures that number
    // rather than the index.
    const auto order = Weekdays::ordered(calendar);
    for (std::size_t i = 0; i < order.size(); ++i) {
        const int weekday = order[i];
        auto* row = new DayBudgetRow(weekday, editor.dayBudget(weekday), calendar);
        row->setOnChange([this, weekday](std::int64_t minutes) {
            access_.edit([&] { access_.editor().setDayBudget(weekday, minutes); });
        });
        dayRows_[i] = row;
        perDay->addWidget(row);
        perDay->addWidget(new CardDivider);
    }
    column->addWidget(perDay_);

    // The switch between the two.
    auto* switchRow = new QHBoxLayout;
    switchRow->setContentsMargins(12, 8, 12, 8);
    switchRow->setSpacing(12);
    const QString sameText = QStringLiteral("Same budget every day");
    switchRow->addWidget(rowText(sameText));
    switchRow->addStretch(1);
    same_ = new ToggleSwitch(sameText, Ember::ember());
    // The switch states the opposite of the per-day mode: turning it on asks the editor for one
    // shared budget.
    same_->setOnChange(
        [this](bool on) { access_.animate([&] { access_.editor().setSameBudgetEveryDay(on); }); });
    switchRow->addWidget(same_);
    column->addLayout(switchRow);
    // Sets which half is visible, the caption, the preset tints and the switch, none of which were
    // given a value above.
    refresh();
}

// Searches by the weekday each row reports, because the array follows the calendar's order. A
// number that no row has gives null.
DayBudgetRow* BudgetCard::dayRow(int weekday) const {
    for (DayBudgetRow* row : dayRows_) {
        if (row->weekday() == weekday) {
            return row;
        }
    }
    return nullptr;
}

// isHidden() reflects the explicit choice made in refresh(), so the answer holds even while the
// card or its window is not on screen, where isVisible() would be false.
bool BudgetCard::showsDays() const {
    return !perDay_->isHidden();
}

// Brings every control in line with the editor, including those in the hidden half, so switching
// modes never uncovers old values. The animated flag reaches only the slider and the day rows.
void BudgetCard::refresh(bool animated) {
    const RuleEditorModel& editor = access_.editor();
    single_->setVisible(!editor.budgetByDay);
    perDay_->setVisible(editor.budgetByDay);
    figure_->setMinutes(editor.budget);
    figure_->setCaption(QString::fromStdString(editor.budgetCaption()));
    slider_->setValue(editor.budget, animated);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        // Only an exact match is highlighted; a slider value between two presets leaves them all
        // cream.
        presets_[i]->setTint(editor.budget == presets[i] ? Ember::amber() : Ember::cream());
    }
    for (DayBudgetRow* row : dayRows_) {
        row->setMinutes(editor.dayBudget(row->weekday()), animated);
    }
    // Read back from the editor, so the switch shows the mode the editor holds and not merely the
    // last press.
    same_->setOn(editor.sameBudgetEveryDay());
}

}  // namespace kestrova::app
