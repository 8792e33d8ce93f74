#include "app/views/editor/TimeField.h"

#include <QRegularExpression>

#include "app/views/editor/TimeOfDay.h"
#include "ui/EmberFont.h"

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
    setDisplayFormat(displayFormat(locale));
    setWrapping(true);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setFrame(false);
    setAccessibleName(QStringLiteral("Time"));
    setFont(EmberFont::font(EmberFont::plain("GeistMono-Medium", textSize)));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    showing_ = true;
    setTime(timeOf(minute));
    showing_ = false;
    connect(this, &QTimeEdit::timeChanged, this, &TimeField::chosen);
}

QString TimeField::displayFormat(const QLocale& locale) {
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
