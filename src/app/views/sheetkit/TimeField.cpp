#include "app/views/sheetkit/TimeField.h"

#include <QKeyEvent>
#include <QRegularExpression>

#include "app/views/sheetkit/TimeOfDay.h"
#include "ui/Ember.h"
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
    setDisplayFormat(formatFor(locale));
    setWrapping(true);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setFrame(false);
    setAccessibleName(QStringLiteral("Time"));
    setFont(EmberFont::font(EmberFont::plain("GeistMono-Medium", textSize)));
    // A faint field on the card, as the kit's other fields.
    QPalette colours = palette();
    colours.setColor(QPalette::Base, QColor(255, 255, 255, 15));
    colours.setColor(QPalette::Text, Ember::cream());
    setPalette(colours);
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
    QTimeEdit::keyPressEvent(event);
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
