#pragma once

// TimeField: a self-contained editor of one minute of the day (0 to 1440) as a
// wall-clock hour and minute, for the rule editor's window rows, the week sheet's day
// editor and the Anchor's schedule rows alike.
//
// It is a plain time of day: no date stands behind it, so the day it is edited on,
// clock changes included, never moves the time shown or stored. Typing and the arrow
// keys edit the hour, minute (and AM/PM) sections in the locale's 12- or 24-hour
// clock; the arrows wrap round the day. In a 12-hour clock "a" or "p" picks the half of
// the day, and a space after the minutes moves on to it. "24" typed as the hour of a 24-hour
// clock is midnight. Midnight stores 1440 (the end of the day)
// when the field allows midnight, else 0; both show as 00:00 (12:00 AM).
//
//   auto* field = new TimeField(540, false, locale);
//   field->setOnChange([](std::int64_t minute) { ... });  // each change by the user
//   field->setMinute(600);  // from the host's state; calls nothing back

#include <QLocale>
#include <QTimeEdit>
#include <cstdint>
#include <functional>

namespace kestrova::app {

class TimeField : public QTimeEdit {
public:
    static constexpr double textSize = 12;
    // Rounded and padded as the kit's other controls.
    static constexpr int radius = 8;
    static constexpr int padding = 8;

    TimeField(std::int64_t minute, bool allowsMidnight, const QLocale& locale = QLocale(),
              QWidget* parent = nullptr);

    // The stored minute of the day.
    std::int64_t minute() const { return minute_; }
    // Shows a minute from the host; an equal reading leaves the field (and any typing
    // in it) alone.
    void setMinute(std::int64_t minute);
    bool allowsMidnight() const { return allowsMidnight_; }
    void setOnChange(std::function<void(std::int64_t)> onChange) {
        onChange_ = std::move(onChange);
    }

    // The locale's short time pattern, hours and minutes only: "h:mm AP", "HH:mm".
    static QString formatFor(const QLocale& locale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chosen(const QTime& time);
    // Typing the first letter of AM or PM chooses it, whichever section is selected.
    bool typedAmPm(const QString& text);
    // Hour 24 typed in a 24-hour clock is midnight, 00:00, and the minute comes next.
    bool typedHourTwentyFour(const QString& text);

    bool allowsMidnight_;
    std::int64_t minute_;
    bool showing_ = false;
    std::function<void(std::int64_t)> onChange_;
};

}  // namespace kestrova::app
