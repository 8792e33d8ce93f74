#include "app/views/sheetkit/TimeField.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include "app/views/sheetkit/TimeOfDay.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"

namespace kestrova::app {

namespace {

QTime timeOf(std::int64_t minute) {
    const TimeOfDay reading = TimeOfDay::of(minute);
    return QTime(reading.hour, reading.minute);
}

}  // namespace

TimeField::TimeField(std::int64_t minute, bool allowsMidnight, const QLocale& locale,
                     QWidget* parent)
    : QTimeEdit(parent), allowsMidnight_(allowsMidnight), minute_(minute) {
    // The edit's own date-time is kept in UTC, a zone without clock changes, so no day's
    // gap or repeat can touch the hour and minute.
    setTimeSpec(Qt::UTC);
    setLocale(locale);
    setDisplayFormat(formatFor(locale));
    setWrapping(true);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setFrame(false);
    setAccessibleName(QStringLiteral("Time"));
    setFont(EmberFont::font(EmberFont::plain("GeistMono-Medium", textSize)));
    // A faint rounded field on the card, as the kit's other fields: drawn here, so the
    // edit inside it draws no ground of its own.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    colours.setColor(QPalette::Text, Ember::cream());
    setPalette(colours);
    lineEdit()->setTextMargins(padding, 0, padding, 0);
    lineEdit()->installEventFilter(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    showing_ = true;
    setTime(timeOf(minute));
    showing_ = false;
    connect(this, &QTimeEdit::timeChanged, this, &TimeField::chosen);
}

QString TimeField::formatFor(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Seconds and zone names have no place in a time of day.
    format.remove(QRegularExpression(QStringLiteral("[:.]?s+|\\s*t+")));
    if (!format.contains(QLatin1Char('m'))) {
        format = QStringLiteral("HH:mm");
    }
    return format;
}

void TimeField::setMinute(std::int64_t minute) {
    minute_ = minute;
    const QTime shown = timeOf(minute);
    if (time() == shown) {
        return;
    }
    showing_ = true;
    setTime(shown);
    showing_ = false;
}

QSize TimeField::sizeHint() const {
    return QTimeEdit::sizeHint() + QSize(2 * padding, 6);
}

QSize TimeField::minimumSizeHint() const {
    return QTimeEdit::minimumSizeHint() + QSize(2 * padding, 6);
}

void TimeField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(shape, QColor(255, 255, 255, 15));
    if (FocusRing::showsOn(*this) || FocusRing::showsOn(*lineEdit())) {
        FocusRing::paint(painter, shape);
    }
}

bool TimeField::eventFilter(QObject* watched, QEvent* event) {
    // The edit inside holds the focus: the ring round the field follows it.
    if (watched == lineEdit() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    return QTimeEdit::eventFilter(watched, event);
}

void TimeField::keyPressEvent(QKeyEvent* event) {
    if ((sectionCount() > 2) && (displayedSections() & QDateTimeEdit::AmPmSection)) {
        if (typedAmPm(event->text())) {
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_Space && currentSection() == QDateTimeEdit::MinuteSection) {
            setCurrentSection(QDateTimeEdit::AmPmSection);
            setSelectedSection(QDateTimeEdit::AmPmSection);
            event->accept();
            return;
        }
    }
    if (typedHourTwentyFour(event->text())) {
        event->accept();
        return;
    }
    QTimeEdit::keyPressEvent(event);
}

bool TimeField::typedHourTwentyFour(const QString& text) {
    // The edit refuses the 4 of "24" and reads the digits after it as hour and minute, so
    // "24:00", the end of the day as this system writes it, would store 20:00. A 2 shown
    // selected (an hour without a leading zero) is replaced by the 4, not typed before it.
    if (text != QLatin1String("4") || (displayedSections() & QDateTimeEdit::AmPmSection) ||
        currentSection() != QDateTimeEdit::HourSection ||
        sectionText(QDateTimeEdit::HourSection) != QLatin1String("2") ||
        lineEdit()->hasSelectedText()) {
        return false;
    }
    setTime(QTime(0, 0));
    setCurrentSection(QDateTimeEdit::MinuteSection);
    setSelectedSection(QDateTimeEdit::MinuteSection);
    return true;
}

bool TimeField::typedAmPm(const QString& text) {
    if (text.size() != 1 || !text[0].isLetter()) {
        return false;
    }
    const QString am = locale().amText().toLower();
    const QString pm = locale().pmText().toLower();
    const QString letter = text.toLower();
    const bool toAm = am.startsWith(letter);
    const bool toPm = pm.startsWith(letter);
    if (toAm == toPm) {
        // The rest of "AM" or "PM" typed out in its section changes nothing more.
        return currentSection() == QDateTimeEdit::AmPmSection &&
               (am.contains(letter) || pm.contains(letter));
    }
    const QTime now = time();
    setTime(QTime(now.hour() % 12 + (toPm ? 12 : 0), now.minute()));
    setCurrentSection(QDateTimeEdit::AmPmSection);
    setSelectedSection(QDateTimeEdit::AmPmSection);
    return true;
}

void TimeField::chosen(const QTime& time) {
    if (showing_) {
        return;
    }
    minute_ = TimeOfDay{time.hour(), time.minute()}.minuteOfDay(allowsMidnight_);
    if (onChange_) {
        onChange_(minute_);
    }
}

}  // namespace kestrova::app
