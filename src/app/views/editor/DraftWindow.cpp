/*
 * Gives time windows an identity for editing, and joins, orders and unwraps lists of them. The
 * functions work on copies and return new lists, so the caller's drafts change only when it
 * assigns the result. Identities pass through joining and sorting, which lets a row on screen
 * follow its window.
 */
#include "app/views/editor/DraftWindow.h"

#include <algorithm>

#include "core/model/Rule.h"

namespace kestrova::app {

DraftWindow DraftWindow::make(const TimeWindow& window) {
    return {Uuid::random(), window};
}

std::vector<DraftWindow> DraftWindow::make(const std::vector<TimeWindow>& windows) {
    std::vector<DraftWindow> drafts;
    drafts.reserve(windows.size());
    for (const TimeWindow& window : windows) {
        drafts.push_back(make(window));
    }
    return drafts;
}

std::vector<DraftWindow> DraftWindow::joined(const std::vector<DraftWindow>& drafts) {
    std::vector<DraftWindow> ordered = drafts;
    // Stable, so of two equal windows the one listed first comes first and keeps its identity when
    // they join.
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const DraftWindow& a, const DraftWindow& b) { return a.window < b.window; });
    std::vector<DraftWindow> result;
    for (const DraftWindow& draft : ordered) {
        const TimeWindow& w = draft.window;
        // An end before the start means the window runs past midnight; such a draft skips the
        // search and is kept as it is.
        if (w.endMinute >= w.startMinute) {
            // Only the latest draft on the very same days may take this one in.
            auto last = std::find_if(result.rbegin(), result.rend(),
                                     [&](const DraftWindow& r) { return r.window.days == w.days; });
            // Touching is enough: 540-600 followed by 600-660 passes, as 600 >= 600, and becomes
            // 540-660 under the first draft's identity.
            if (last != result.rend() && last->window.endMinute >= last->window.startMinute &&
                last->window.endMinute >= w.startMinute) {
                // The larger end is taken because a later window may lie inside the earlier one:
                // 540-720 followed by 600-660 still ends at 720.
                last->window.endMinute = std::max(last->window.endMinute, w.endMinute);
                continue;
            }
        }
        result.push_back(draft);
    }
    return result;
}

std::vector<DraftWindow> DraftWindow::sorted(const std::vector<DraftWindow>& drafts,
                                             const Calendar& calendar) {
    std::vector<TimeWindow> windows;
    windows.reserve(drafts.size());
    for (const DraftWindow& draft : drafts) {
        windows.push_back(draft.window);
    }
    const std::vector<TimeWindow> order = TimeWindow::grouped(windows, calendar);
    auto position = [&](const DraftWindow& draft) {
        // Looked up by value, so equal windows share a position and the stable sort below keeps
        // their given order. A window not found would get the list's size and sort last.
        return std::find(order.begin(), order.end(), draft.window) - order.begin();
    };
    std::vector<DraftWindow> result = drafts;
    std::stable_sort(result.begin(), result.end(), [&](const DraftWindow& a, const DraftWindow& b) {
        return position(a) < position(b);
    });
    return result;
}

std::vector<TimeWindow> DraftWindow::windows(const std::vector<DraftWindow>& drafts) {
    std::vector<TimeWindow> result;
    result.reserve(drafts.size());
    for (const DraftWindow& draft : drafts) {
        result.push_back(draft.window);
    }
    return result;
}

// The result can be longer than the drafts, so its indexes do not match theirs.
std::vector<TimeWindow> DraftWindow::split(const std::vector<DraftWindow>& drafts) {
    std::vector<TimeWindow> result;
    for (const DraftWindow& draft : drafts) {
        for (const TimeWindow& piece : draft.window.split()) {
            result.push_back(piece);
        }
    }
    return result;
}

// Budgets play no part in a rule's validation, so any budget will do here.
std::optional<std::string> DraftWindow::validationError(const std::vector<TimeWindow>& windows) {
    return Rule{windows, 0, std::nullopt}.validationError();
}

}  // namespace kestrova::app
