#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Calendar.h"

class QLabel;

namespace kestrova::app {

class BudgetFigure;
class BudgetSlider;

// One weekday's budget: its name, a budget slider and the minutes.
class DayBudgetRow : public QWidget {
public:
    static constexpr int nameWidth = 82;
    static constexpr int figureWidth = 62;

    DayBudgetRow(int weekday, std::int64_t minutes, const Calendar& calendar,
                 QWidget* parent = nullptr);

    int weekday() const { return weekday_; }
    // The calendar's full standalone name of the weekday; empty outside 1 ... 7.
    static std::string name(int weekday, const Calendar& calendar);

    void setMinutes(std::int64_t minutes, bool animated = false);
    void setOnChange(std::function<void(std::int64_t)> onChange);

    QLabel* nameLabel() const { return name_; }
    BudgetSlider* slider() const { return slider_; }
    BudgetFigure* figure() const { return figure_; }

private:
    int weekday_;
    QLabel* name_ = nullptr;
    BudgetSlider* slider_ = nullptr;
    BudgetFigure* figure_ = nullptr;
    std::function<void(std::int64_t)> onChange_;
};

}  // namespace kestrova::app
