/*
 * Edits one drop time in place: its minute, its days and how it lifts. ScheduleDraftRow keeps the
 * current record in schedule_; a control builds a complete edited copy of it with a DraftRowFields
 * function and hands that to change(), which shows the copy and then passes it to write_.
 * setSchedule() is also the way in for a record set from outside, and does not itself call write_.
 * The day strip follows the same pattern with its own set of days and its own callback.
 */
#include "app/views/anchor/ScheduleDraftRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/views/anchor/AnchorControls.h"
#include "app/views/anchor/ScheduleDrafts.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/QtText.h"

namespace kestrova::app {

namespace {

// The label has no parent yet; the layout or stack it is added to gives it one.
QLabel* label(const QString& text, const EmberFont::TextStyle& style, const QColor& color) {
    auto* made = new QLabel(text);
    // Without this QLabel guesses the format and could read the text as markup.
    made->setTextFormat(Qt::PlainText);
    made->setFont(EmberFont::font(style));
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    return made;
}

}  // namespace

// --- Day strip -------------------------------------------------------------------------

class ScheduleDayStrip::Chip : public QAbstractButton {
public:
    static constexpr int side = 22;

    Chip(const QString& letter, const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setText(letter);
        setAccessibleName(name);
        setCheckable(true);
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side keeps the 1 pixel outline inside the 22 pixel square.
        const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Ember::amber());
        } else {
            painter.setPen(QPen(Ember::cardBorder(), 1));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawEllipse(circle);
        if (FocusRing::showsOn(*this)) {
            QPainterPath ring;
            ring.addEllipse(circle);
            FocusRing::paint(painter, ring, isChecked() ? Ember::amber() : QColor());
        }
        painter.setFont(
            EmberFont::font(EmberFont::emberBody(10.5, EmberFont::BodyWeight::semibold)));
        painter.setPen(isChecked() ? Ember::ground() : Ember::faint());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

ScheduleDayStrip::ScheduleDayStrip(Weekdays days, const Calendar& calendar,
                                   std::function<void(Weekdays)> onChange, QWidget* parent)
    : QWidget(parent),
      days_(days),
      calendar_(calendar),
      onChange_(std::move(onChange)),
      summary_(
          label({}, EmberFont::emberBody(10.5, EmberFont::BodyWeight::regular), Ember::faint())) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QLocale locale(QString::fromStdString(calendar.localeIdentifier()));
    // The calendar decides the order on screen, while chips_ is indexed by weekday. Monday is
    // weekday 2 and sits in chips_[1] wherever the week starts.
    for (const int weekday : Weekdays::ordered(calendar)) {
        // Qt counts Monday as 1 and Sunday as 7.
        const int qtDay = weekday == 1 ? 7 : weekday - 1;
        auto* chip = new Chip(locale.standaloneDayName(qtDay, QLocale::NarrowFormat),
                              locale.standaloneDayName(qtDay, QLocale::LongFormat), this);
        chips_[std::size_t(weekday - 1)] = chip;
        row->addWidget(chip);
        // The new set is stored and shown before it is reported, so a callback that reads days()
        // already sees it.
        connect(chip, &QAbstractButton::clicked, this, [this, weekday] {
            Weekdays next = days_;
            next.toggle(weekday);
            setDays(next);
            if (onChange_) {
                onChange_(next);
            }
        });
    }
    row->addSpacing(6);
    row->addWidget(summary_);
    row->addStretch(1);
    refresh();
}

// This does not call onChange_, so the row can push days in without starting another edit.
void ScheduleDayStrip::setDays(Weekdays days) {
    days_ = days;
    refresh();
}

// A weekday outside 1 to 7, such as 0 or 8, gives null instead of reading past the array.
QAbstractButton* ScheduleDayStrip::chip(int weekday) const {
    return weekday >= 1 && weekday <= 7 ? chips_[std::size_t(weekday - 1)] : nullptr;
}

QString ScheduleDayStrip::summary() const {
    return summary_->text();
}

// setChecked() emits toggled but not clicked, and the chips are connected through clicked, so this
// does not run their handler again.
void ScheduleDayStrip::refresh() {
    for (int weekday = 1; weekday <= 7; ++weekday) {
        chips_[std::size_t(weekday - 1)]->setChecked(days_.contains(weekday));
    }
    const auto summary = DraftRowFields::daysSummary(days_, calendar_);
    summary_->setText(QString::fromStdString(summary.text));
    QPalette palette = summary_->palette();
    // The colour is set both ways each time, so the warning goes away once a day is chosen again.
    palette.setColor(QPalette::WindowText, summary.warns ? Ember::ember() : Ember::faint());
    summary_->setPalette(palette);
}

// --- Switch ----------------------------------------------------------------------------

ScheduleSwitch::ScheduleSwitch(const QString& accessibleName, QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setAccessibleName(accessibleName);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ScheduleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    painter.setPen(hasFocus() ? QPen(Ember::cream(), 1.5) : QPen(Ember::cardBorder(), 1));
    painter.setBrush(isChecked() ? Ember::ember() : QColor(255, 255, 255, 30));
    painter.drawRoundedRect(track, radius, radius);
    // The knob keeps 2 pixels clear of the track all round. In the 36 by 20 widget the track is 35
    // by 19 and starts at 0.5, so the knob is 15 across and its left edge is at 2.5 when off and
    // at 35.5 - 2 - 15 = 18.5 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ember::cream());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

// --- Row -------------------------------------------------------------------------------

ScheduleDraftRow::ScheduleDraftRow(const AnchorSchedule& schedule, const Calendar& calendar,
                                   std::function<void(const AnchorSchedule&)> write,
                                   std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), schedule_(schedule), write_(std::move(write)) {
    setAttribute(Qt::WA_TranslucentBackground);
    const QLocale locale(QString::fromStdString(calendar.localeIdentifier()));
    const auto small = EmberFont::emberBody(12, EmberFont::BodyWeight::regular);

    drop_ = new TimeField(schedule.minuteOfDay, false, locale);
    // schedule_ is read when the edit happens, not when the field is made, so a new time keeps any
    // days or lift changed since. The other callbacks below rely on the same thing.
    drop_->setOnChange(
        [this](std::int64_t m) { change(DraftRowFields::withDropMinute(schedule_, m)); });
    drop_->setAccessibleName(qt(DraftRowFields::dropsLabel));
    remove_ = new SymbolButton(qt(DraftRowFields::removeHelp), SymbolButton::removeLook());
    remove_->setToolTip(qt(DraftRowFields::removeHelp));
    connect(remove_, &QAbstractButton::clicked, this, [onRemove = std::move(onRemove)] {
        if (onRemove) {
            onRemove();
        }
    });
    auto* dropLine = new QHBoxLayout;
    dropLine->setSpacing(8);
    dropLine->addWidget(label(qt(DraftRowFields::dropsLabel), small, Ember::muted()));
    dropLine->addWidget(drop_);
    dropLine->addStretch(1);
    dropLine->addWidget(remove_);

    days_ = new ScheduleDayStrip(schedule.days, calendar, [this](Weekdays days) {
        change(DraftRowFields::withDays(schedule_, days));
    });

    // This field is made even for a record without a lift; liftMinute() then supplies the default,
    // so a time is ready when the switch goes on.
    lift_ = new TimeField(DraftRowFields::liftMinute(schedule), true, locale);
    lift_->setOnChange(
        [this](std::int64_t m) { change(DraftRowFields::withLiftMinute(schedule_, m)); });
    lift_->setAccessibleName(qt(DraftRowFields::liftsLabel));
    withTheTag_ = label(qt(DraftRowFields::withTheTag),
                        EmberFont::emberBody(12, EmberFont::BodyWeight::semibold), Ember::cream());
    // The stack shows either the words or the time field, and setSchedule() picks which.
    liftShown_ = new QStackedWidget;
    liftShown_->addWidget(withTheTag_);
    liftShown_->addWidget(lift_);
    liftShown_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    switch_ = new ScheduleSwitch(qt(DraftRowFields::liftsBySelfLabel));
    // toggled fires for a change from code as well as from a click, so an edit is made only when
    // the switch and the record disagree.
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) {
        if (on != DraftRowFields::liftsBySelf(schedule_)) {
            change(DraftRowFields::withLiftsBySelf(schedule_, on));
        }
    });
    auto* liftLine = new QHBoxLayout;
    liftLine->setSpacing(8);
    liftLine->addWidget(label(qt(DraftRowFields::liftsLabel), small, Ember::muted()));
    liftLine->addWidget(liftShown_);
    liftLine->addStretch(1);
    liftLine->addWidget(switch_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    column->addLayout(dropLine);
    column->addWidget(days_);
    column->addLayout(liftLine);
    // Picks the stack's page and sets the switch, neither of which was done above. It needs every
    // control to exist, so it comes last.
    setSchedule(schedule);
}

// The row stores and shows the edit before write_ runs, so an owner that answers with
// setSchedule() finds it up to date. With an empty write_ the edit stays in the row.
void ScheduleDraftRow::change(const AnchorSchedule& edited) {
    setSchedule(edited);
    if (write_) {
        write_(edited);
    }
}

void ScheduleDraftRow::setSchedule(const AnchorSchedule& schedule) {
    schedule_ = schedule;
    drop_->setMinute(schedule.minuteOfDay);
    days_->setDays(schedule.days);
    const bool lifts = DraftRowFields::liftsBySelf(schedule);
    lift_->setMinute(DraftRowFields::liftMinute(schedule));
    liftShown_->setCurrentWidget(lifts ? static_cast<QWidget*>(lift_) : withTheTag_);
    // A stacked widget asks for the size of its largest page. Fixing it to the current page's hint
    // lets the line close up around whichever is shown, so this must follow the change of page.
    const QSize shown = liftShown_->currentWidget()->sizeHint();
    liftShown_->setFixedSize(shown);
    if (switch_->isChecked() != lifts) {
        // Blocked so that showing a record is not reported through toggled as an edit.
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(lifts);
        switch_->update();
    }
}

}  // namespace kestrova::app
