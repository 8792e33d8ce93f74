#pragma once

#include <array>
#include <cstdint>

#include "app/views/editor/EditorAccess.h"
#include "foundation/Calendar.h"
#include "ui/EmberCard.h"

namespace kestrova {
class EmberGlassButton;
}

namespace kestrova::app {

class BudgetFigure;
class BudgetSlider;
class DayBudgetRow;
class ToggleSwitch;

// The rule editor's daily budget: one budget with its slider and presets, or one
// slider per weekday in the calendar's week order, and the switch between the two.
// It edits the editor's state only; nothing is stored until the editor saves.
class BudgetCard : public EmberCard {
public:
    static constexpr std::array<std::int64_t, 4> presets{15, 30, 60, 120};

    BudgetCard(EditorAccess access, const Calendar& calendar, QWidget* parent = nullptr);

    // Shows the editor's state in place; `animated`, the sliders spring to their values.
    void refresh(bool animated = false);

    BudgetFigure* figure() const { return figure_; }
    BudgetSlider* slider() const { return slider_; }
    EmberGlassButton* preset(std::size_t index) const { return presets_[index]; }
    // The row of a weekday, 1 = Sunday ... 7 = Saturday, in per-weekday mode.
    DayBudgetRow* dayRow(int weekday) const;
    const std::array<DayBudgetRow*, 7>& dayRows() const { return dayRows_; }
    ToggleSwitch* sameBudgetSwitch() const { return same_; }
    bool showsDays() const;

private:
    EditorAccess access_;
    QWidget* single_ = nullptr;
    QWidget* perDay_ = nullptr;
    BudgetFigure* figure_ = nullptr;
    BudgetSlider* slider_ = nullptr;
    std::array<EmberGlassButton*, 4> presets_{};
    std::array<DayBudgetRow*, 7> dayRows_{};
    ToggleSwitch* same_ = nullptr;
};

}  // namespace kestrova::app
