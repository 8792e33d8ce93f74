#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/views/sheetkit/TimeField.h"
#include "foundation/Calendar.h"
#include "core/model/AnchorSchedule.h"
#include "core/model/Weekdays.h"

class QLabel;
class QStackedWidget;

namespace kestrova::app {

class SymbolButton;

// A round chip per weekday in the calendar's week order, and the set's name beside
// them ("No days" in ember once every chip is off). A click on a chip flips that day.
class ScheduleDayStrip : public QWidget {
    Q_OBJECT

public:
    class Chip;

    ScheduleDayStrip(Weekdays days, const Calendar& calendar, std::function<void(Weekdays)> onChange,
                     QWidget* parent = nullptr);

    void setDays(Weekdays days);
    Weekdays days() const { return days_; }
    // The chip of weekday 1 (Sunday) ... 7.
    QAbstractButton* chip(int weekday) const;
    QString summary() const;

private:
    void refresh();

    Weekdays days_;
    Calendar calendar_;
    std::function<void(Weekdays)> onChange_;
    std::array<Chip*, 7> chips_{};
    QLabel* summary_;
};

// An on-off switch in the kit's colours: an ember track while on.
class ScheduleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ScheduleSwitch(const QString& accessibleName, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {36, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One drop time of the schedule sheet: when it drops, on which days, and whether it
// lifts by itself or holds until the tag. It writes the whole edited record through
// `write` and checks nothing; the sheet validates the list.
class ScheduleDraftRow : public QWidget {
    Q_OBJECT

public:
    ScheduleDraftRow(const AnchorSchedule& schedule, const Calendar& calendar,
                     std::function<void(const AnchorSchedule&)> write,
                     std::function<void()> onRemove, QWidget* parent = nullptr);

    // Shows the record as it now is, in place, so focus and typing survive.
    void setSchedule(const AnchorSchedule& schedule);
    const AnchorSchedule& schedule() const { return schedule_; }

    TimeField* dropField() const { return drop_; }
    TimeField* liftField() const { return lift_; }
    QLabel* withTheTag() const { return withTheTag_; }
    ScheduleDayStrip* days() const { return days_; }
    ScheduleSwitch* liftSwitch() const { return switch_; }
    SymbolButton* removeButton() const { return remove_; }

private:
    void change(const AnchorSchedule& edited);

    AnchorSchedule schedule_;
    std::function<void(const AnchorSchedule&)> write_;
    TimeField* drop_;
    TimeField* lift_;
    QLabel* withTheTag_;
    QStackedWidget* liftShown_;
    ScheduleDayStrip* days_;
    ScheduleSwitch* switch_;
    SymbolButton* remove_;
};

}  // namespace kestrova::app
