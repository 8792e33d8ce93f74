/*
 * Keeps one weekday's windows as editable rows and writes them through to the week behind a
 * binding. Each change takes a copy of the windows first and hands it to changed(), which writes
 * when the list differs. A write reads the week afresh, replaces this weekday's entry and stores
 * the whole draft, so the other days keep what the week holds at that moment. load() has to come
 * first: before it the rows are empty, and a write would put those in place of the day's own
 * windows.
 */
#include "app/views/editor/DayEditorModel.h"

#include <algorithm>
#include <bit>

#include "app/views/editor/WeekSheetFace.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

DayEditorModel::DayEditorModel(WeekBinding week, int weekday, Calendar calendar)
    : week_(std::move(week)), weekday_(weekday), calendar_(std::move(calendar)) {}

std::string DayEditorModel::dayName() const {
    return TimeFormat::weekdaySymbol(weekday_, false, calendar_);
}

void DayEditorModel::load() {
    // A second load would replace rows that are being edited with what the week holds.
    if (loaded) {
        return;
    }
    loaded = true;
    const WeekDraft week = week_.read();
    const auto found = week.spans.find(weekday_);
    const auto before = windows();
    rows =
        found == week.spans.end() ? std::vector<DraftWindow>{} : DraftWindow::make(found->second);
    // Spans loaded into empty rows count as a change and are written back once; a day without
    // spans writes nothing.
    changed(before);
}

void DayEditorModel::setWindow(const Uuid& id, const TimeWindow& window) {
    const auto before = windows();
    for (DraftWindow& row : rows) {
        if (row.id == id) {
            row.window = window;
        }
    }
    changed(before);
}

bool DayEditorModel::addWindow() {
    // The slot is sought before anything is touched, so on a full day the rows and the note stay
    // as they were.
    const auto slot = TimeWindow::nextFree(windows(), Weekdays::everyDay);
    if (!slot) {
        return false;
    }
    const auto before = windows();
    rows.push_back(DraftWindow::make(*slot));
    rows = DraftWindow::sorted(rows, calendar_);
    changed(before);
    return true;
}

void DayEditorModel::remove(const Uuid& id) {
    const auto before = windows();
    std::erase_if(rows, [&](const DraftWindow& row) { return row.id == id; });
    changed(before);
}

// The note is set last, so it reports the copy even when joining changed the rows.
void DayEditorModel::apply() {
    // Copied because the choice is emptied below, while the note still has to name those days.
    const Weekdays days = applyTo;
    const auto before = windows();
    rows = DraftWindow::sorted(DraftWindow::joined(rows), calendar_);
    changed(before);
    // Written here even if joining left the rows alone, then read back, so the copy to other days
    // starts from what the binding stored.
    WeekDraft week = week_.read();
    week.set(windows(), weekday_);
    week_.write(week);
    week = week_.read();
    week.apply(weekday_, days);
    week_.write(week);
    applyTo = Weekdays();
    // A single set bit means one day, which takes "has"; two or more take "have".
    const bool one = std::has_single_bit(unsigned(days.rawValue));
    appliedNote = TimeFormat::days(days, calendar_) + " now " + (one ? "has" : "have") + " " +
                  dayName() + "'s hours too.";
}

void DayEditorModel::changed(const std::vector<TimeWindow>& before) {
    // Order counts in this comparison, so rows that merely changed places are written too.
    if (windows() != before) {
        sync();
    }
}

void DayEditorModel::sync() {
    WeekDraft week = week_.read();
    week.set(windows(), weekday_);
    week_.write(week);
    // The note tells of hours that have just changed, so it gives way to the standing footnote.
    appliedNote.reset();
}

std::optional<std::string> DayEditorModel::validationError() const {
    return DraftWindow::validationError(windows());
}

std::string DayEditorModel::applyTitle() const {
    if (applyTo.isEmpty()) {
        return "Apply to other days";
    }
    return "Apply to " + TimeFormat::days(applyTo, calendar_);
}

bool DayEditorModel::weekIsEmpty() const {
    return WeekSheetFace::isEmpty(week_.read());
}

std::vector<TimeWindow> DayEditorModel::previewSpans() const {
    if (weekIsEmpty()) {
        return {TimeWindow{0, 1440, Weekdays::everyDay}};
    }
    return TimeWindow::joined(windows());
}

std::string DayEditorModel::sectionTitle() const {
    return "Windows on " + dayName();
}

std::string DayEditorModel::emptyText() const {
    if (weekIsEmpty()) {
        return "No windows on any day, so " + dayName() +
               " is open all day, up to the budget. Add one here and the other days are "
               "blocked until they get their own.";
    }
    return "No windows. " + dayName() + " is blocked all day.";
}

std::string DayEditorModel::footnote() const {
    if (appliedNote) {
        return *appliedNote;
    }
    return "Adds " + dayName() + "'s hours to those days, on top of what they have.";
}

}  // namespace kestrova::app
