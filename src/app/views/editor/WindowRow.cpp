/*
 * Builds the row of one window: its opening and closing times, its length and a remove button on a
 * line, with a day strip below that can be hidden. An edit to a time or the days changes a copy of
 * window_ and goes through edited(), which stores it, refreshes the derived labels and then tells
 * the owner. Changes from outside come in through setWindow(), which passes them on to the
 * controls.
 */
#include "app/views/editor/WindowRow.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/views/editor/DayStrip.h"
#include "app/views/sheetkit/TimeField.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FadeSlide.h"
#include "ui/FocusRing.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

// Changes the text colour in a copy of the widget's palette, so its other colours stay as they
// were.
void colourLabel(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// A square of `size` whose whole area takes the press, with a symbol in its middle.
class SymbolButton : public QAbstractButton {
public:
    // Keeps the pointer and not a copy of the text, so the string must outlive the button; a
    // literal does. Focus comes by Tab only, so a click leaves the keyboard focus where it was.
    SymbolButton(const char* symbol, double symbolSize, const QColor& color, int size)
        : symbol_(symbol), symbolSize_(symbolSize), color_(color) {
        setFixedSize(size, size);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            painter.setOpacity(0.6);
        }
        // symbolSize_ is a double, so halves are kept: a symbol of 11 in a button of 24 starts at
        // 6.5.
        const QRectF where((width() - symbolSize_) / 2, (height() - symbolSize_) / 2, symbolSize_,
                           symbolSize_);
        Symbols::paint(painter, where, symbol_, color_, Symbols::Weight::bold);
        if (FocusRing::showsOn(*this)) {
            // Undoes the 0.6 of a pressed button, so the ring is drawn at full strength.
            painter.setOpacity(1);
            FocusRing::paint(painter, QRectF(rect()), 6);
        }
    }

private:
    const char* symbol_;
    double symbolSize_;
    QColor color_;
};

}  // namespace

QLocale WindowRow::localeOf(const Calendar& calendar) {
    return QLocale(QString::fromStdString(calendar.localeIdentifier()));
}

WindowRow::WindowRow(const TimeWindow& window, bool showsDays, Calendar calendar, QWidget* parent)
    : QWidget(parent), window_(window), showsDays_(showsDays) {
    setAttribute(Qt::WA_TranslucentBackground);
    const QLocale locale = localeOf(calendar);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(0);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    start_ = new TimeField(window.startMinute, false, locale);
    start_->setAccessibleDescription(QStringLiteral("Opens"));
    start_->setOnChange([this](std::int64_t minute) {
        // Starts from window_ as it is at the time of the edit, not from the constructor's
        // argument; otherwise changing one time would undo earlier edits to the other time or the
        // days.
        TimeWindow changed = window_;
        changed.startMinute = minute;
        edited(changed);
    });
    end_ = new TimeField(window.endMinute, true, locale);
    end_->setAccessibleDescription(QStringLiteral("Closes"));
    end_->setOnChange([this](std::int64_t minute) {
        TimeWindow changed = window_;
        changed.endMinute = minute;
        edited(changed);
    });
    auto* arrow = new QLabel;
    arrow->setPixmap(QPixmap::fromImage(Symbols::image(
        "arrow.right", 12, Ember::muted(), Symbols::Weight::semibold, devicePixelRatioF())));
    nextMorning_ = new QLabel(QStringLiteral("+1"));
    nextMorning_->setFont(EmberFont::font(EmberFont::plain("Onest-Bold", 9)));
    nextMorning_->setToolTip(QStringLiteral("The morning after it opens"));
    colourLabel(nextMorning_, Ember::amber());
    duration_ = new QLabel;
    duration_->setFont(EmberFont::font(EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular)));
    auto* remove = new SymbolButton("xmark", 11, Ember::faint(), removeSize);
    remove->setToolTip(QStringLiteral("Remove window"));
    remove->setAccessibleName(QStringLiteral("Remove window"));
    connect(remove, &QAbstractButton::clicked, this, [this] {
        // The row does not take itself away. It reports the press, and nothing happens while no
        // handler is set.
        if (onRemove_) {
            onRemove_();
        }
    });
    remove_ = remove;
    row->addWidget(start_, 0, Qt::AlignVCenter);
    row->addWidget(arrow, 0, Qt::AlignVCenter);
    row->addWidget(end_, 0, Qt::AlignVCenter);
    row->addWidget(nextMorning_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(duration_, 0, Qt::AlignVCenter);
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    column->addLayout(row);

    // The gap of 8 above the strip is this box's own margin, and the motion acts on the box, so
    // the gap goes away together with the strip.
    auto* daysBox = new QWidget;
    auto* daysLayout = new QVBoxLayout(daysBox);
    daysLayout->setContentsMargins(0, 8, 0, 0);
    // The calendar is moved from here, so the locale for the time fields had to be read before,
    // and nothing below may use it.
    days_ = new DayStrip(window.days, Weekdays(), std::nullopt, std::move(calendar));
    days_->setOnChange([this](Weekdays days) {
        TimeWindow changed = window_;
        changed.days = days;
        edited(changed);
    });
    daysLayout->addWidget(days_);
    column->addWidget(daysBox);
    daysMotion_ = new FadeSlide(*daysBox, Motion::standard, showsDays_);
    // Must come after the labels are in the column: showing nextMorning_ while it still had no
    // parent would open it as a window of its own.
    present();
}

void WindowRow::setWindow(const TimeWindow& window) {
    // An owner that answers an edit by passing the same window back stops here, because edited()
    // stored it before calling out.
    if (window == window_) {
        return;
    }
    // Stored before the controls are updated, so a handler that copies window_ meanwhile starts
    // from the new window.
    window_ = window;
    start_->setMinute(window.startMinute);
    end_->setMinute(window.endMinute);
    days_->setDays(window.days);
    present();
}

void WindowRow::setShowsDays(bool showsDays, bool animated) {
    showsDays_ = showsDays;
    daysMotion_->setShown(showsDays, animated);
}

void WindowRow::edited(const TimeWindow& window) {
    window_ = window;
    present();
    // Called last, when window_ and the labels already show the edit, so the owner finds the row
    // up to date.
    if (onChange_) {
        onChange_(window_);
    }
}

void WindowRow::present() {
    // The next-morning mark, the length and its tone all come from one face worked out from
    // window_, so this has to run after each change to window_.
    face_ = WindowRowFace::of(window_);
    nextMorning_->setVisible(face_.nextMorning);
    duration_->setText(QString::fromStdString(face_.duration));
    colourLabel(duration_,
                face_.durationTone == WindowRowFace::Tone::ember ? Ember::ember() : Ember::muted());
}

}  // namespace kestrova::app
