#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/views/editor/DraftWindow.h"
#include "app/views/editor/WeekBinding.h"
#include "foundation/Calendar.h"
#include "core/model/Weekdays.h"

namespace kestrova::app {

// One weekday of the week sheet without its widgets: the day's windows as rows to set
// to exact times, written to the week after every change, and copied onto other days
// on request. Rows are day-less (every day); the weekday says which day they are.
class DayEditorModel {
public:
    DayEditorModel(WeekBinding week, int weekday, Calendar calendar);

    // --- View state ------------------------------------------------------------------
    std::vector<DraftWindow> rows;
    bool loaded = false;
    Weekdays applyTo;
    std::optional<std::string> appliedNote;

    int weekday() const { return weekday_; }
    // The day's full standalone name.
    std::string dayName() const;
    std::vector<TimeWindow> windows() const { return DraftWindow::windows(rows); }

    // --- Operations ------------------------------------------------------------------
    // Takes the day's spans from the week, once.
    void load();
    // One row's times, as its window row edits them.
    void setWindow(const Uuid& id, const TimeWindow& window);
    // The next free stretch of the day; false, changing nothing, on a full day.
    bool addWindow();
    void remove(const Uuid& id);
    // Writes the day (joined and sorted) to the week and adds its hours to the chosen
    // days, then empties the choice and says what was done.
    void apply();

    // --- Derived values --------------------------------------------------------------
    // Why the rows do not make a valid day; shown under the windows card.
    std::optional<std::string> validationError() const;
    bool canApply() const { return !applyTo.isEmpty() && !validationError(); }
    std::string applyTitle() const;
    // No day of the week has a window: the rule is open all day.
    bool weekIsEmpty() const;
    // What the day bar draws: the whole day while the week is empty, else the rows
    // joined.
    std::vector<TimeWindow> previewSpans() const;
    std::string sectionTitle() const;
    // Shown in place of the rows while there are none.
    std::string emptyText() const;
    std::string footnote() const;

private:
    // Writes the rows to the week after a change of the day's windows.
    void changed(const std::vector<TimeWindow>& before);
    void sync();

    WeekBinding week_;
    int weekday_;
    Calendar calendar_;
};

}  // namespace kestrova::app
