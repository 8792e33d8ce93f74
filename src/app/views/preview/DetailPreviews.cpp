/*
 * Previews the detail area: the rules page with and without a finished guide, the target hero in
 * nine statuses, the record card and the usage section. withRecord and sampleUsage make up the
 * past days that the last two show. Targets are picked by their position in the sample, so
 * reordering or shortening its list changes what these previews show, and index 10 must exist.
 */
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/detail/RecordSection.h"
#include "app/views/detail/RulesDetail.h"
#include "app/views/detail/UsageSection.h"
#include "app/views/hero/HeroRows.h"
#include "app/views/hero/TargetHero.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "app/views/sheetkit/TileLookup.h"
#include "ui/Ember.h"

namespace kestrova::app {

namespace {

// The detail area beside the 340-wide sidebar in the main window's two preview sizes.
const std::vector<QSize> detailSizes{QSize(759, 660), QSize(559, 540)};
// The sidebar's list column: 340 wide less 16 on each side.
constexpr int listWidth = 308;

// Stacks the children above a stretch that is the last item in the layout. A margin of 16 in a 340
// wide preview leaves the children the list's 308.
QWidget* column(std::initializer_list<QWidget*> children, int margin) {
    auto* box = new QWidget;
    box->setPalette(Ember::darkPalette());
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(12);
    for (QWidget* child : children) {
        layout->addWidget(child);
    }
    layout->addStretch(1);
    return box;
}

// Reports no selected target and ignores both selections and requests to add.
RulesDetail* detail(PreviewModel& preview) {
    AppModel& model = preview.model();
    return new RulesDetail(
        model, {[] { return std::optional<Uuid>(); }, [](const Uuid&) {}, [](AddChoice) {}});
}

// The sample with a week behind it: budgets kept, time held shut, changes waited out.
SharedState withRecord() {
    SharedState state = PreviewModel::sample();
    const std::string chat = state.config.targets[1].id.text();
    const std::string videos = state.config.targets[0].id.text();
    for (int day = 6; day <= 14; ++day) {
        // Days are padded to two digits, so the 6th becomes "2026-12-06" and the keys sort by
        // date.
        const std::string key = "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        DayRecord& record = state.runtime.days[key];
        record.targets[chat].openMinutes = 40;
        // Grows by a minute a day, from 31 on the 6th to 39 on the 14th.
        record.targets[videos].shieldedMinutes = 25 + day;
    }
    // These days were already made by the loop, so the lines add to their records rather than
    // starting new ones.
    state.runtime.days["2026-12-10"].targets[chat].anchoredMinutes = 90;
    state.runtime.days["2026-12-13"].targets[chat].anchoredMinutes = 50;
    state.runtime.days["2026-12-11"].cancelled = 2;
    state.runtime.days["2026-12-12"].landed = 1;
    state.runtime.days["2026-12-12"].longestAnchorMinutes = 150;
    return state;
}

// Fourteen days of counted use, a gap and a day-light change among them.
UsageHistory sampleUsage() {
    // Use is stored under target ids from a fresh sample, so it matches the model's targets only
    // as long as sample() gives the same ids each time.
    const SharedState state = PreviewModel::sample();
    const auto& targets = state.config.targets;
    UsageHistory history;
    const int minutes[] = {35, 60, 0, 20, 95, 40, 0, 0, 70, 55, 30, 110, 45, 25};
    for (int i = 0; i < 14; ++i) {
        const int day = i + 1;
        const std::string key = "2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        // A day without use gets no entry at all, rather than one of zero. That leaves out the
        // 3rd, 7th and 8th.
        if (minutes[i] == 0) {
            continue;
        }
        // Minutes become seconds, split 60, 30 and 10 percent over three targets. The 35 minutes
        // of the 1st give 1260, 630 and 210 seconds.
        history.days[key][targets[0].id] = minutes[i] * 60.0 * 0.6;
        history.days[key][targets[8].id] = minutes[i] * 60.0 * 0.3;
        history.days[key][targets[3].id] = minutes[i] * 60.0 * 0.1;
    }
    history.days["2026-12-14"][targets[1].id] = 50;  // under a minute: no row
    return history;
}

}  // namespace

std::vector<ScreenPreview> detailPreviews() {
    return {
        {"rules-detail-hero", detailSizes,
         [](PreviewModel& preview) {
             preview.model().finishGuide(Half::rules);
             return detail(preview);
         },
         [] { return PreviewModel::sample(); }},
        {"rules-detail-guide", detailSizes, [](PreviewModel& preview) { return detail(preview); },
         [] {
             // Without rules the waiting changes have nothing to refer to, so both are cleared;
             // the maker also leaves the guide unfinished.
             SharedState state = PreviewModel::sample();
             for (Target& target : state.config.targets) {
                 target.rule.reset();
             }
             state.pending.clear();
             return state;
         }},
        {"target-hero-statuses",
         {QSize(468, 1520)},
         [](PreviewModel& preview) {
             const SharedState& state = preview.model().state();
             const auto& targets = state.config.targets;
             RuntimeState runtime;
             // Marks the ninth target as warned on the 14th, so its hero differs from the other
             // open ones by more than its time.
             runtime.warned[targets[8].id.text()] = "2026-12-14";
             const Date now = preview.model().now();
             // Points into the model's targets, so the state must not change while the heroes are
             // being filled.
             const std::vector<std::pair<const Target*, TargetStatus>> shown{
                 {&targets[1], TargetStatus::open(17 * 60)},
                 {&targets[8], TargetStatus::open(23 * 60)},
                 {&targets[9], TargetStatus::open(1440)},
                 {&targets[0], TargetStatus::closed({18 * 60, 0})},
                 {&targets[7], TargetStatus::exhausted(NextOpen{20 * 60, 1})},
                 {&targets[3], TargetStatus::exhausted(std::nullopt)},
                 {&targets[4], TargetStatus::anchored()},
                 {&targets[6], TargetStatus::unconfigured()},
                 {&targets[10], TargetStatus::blockedAllDay()},
             };
             auto* box = column({}, 24);
             // column() always gives its box a QVBoxLayout, which makes this cast valid.
             auto* layout = static_cast<QVBoxLayout*>(box->layout());
             for (const auto& [target, status] : shown) {
                 auto* hero = new TargetHero(tileLookup(preview.model().appInfo()), box);
                 // 420 and the margin of 24 on both sides make up the preview's width of 468.
                 hero->setFixedWidth(420);
                 // Used time in seconds: 86 minutes, or 5160, for the warned target and 12 and a
                 // half minutes, or 750, for the others.
                 const std::int64_t used = target == &targets[8] ? 86 * 60 : 12 * 60 + 30;
                 hero->show(
                     HeroRows::card({target, status, &runtime, used, now}, preview.calendar()));
                 // The stretch is the last item, so inserting at count() - 1 puts each hero just
                 // above it and keeps them in the order of `shown`.
                 layout->insertWidget(layout->count() - 1, hero);
             }
             return box;
         }},
        {"record-card",
         {QSize(listWidth + 32, 400)},
         [](PreviewModel& preview) { return column({new RecordSection(preview.model())}, 16); },
         withRecord},
        {"usage-section",
         {QSize(listWidth + 32, 440)},
         [](PreviewModel& preview) {
             // The history comes from a function given to the section, so the preview shows
             // made-up use instead of counted use.
             return column({new UsageSection(preview.model(), [] { return sampleUsage(); })}, 16);
         }},
    };
}

}  // namespace kestrova::app
