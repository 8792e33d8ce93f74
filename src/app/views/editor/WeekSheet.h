#pragma once

#include <optional>

#include "app/views/editor/WeekBinding.h"
#include "foundation/Calendar.h"
#include "ui/SheetFrame.h"

class QLabel;
class QStackedWidget;

namespace kestrova {
class Footnote;
class WeekGrid;
}  // namespace kestrova

namespace kestrova::app {

class DayEditor;

// The rule being edited as a week grid to edit directly, with the rule in words under
// it; opening a day (its name, or a click on one of its windows) shows that day's
// editor. Every edit goes straight to the rule editor's drafts through `week`; nothing
// is saved here. Window-modal; "Done" and Escape close it.
class WeekSheet : public SheetFrame {
public:
    static constexpr int sheetWidth = 600;
    static constexpr int sheetHeight = 680;

    // `today`: the weekday number marked as today on the grid.
    WeekSheet(WeekBinding week, int today, Calendar calendar, QWidget* parent = nullptr);

    std::optional<int> selectedDay() const { return selectedDay_; }
    // Opens a day's editor, or the grid again with none.
    void select(std::optional<int> weekday);

    WeekGrid* grid() const { return grid_; }
    DayEditor* dayEditor() const { return day_; }
    QString footnote() const;
    QString inWords() const;

private:
    void refreshWeek();

    WeekBinding week_;
    Calendar calendar_;
    std::optional<int> selectedDay_;
    QStackedWidget* pages_ = nullptr;
    QWidget* weekPage_ = nullptr;
    WeekGrid* grid_ = nullptr;
    Footnote* footnote_ = nullptr;
    QLabel* words_ = nullptr;
    DayEditor* day_ = nullptr;
};

}  // namespace kestrova::app
