/*
 * Turns clicks, drags and keys on the week grid into edits of a draft. An edit copies the day's
 * list, has a new list worked out and hands it to the draft's set. Only a drag leaves state
 * behind: dragged starts or continues it and writes as it goes, and dropped ends it. While it
 * lasts, its day is drawn from the drag and not from the draft.
 */
#include "core/kit/WeekGridEdit.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

using WeekGridLayout::WindowGrab;

// Up gives a negative step because minutes grow downwards in the grid. Shift is passed on as the
// wish to resize; the delete keys disregard it, and other keys yield the default, ignored.
GridKeyAction keyAction(GridKey key, bool shift) {
    const int step = int(WeekDraft::step);
    switch (key) {
        case GridKey::up:
            return {GridKeyAction::Kind::nudge, -step, shift};
        case GridKey::down:
            return {GridKeyAction::Kind::nudge, step, shift};
        case GridKey::backspace:
        case GridKey::forwardDelete:
            return {GridKeyAction::Kind::remove, 0, false};
        case GridKey::other:
            break;
    }
    return {};
}

WeekGridEdit::WeekGridEdit(WeekMetrics metrics, bool isEditable)
    : metrics_(metrics), isEditable_(isEditable) {}

bool WeekGridEdit::edits(const WeekDraft& week) const {
    return isEditable_ && WeekGridLayout::hasWindows(week);
}

std::optional<int> WeekGridEdit::dragging(int weekday) const {
    if (drag_ && drag_->weekday == weekday) {
        return drag_->index;
    }
    return std::nullopt;
}

// During a drag the draft may already have joined touching windows, which would shift positions.
// The drag's own list keeps the block at the index the gesture uses.
std::vector<TimeWindow> WeekGridEdit::shown(const WeekDraft& week, int weekday) const {
    if (drag_ && drag_->weekday == weekday) {
        return drag_->spans;
    }
    return WeekGridLayout::shown(week, weekday);
}

void WeekGridEdit::click(WeekDraft& week, int weekday, double y) const {
    // The conversion has no bounds of its own, so a point above or below the column is pulled back
    // into the day.
    add(week, weekday, std::clamp<std::int64_t>(WeekGridLayout::minutes(y, metrics_), 0, 1440));
}

void WeekGridEdit::add(WeekDraft& week, int weekday, std::int64_t minute) const {
    if (!edits(week)) {
        return;
    }
    // When no window can be added at this minute, the draft stays as it is.
    if (auto spans = WeekDraft::added(day(week, weekday), minute, addedLength)) {
        write(week, weekday, *spans);
    }
}

void WeekGridEdit::addInFirstGap(WeekDraft& week, int weekday) const {
    if (!edits(week)) {
        return;
    }
    std::vector<TimeWindow> spans = day(week, weekday);
    if (auto free = TimeWindow::nextFree(spans, Weekdays::everyDay)) {
        spans.push_back(*free);
        write(week, weekday, spans);
    }
}

// Each call places the window afresh from the day as it was at the start, because `dy` is the
// whole translation so far. At 17 points an hour, calls with 17 and then 34 put a moved window one
// and then two hours from its origin, not three. The gesture must end with dropped, or a later
// drag of the same block would go on from the old base.
void WeekGridEdit::dragged(WeekDraft& week, int weekday, int index, double startY, double height,
                           double dy) {
    if (!edits(week)) {
        // The draft can stop taking edits during a drag; the reset makes the column show the draft
        // again.
        drag_.reset();
        return;
    }
    // A drag that has not moved yet is set up again on the next call, with the current day and
    // press position.
    const bool continues =
        drag_ && drag_->weekday == weekday && drag_->index == index && drag_->moved;
    if (!continues) {
        const std::vector<TimeWindow> spans = day(week, weekday);
        if (index < 0 || index >= int(spans.size())) {
            // A stale block: no drag, so nothing shows a placement that was never made.
            drag_.reset();
            return;
        }
        // Day, base and current placement start out equal, so drawing from the drag changes
        // nothing until the block moves.
        drag_ = Drag{
            weekday, index, WeekGridLayout::grab(startY, height), spans[std::size_t(index)], spans,
            spans,   false};
    }
    if (std::abs(dy) < dragThreshold) {
        return;
    }
    // A signed distance: 8.5 points upwards at 17 points an hour is -30 minutes.
    const std::int64_t delta = WeekGridLayout::minutes(dy, metrics_);
    const TimeWindow& origin = drag_->origin;
    std::vector<TimeWindow> spans;
    switch (drag_->grab) {
        case WindowGrab::move:
            spans = WeekDraft::moved(drag_->base, index, origin.startMinute + delta);
            break;
        case WindowGrab::start:
            spans = WeekDraft::resizedStart(drag_->base, index, origin.startMinute + delta);
            break;
        case WindowGrab::end:
            spans = WeekDraft::resizedEnd(drag_->base, index, origin.endMinute + delta);
            break;
    }
    drag_->spans = spans;
    drag_->moved = true;
    write(week, weekday, spans);
}

// Runs the final position through dragged first, so a release counts even when no change came
// before it. The moved flag is read before the reset discards it. A stale block or a grid that
// takes no edits also gives true, as no drag remains.
bool WeekGridEdit::dropped(WeekDraft& week, int weekday, int index, double startY, double height,
                           double dy) {
    dragged(week, weekday, index, startY, height, dy);
    const bool moved = drag_ && drag_->moved;
    drag_.reset();
    return !moved;
}

void WeekGridEdit::nudge(WeekDraft& week, int weekday, int index, int minutes,
                         bool resizeEnd) const {
    if (!edits(week)) {
        return;
    }
    const std::vector<TimeWindow> spans = day(week, weekday);
    if (index < 0 || index >= int(spans.size())) {
        return;
    }
    const TimeWindow& window = spans[std::size_t(index)];
    // Shifts the end alone or the whole window; negative minutes go towards the start of the day.
    write(week, weekday,
          resizeEnd ? WeekDraft::resizedEnd(spans, index, window.endMinute + minutes)
                    : WeekDraft::moved(spans, index, window.startMinute + minutes));
}

void WeekGridEdit::remove(WeekDraft& week, int weekday, int index) const {
    if (!edits(week)) {
        return;
    }
    std::vector<TimeWindow> spans = day(week, weekday);
    // An index out of range removes nothing; the day is then written back with the same windows.
    if (index >= 0 && index < int(spans.size())) {
        spans.erase(spans.begin() + index);
    }
    write(week, weekday, spans);
}

// Returns a copy, so callers can change it freely and the draft sees nothing until write. A day
// without an entry is an empty list.
std::vector<TimeWindow> WeekGridEdit::day(const WeekDraft& week, int weekday) {
    auto found = week.spans.find(weekday);
    return found == week.spans.end() ? std::vector<TimeWindow>{} : found->second;
}

void WeekGridEdit::write(WeekDraft& week, int weekday, const std::vector<TimeWindow>& spans) {
    week.set(spans, weekday);
}

}  // namespace kestrova
