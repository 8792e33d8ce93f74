/*
 * Lays out a weekday's name, slider and figure in one line and keeps the slider and figure on the
 * same number. User changes come in through the slider's callback, which updates the figure and
 * then informs the host; changes from the host come in through setMinutes.
 */
#include "app/views/editor/DayBudgetRow.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/views/editor/BudgetFigure.h"
#include "app/views/editor/BudgetSlider.h"
#include "core/policy/TimeFormat.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"

namespace kestrova::app {

std::string DayBudgetRow::name(int weekday, const Calendar& calendar) {
    return TimeFormat::weekdaySymbol(weekday, false, calendar);
}

DayBudgetRow::DayBudgetRow(int weekday, std::int64_t minutes, const Calendar& calendar,
                           QWidget* parent)
    : QWidget(parent), weekday_(weekday) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(12);
    name_ = new QLabel(QString::fromStdString(name(weekday, calendar)));
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(EmberFont::font(EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular)));
    QPalette palette = name_->palette();
    palette.setColor(QPalette::WindowText, Ember::cream());
    name_->setPalette(palette);
    // Fixed widths for the name and the figure leave the slider the rest, so the tracks of stacked
    // rows line up.
    name_->setFixedWidth(nameWidth);
    slider_ = new BudgetSlider(minutes);
    // Replaces the slider's general name, so a screen reader can tell the weekdays apart.
    slider_->setAccessibleName(name_->text());
    slider_->setOnChange([this](std::int64_t value) {
        // The figure is created further down, which works because the slider calls back only on
        // user input, not while it is built.
        figure_->setMinutes(value);
        if (onChange_) {
            onChange_(value);
        }
    });
    figure_ = new BudgetFigure(minutes, BudgetFigure::row);
    figure_->setFixedWidth(figureWidth);
    row->addWidget(name_, 0, Qt::AlignVCenter);
    row->addWidget(slider_, 1, Qt::AlignVCenter);
    row->addWidget(figure_, 0, Qt::AlignVCenter);
}

// The slider does not call back from setValue, so the figure has to be set here too, and the
// host's own callback is not triggered.
void DayBudgetRow::setMinutes(std::int64_t minutes, bool animated) {
    slider_->setValue(minutes, animated);
    figure_->setMinutes(minutes);
}

void DayBudgetRow::setOnChange(std::function<void(std::int64_t)> onChange) {
    onChange_ = std::move(onChange);
}

}  // namespace kestrova::app
