#pragma once

#include <QLocale>
#include <QWidget>
#include <functional>

#include "app/views/editor/WindowRowFace.h"
#include "foundation/Calendar.h"
#include "core/model/TimeWindow.h"

class QAbstractButton;
class QLabel;

namespace kestrova {
class FadeSlide;
}

namespace kestrova::app {

class DayStrip;
class TimeField;

// One allowed window being edited: its start and end times, "+1" when it runs into the
// next morning, its length (in ember when too short), a remove button and, when asked,
// its weekday chips. Every edit goes to `onChange`; the row keeps no state of its own
// beyond what it shows.
class WindowRow : public QWidget {
public:
    static constexpr int removeSize = 28;

    WindowRow(const TimeWindow& window, bool showsDays, Calendar calendar,
              QWidget* parent = nullptr);

    const TimeWindow& window() const { return window_; }
    // Shows the host's window; fields being typed in keep their text when it agrees.
    void setWindow(const TimeWindow& window);
    // `animated`, the weekday chips fade and slide in or out from under the times.
    void setShowsDays(bool showsDays, bool animated = false);
    bool showsDays() const { return showsDays_; }
    void setOnChange(std::function<void(const TimeWindow&)> onChange) {
        onChange_ = std::move(onChange);
    }
    void setOnRemove(std::function<void()> onRemove) { onRemove_ = std::move(onRemove); }

    TimeField* startField() const { return start_; }
    TimeField* endField() const { return end_; }
    DayStrip* dayStrip() const { return days_; }
    const FadeSlide& daysMotion() const { return *daysMotion_; }
    QAbstractButton* removeButton() const { return remove_; }
    QLabel* durationLabel() const { return duration_; }
    QLabel* nextMorningLabel() const { return nextMorning_; }
    const WindowRowFace& face() const { return face_; }

    // The locale the calendar names, for the time fields' clock.
    static QLocale localeOf(const Calendar& calendar);

private:
    void present();
    void edited(const TimeWindow& window);

    TimeWindow window_;
    bool showsDays_;
    WindowRowFace face_;
    TimeField* start_ = nullptr;
    TimeField* end_ = nullptr;
    QLabel* nextMorning_ = nullptr;
    QLabel* duration_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    DayStrip* days_ = nullptr;
    FadeSlide* daysMotion_ = nullptr;
    std::function<void(const TimeWindow&)> onChange_;
    std::function<void()> onRemove_;
};

}  // namespace kestrova::app
