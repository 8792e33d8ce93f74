#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/kit/WeekGridLayout.h"
#include "core/model/TimeWindow.h"
#include "core/model/WeekDraft.h"

namespace kestrova {

// The keys a focused window block answers.
enum class GridKey { up, down, backspace, forwardDelete, other };

struct GridKeyAction {
    enum class Kind { ignored, nudge, remove };
    Kind kind = Kind::ignored;
    int minutes = 0;
    bool resizeEnd = false;
    friend bool operator==(const GridKeyAction&, const GridKeyAction&) = default;
};

// Arrows move a window by the draft's step, Shift and an arrow moves its end, either
// delete key removes it; only the press counts, never a repeat or a release.
GridKeyAction keyAction(GridKey key, bool shift);

// The week grid's edits: clicks, drags, nudges and removals turned into new day lists
// written into the draft at once. The minute rules (grid, minimum length, neighbours,
// joining) are the draft's own.
class WeekGridEdit {
public:
    static constexpr std::int64_t addedLength = 120;
    static constexpr double dragThreshold = 2;  // points before a press becomes a drag

    struct Drag {
        int weekday = 0;
        int index = 0;
        WeekGridLayout::WindowGrab grab = WeekGridLayout::WindowGrab::move;
        TimeWindow origin;
        std::vector<TimeWindow> base;   // the day as the drag found it
        std::vector<TimeWindow> spans;  // the day as the drag now places it, unjoined
        bool moved = false;
        friend bool operator==(const Drag&, const Drag&) = default;
    };

    explicit WeekGridEdit(WeekMetrics metrics = {}, bool isEditable = true);

    // Editing needs an editable grid and a draft with a window somewhere: a draft
    // without windows is shown open all day and takes no edits.
    bool edits(const WeekDraft& week) const;

    const std::optional<Drag>& drag() const { return drag_; }
    // The position of the block being dragged on the day, if any.
    std::optional<int> dragging(int weekday) const;
    // What a column draws: the drag's placement on its day, else the draft's.
    std::vector<TimeWindow> shown(const WeekDraft& week, int weekday) const;

    // A click on an empty spot `y` points below the column's top.
    void click(WeekDraft& week, int weekday, double y) const;
    void add(WeekDraft& week, int weekday, std::int64_t minute) const;
    // The header's "Add a window": the next free run after the day's last window.
    void addInFirstGap(WeekDraft& week, int weekday) const;

    // A drag change: `startY` is the press's offset inside the block of `height`,
    // `dy` the translation so far; every placement is computed from where it began.
    void dragged(WeekDraft& week, int weekday, int index, double startY, double height, double dy);
    // The release; true when the press did not move the window and the day is to open.
    bool dropped(WeekDraft& week, int weekday, int index, double startY, double height, double dy);

    void nudge(WeekDraft& week, int weekday, int index, int minutes, bool resizeEnd) const;
    void remove(WeekDraft& week, int weekday, int index) const;

private:
    static std::vector<TimeWindow> day(const WeekDraft& week, int weekday);
    static void write(WeekDraft& week, int weekday, const std::vector<TimeWindow>& spans);

    WeekMetrics metrics_;
    bool isEditable_;
    std::optional<Drag> drag_;
};

}  // namespace kestrova
