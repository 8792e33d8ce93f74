/*
 * Supplies pictures of the rule editor and of its week sheet, all starting from a sample whose
 * first target has a rule that varies by day. The editor is built over the model and finds its
 * target by id. The week sheet instead works on a private draft copied from that rule's windows,
 * so nothing done in it is written to the model here.
 */
#include <memory>

#include "app/views/editor/RuleEditor.h"
#include "app/views/editor/WeekSheet.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"

namespace kestrova::app {

namespace {

// The sample, with the first target's rule differing by day: workday evenings, weekend
// mornings and a weekend night that runs past midnight, and a budget per weekday.
SharedState editorState() {
    SharedState state = PreviewModel::sample();
    // Times are minutes from midnight: 1080 to 1320 is 18:00 to 22:00. A window ends at 1440 at
    // the latest here, so a night running to 01:00 takes two: 1260 to 1440 on the weekend days,
    // then 0 to 60 on the days after them, Sunday and Monday.
    state.config.targets[0].rule = Rule{{{1080, 1320, Weekdays::workdays},
                                         {600, 720, Weekdays::weekend},
                                         {1260, 1440, Weekdays::weekend},
                                         {0, 60, Weekdays{Weekdays::sunday, Weekdays::monday}}},
                                        60,
                                        std::vector<std::int64_t>{90, 45, 45, 45, 45, 60, 90}};
    return state;
}

QWidget* weekSheet(PreviewModel& preview, std::optional<int> day) {
    const SharedState& state = preview.model().state();
    // Both lambdas share ownership of the draft, so it outlives this function and a change made
    // through one is seen by the other. The rule must be present, which editorState ensures.
    auto week = std::make_shared<WeekDraft>(state.config.targets[0].rule->windows);
    const WeekBinding binding{[week] { return *week; },
                              [week](const WeekDraft& changed) { *week = changed; }};
    const Calendar& calendar = preview.calendar();
    auto* sheet = new WeekSheet(binding, calendar.weekday(preview.model().now()), calendar);
    // Tests whether a day was given, not its value; without one the sheet keeps the selection it
    // starts with.
    if (day) {
        sheet->select(day);
    }
    return sheet;
}

}  // namespace

std::vector<ScreenPreview> editorPreviews() {
    return {
        {"rule-editor",
         {QSize(720, 1620), QSize(720, 720)},
         [](PreviewModel& preview) {
             return new RuleEditor(preview.model(), preview.model().state().config.targets[0].id);
         },
         editorState},
        {"week-sheet",
         {QSize(WeekSheet::sheetWidth, WeekSheet::sheetHeight)},
         [](PreviewModel& preview) { return weekSheet(preview, std::nullopt); },
         editorState},
        {"week-sheet-day",
         {QSize(WeekSheet::sheetWidth, WeekSheet::sheetHeight)},
         [](PreviewModel& preview) { return weekSheet(preview, 7); },
         editorState},
    };
}

}  // namespace kestrova::app
