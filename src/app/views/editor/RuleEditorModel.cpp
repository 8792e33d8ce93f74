/*
 * Holds the unsaved edit of one target's rule, tier and nickname, foretells what saving it would
 * do, and sends it to the backend. load() fills the edit state first and is called again after
 * outside changes, following them only where the user has changed nothing. Everything is measured
 * against a baseline: the change that already waits, else the stored value. draft() turns the edit
 * state into a Rule, from which the change check, the effect banner and the save all work. Target
 * lookups go back to the backend's state, so a target that has vanished shows up as an empty
 * optional. Saving, removing and applying leave their outcome as a sentence in saved.
 */
#include "app/views/editor/RuleEditorModel.h"

#include <algorithm>

#include "foundation/Unicode.h"
#include "core/model/AppUtility.h"
#include "core/model/ConfigLookup.h"
#include "core/model/UtilityText.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

namespace {

// An empty list gives false, so a rule without windows counts as the same every day.
bool differsByDay(const std::vector<TimeWindow>& windows) {
    return std::any_of(windows.begin(), windows.end(),
                       [](const TimeWindow& w) { return w.days != Weekdays::everyDay; });
}

bool differsByDay(const std::vector<DraftWindow>& drafts) {
    return std::any_of(drafts.begin(), drafts.end(),
                       [](const DraftWindow& d) { return d.window.days != Weekdays::everyDay; });
}

// A target that never got a tier is treated as useful; answeredTier() is what tells this default
// apart from a real choice.
Utility storedTier(const Target& target) {
    return target.utilityLevel.value_or(Utility::useful);
}

}  // namespace

// Nothing is read here: the edit state stays at its defaults until load() runs. The backend is
// held by reference and must outlive the model.
RuleEditorModel::RuleEditorModel(RuleEditorBackend& backend, Uuid targetID, Calendar calendar)
    : backend_(backend), targetID_(targetID), calendar_(std::move(calendar)) {}

// --- Loading ---------------------------------------------------------------------------

void RuleEditorModel::load() {
    // When the target is gone the edit state stays as it was, and loaded is not set.
    const auto found = target();
    if (!found) {
        return;
    }
    // The waiting rule wins over the stored one, so the editor shows what will hold once the
    // change lands. A target with neither starts with no windows and the default budget.
    const Rule rule =
        pendingRule().value_or(found->rule.value_or(Rule{{}, defaultBudget, std::nullopt}));
    const Utility baseTier = pendingTier().value_or(storedTier(*found));
    if (!loaded) {
        loaded = true;
        // The nickname is read on the first load only; later loads leave the field as the user has
        // it.
        nickname = found->nickname;
        tier = baseTier;
        takeRule(rule);
    } else {
        // What the draft started from changed under it (a waiting change cancelled or
        // landed, a save from elsewhere): a draft the user has not touched follows it.
        if (!rule.isEquivalent(shownRule_) && draft().isEquivalent(shownRule_)) {
            takeRule(rule);
        }
        // The tier follows on its own, apart from the rule. With useful shown and still selected,
        // a change of the base to essential moves the selection along; had the user picked another
        // tier, that pick stays.
        if (baseTier != shownTier_ && tier == shownTier_) {
            tier = baseTier;
        }
    }
    // Both are recorded even when the draft did not follow, so the next load measures "untouched"
    // against the newest base and not against the one first shown.
    shownRule_ = rule;
    shownTier_ = baseTier;
}

void RuleEditorModel::seedBudgets(const Rule& rule) {
    const auto& perDay = rule.budgetByWeekday;
    // Per-day budgets count only when there are exactly seven; any other size falls back to the
    // daily budget for all days.
    const bool seven = perDay && perDay->size() == 7;
    // Looks for two neighbouring days that differ, which exists exactly when the seven are not all
    // equal: 60, 60, 60, 60, 60, 120, 120 turns the per-day mode on, seven times 60 leaves it off.
    budgetByDay = seven && std::adjacent_find(perDay->begin(), perDay->end(),
                                              std::not_equal_to<>()) != perDay->end();
    // Filled with seven entries in either case, because dayBudget() and setDayBudget() index into
    // it by weekday.
    dayBudgets = seven ? *perDay : std::vector<std::int64_t>(7, rule.dailyBudgetMinutes);
}

// Replaces the windows and budgets of the draft. The nickname and tier stay, and nothing reaches
// the backend until a save.
void RuleEditorModel::adopt(const Rule& rule) {
    takeRule(rule);
}

// The budget is taken as stored: a never-allowed rule (0) stays never allowed rather
// than opening up to a default the user never chose.
void RuleEditorModel::takeRule(const Rule& rule) {
    // A negative budget is raised to 0; 0 itself passes through.
    budget = std::max<std::int64_t>(0, rule.representativeBudget());
    seedBudgets(rule);
    drafts = DraftWindow::make(TimeWindow::grouped(TimeWindow::folded(rule.windows), calendar_));
    byDay = differsByDay(rule.windows);
}

void RuleEditorModel::applySuggestion(const RuleSuggestion::Draft& suggestion) {
    budget = suggestion.budgetMinutes;
    // The suggestion has one budget for all days, so the per-day mode goes off and the seven
    // entries are brought in line with it.
    budgetByDay = false;
    dayBudgets.assign(7, suggestion.budgetMinutes);
    if (suggestion.window) {
        // The suggested window joins those already drafted instead of replacing them, hence the
        // tidying, and byDay is judged again on the tidied result.
        drafts.push_back(DraftWindow::make(*suggestion.window));
        tidyDrafts();
        byDay = differsByDay(drafts);
    }
}

void RuleEditorModel::tidyDrafts() {
    // Joining comes before sorting, since it can change which rows there are and where they start.
    drafts = DraftWindow::sorted(DraftWindow::joined(drafts), calendar_);
}

// --- Derived values --------------------------------------------------------------------

std::optional<Target> RuleEditorModel::target() const {
    return ConfigLookup::target(backend_.state().config, targetID_);
}

std::vector<TimeWindow> RuleEditorModel::windows() const {
    return DraftWindow::split(drafts);
}

Rule RuleEditorModel::draft() const {
    Rule rule{windows(), budget, std::nullopt};
    // The per-day values are kept while the mode is off, but they enter the rule only when it is
    // on.
    if (budgetByDay) {
        rule.budgetByWeekday = dayBudgets;
    }
    return rule.normalized();
}

bool RuleEditorModel::hasChanges() const {
    const auto found = target();
    if (!found) {
        return false;
    }
    // What saving would change is measured from what already waits, when something does:
    // saving the waiting rule or tier again changes nothing (its wait is kept).
    const std::optional<Rule> baseline = pendingRule() ? pendingRule() : found->rule;
    // A target with neither a stored nor a waiting rule always has something to save, even if the
    // user touched nothing.
    if (!baseline || !draft().isEquivalent(*baseline)) {
        return true;
    }
    // Compared after trimming, so blanks typed around the stored name are no change.
    if (Unicode::trimmed(nickname) != found->nickname) {
        return true;
    }
    // Choosing the stored tier while another one waits withdraws the waiting one.
    return tier != baselineTier(*found);
}

// Returns a copy of the first waiting rule change for this target, so the result stays valid after
// a write alters the backend's list.
std::optional<PendingChange> RuleEditorModel::pendingRuleChange() const {
    for (const PendingChange& change : backend_.state().pending) {
        if (const auto* set = change.kind.as<PendingKind::SetRule>();
            set && set->targetID == targetID_) {
            return change;
        }
    }
    return std::nullopt;
}

std::optional<PendingChange> RuleEditorModel::pendingTierChange() const {
    for (const PendingChange& change : backend_.state().pending) {
        if (const auto* set = change.kind.as<PendingKind::SetUtility>();
            set && set->targetID == targetID_) {
            return change;
        }
    }
    return std::nullopt;
}

std::optional<Rule> RuleEditorModel::pendingRule() const {
    if (const auto change = pendingRuleChange()) {
        // The pointer from as() leads into the local copy of the change, so the rule is copied out
        // before that copy ends. The cast cannot miss, as pendingRuleChange() returns only SetRule
        // changes.
        return change->kind.as<PendingKind::SetRule>()->rule;
    }
    return std::nullopt;
}

std::optional<Utility> RuleEditorModel::pendingTier() const {
    if (const auto change = pendingTierChange()) {
        return change->kind.as<PendingKind::SetUtility>()->level;
    }
    return std::nullopt;
}

// Tells whether the user has answered the tier question at all. The useful that load() fills in
// for a target without a tier is no answer until setTier() has run.
std::optional<Utility> RuleEditorModel::answeredTier() const {
    const auto found = target();
    if (!found || (!found->utilityLevel && !tierTouched)) {
        return std::nullopt;
    }
    return tier;
}

// Depends on the stored tier alone: picking one in the editor does not end the suggestion, storing
// one does.
std::optional<Utility> RuleEditorModel::suggestion() const {
    const auto found = target();
    if (!found || found->utilityLevel) {
        return std::nullopt;
    }
    if (const auto advice = AppUtility::suggestion(*found)) {
        return advice->utility;
    }
    return std::nullopt;
}

// Offers nothing while a rule change waits. The answered tier is passed along, so a pick that is
// not yet saved already counts.
std::optional<RuleSuggestion::Draft> RuleEditorModel::ruleSuggestion() const {
    const auto found = target();
    if (!found || pendingRule()) {
        return std::nullopt;
    }
    return RuleSuggestion::suggestion(*found, answeredTier());
}

std::optional<std::string> RuleEditorModel::suggestionText() const {
    const auto offer = ruleSuggestion();
    const auto found = target();
    if (!offer || !found) {
        return std::nullopt;
    }
    return RuleSuggestion::offer(*offer, found->isCounted(), calendar_);
}

// A name is offered only while the field is empty or blank, so the offer never competes with one
// the user typed.
std::optional<std::string> RuleEditorModel::nicknameOffer() const {
    const auto found = target();
    if (!found || !Unicode::trimmed(nickname).empty()) {
        return std::nullopt;
    }
    return AppUtility::offeredNickname(*found);
}

// An unrestricted draft blocks nothing and needs no caution. The text uses the tier selected in
// the editor, saved or not, and blocksSomethingEssential() relies on this same result.
std::optional<std::string> RuleEditorModel::caution() const {
    const auto found = target();
    if (!found || draft().isEquivalent(Rule::unrestricted)) {
        return std::nullopt;
    }
    std::optional<std::string> detail;
    if (const auto advice = AppUtility::suggestion(*found)) {
        detail = advice->detail;
    }
    return UtilityText::blocking(found->displayName(), tier, detail);
}

bool RuleEditorModel::canSave() const {
    return hasChanges() && !draft().validationError();
}

bool RuleEditorModel::hasOvernightDraft() const {
    return std::any_of(drafts.begin(), drafts.end(), [](const DraftWindow& d) {
        // Minutes count from midnight, so 1320 to 420 runs from 22:00 to 07:00 and is overnight,
        // while 1200 to 1320 is not. Equal start and end do not count as overnight.
        return d.window.endMinute < d.window.startMinute;
    });
}

// An absent and an empty system name are treated alike: both fall back to the text of the target's
// kind.
std::string RuleEditorModel::systemName() const {
    const auto found = target();
    if (!found) {
        return {};
    }
    if (found->systemName && !found->systemName->empty()) {
        return *found->systemName;
    }
    return found->kind.text();
}

std::string RuleEditorModel::nicknameNote() const {
    std::string note = "The nickname shows on the shield card, the tray menu and the widget.";
    if (!Unicode::trimmed(nickname).empty()) {
        note += " Empty it to go back to " + systemName() + ".";
    }
    return note;
}

// --- Bindings --------------------------------------------------------------------------

void RuleEditorModel::setTier(Utility value) {
    tier = value;
    // Set even when the value equals the current one, so confirming the preselected tier counts as
    // an answer too.
    tierTouched = true;
}

void RuleEditorModel::setSameEveryDay(bool value) {
    byDay = !value;
    if (value) {
        for (DraftWindow& draft : drafts) {
            // Windows that were apart only by their days can now overlap: Monday 1200 to 1320 and
            // Tuesday 1260 to 1380 share an hour once both are daily, which is why joining
            // follows. Switching back to per-day mode does not restore the old days.
            draft.window.days = Weekdays::everyDay;
        }
        drafts = DraftWindow::joined(drafts);
    }
}

void RuleEditorModel::setSameBudgetEveryDay(bool value) {
    budgetByDay = !value;
    if (!value) {
        // Entering per-day mode starts every day from the common budget, overwriting per-day
        // values left from earlier.
        dayBudgets.assign(7, budget);
    }
}

std::int64_t RuleEditorModel::dayBudget(std::int64_t weekday) const {
    // Weekdays count from 1, so 1 to 7 map to entries 0 to 6. Anything outside, such as 0 or 8,
    // reads the common budget here and is ignored by setDayBudget().
    const std::int64_t index = weekday - 1;
    if (index >= 0 && index < std::int64_t(dayBudgets.size())) {
        return dayBudgets[std::size_t(index)];
    }
    return budget;
}

void RuleEditorModel::setDayBudget(std::int64_t weekday, std::int64_t minutes) {
    const std::int64_t index = weekday - 1;
    if (index >= 0 && index < std::int64_t(dayBudgets.size())) {
        dayBudgets[std::size_t(index)] = minutes;
    }
}

WeekDraft RuleEditorModel::weekDraft() const {
    return WeekDraft(windows());
}

// The way back from weekDraft(): the week's windows replace all drafts, folded and grouped as
// takeRule() does with a stored rule. Here byDay is judged on the regrouped windows.
void RuleEditorModel::setWeekDraft(const WeekDraft& week) {
    const auto regrouped = TimeWindow::grouped(TimeWindow::folded(week.windows()), calendar_);
    drafts = DraftWindow::make(regrouped);
    byDay = differsByDay(regrouped);
}

// --- Windows card ----------------------------------------------------------------------

void RuleEditorModel::setDraftWindow(const Uuid& id, const TimeWindow& window) {
    // An unknown id changes nothing. Rows are neither joined nor sorted here, so they keep their
    // places while being edited; tidyDrafts() does that before a save or an apply.
    for (DraftWindow& draft : drafts) {
        if (draft.id == id) {
            draft.window = window;
        }
    }
}

void RuleEditorModel::removeDraft(const Uuid& id) {
    std::erase_if(drafts, [&](const DraftWindow& draft) { return draft.id == id; });
}

bool RuleEditorModel::addWindow() {
    std::optional<TimeWindow> window;
    if (drafts.empty()) {
        const auto suggested = ruleSuggestion();
        // Without a suggested window the first one runs from 1200 to 1320, 20:00 to 22:00, every
        // day.
        window = suggested && suggested->window ? *suggested->window
                                                : TimeWindow{1200, 1320, Weekdays::everyDay};
    } else {
        // Further windows take the days of the last row and the next free time beside all the
        // others. False is returned, with the drafts unchanged, when there is none.
        window = TimeWindow::nextFree(windows(), drafts.back().window.days);
    }
    if (!window) {
        return false;
    }
    drafts.push_back(DraftWindow::make(*window));
    // Sorted but not joined, so the new window keeps a row of its own.
    drafts = DraftWindow::sorted(drafts, calendar_);
    return true;
}

std::vector<Target> RuleEditorModel::copyCandidates() const {
    std::vector<Target> candidates;
    for (const Target& candidate : backend_.state().config.targets) {
        // Only rules that allow some time are worth copying; targets without a rule or with a
        // never-allowed one are left out.
        if (candidate.id != targetID_ && candidate.rule && candidate.rule->isEverAllowed()) {
            candidates.push_back(candidate);
        }
    }
    return candidates;
}

std::vector<RuleEditorModel::CopyItem> RuleEditorModel::copyItems() const {
    std::vector<CopyItem> items;
    if (const auto suggested = ruleSuggestion()) {
        // The suggestion is turned into a full rule so that it can be described and adopted like
        // any other; the true flag marks it apart from the copied ones.
        Rule rule{{}, suggested->budgetMinutes, std::nullopt};
        if (suggested->window) {
            rule.windows.push_back(*suggested->window);
        }
        items.push_back(
            {"Kestrova's starting rule \u00b7 " + TimeFormat::rule(rule, calendar_), rule, true});
    }
    for (const Target& candidate : copyCandidates()) {
        items.push_back(
            {candidate.displayName() + " \u00b7 " + TimeFormat::rule(candidate.rule, calendar_),
             *candidate.rule, false});
    }
    return items;
}

std::string RuleEditorModel::budgetCaption() const {
    return drafts.empty() ? "for the whole day" : "across all windows";
}

// --- Effect ----------------------------------------------------------------------------

Utility RuleEditorModel::baselineTier(const Target& found) const {
    return pendingTier().value_or(storedTier(found));
}

// Hours to seconds: a delay of 24 hours gives 86400.
std::int64_t RuleEditorModel::delaySeconds(const Target& found) const {
    return backend_.state().config.delayHours(found) * 3600;
}

// A change that waits (the rule's or the tier's) makes the whole save a loosening, dated
// by the latest landing. A waiting change the save leaves alone keeps its own date,
// and a tier raised at once already sets the rule's delay.
RuleEditorModel::Effect RuleEditorModel::effect() const {
    const auto found = target();
    const Rule rule = draft();
    // Checked before anything else, so an invalid draft shows its error even when nothing else
    // could be said about it.
    if (auto error = rule.validationError()) {
        return {Effect::Case::error, {}, *error, false};
    }
    if (!found) {
        return {};
    }
    if (!hasChanges()) {
        return waiting();
    }
    const Date now = backend_.now();
    std::optional<Date> landing;
    // Keeps the latest of all dates handed to it: a rule landing Tuesday 18:00 and a tier landing
    // Wednesday 10:00 give Wednesday 10:00.
    auto waitsUntil = [&](Date at) { landing = landing ? std::max(*landing, at) : at; };

    // A copy of the target as it will stand right after the save. Only a tier that applies now
    // changes it; a queued tier leaves the present one, and with it the present delay, in force.
    Target afterTier = *found;
    bool tierInstant = false;
    if (tier != baselineTier(*found)) {
        switch (Policy::plan(tier, *found, pendingTierChange().has_value())) {
            case UtilityPlan::queue:
                waitsUntil(now.adding(double(delaySeconds(*found))));
                break;
            case UtilityPlan::applyNow:
                tierInstant = true;
                afterTier.utilityLevel = tier;
                break;
            case UtilityPlan::unchanged:
                break;
        }
    } else if (const auto waiting = pendingTierChange()) {
        waitsUntil(waiting->effectiveAt);
    }

    bool tighter = false;
    const auto waitingRule = pendingRuleChange();
    // The order of these tests matters. A draft equal to the waiting rule keeps that date; one
    // equal to the stored rule loosens nothing, even if another rule waits; only what is left is
    // classified.
    if (waitingRule && found->rule && rule.isEquivalent(*pendingRule())) {
        waitsUntil(waitingRule->effectiveAt);
    } else if (found->rule && rule.isEquivalent(*found->rule)) {
        // the rule stays
    } else if (Policy::classify(rule, &*found) == ChangeClass::tightening) {
        tighter = true;
    } else {
        // The delay is taken from afterTier, matching save(), which sends the tier before the
        // rule.
        waitsUntil(now.adding(double(delaySeconds(afterTier))));
    }

    // Any wait outranks a tightening: a tighter rule saved with a queued tier is still reported as
    // a loosening with the tier's date.
    if (landing) {
        return {Effect::Case::loosening, *landing, {}, false};
    }
    if (tighter) {
        return {Effect::Case::tightening, {}, {}, false};
    }
    // Reached when the rule stays and nothing waits; tierInstant tells the banner whether to
    // mention the tier beside the name.
    return {Effect::Case::nicknameOnly, {}, {}, tierInstant};
}

// Nothing to save, though a change may still wait: the banner keeps saying when it lands.
RuleEditorModel::Effect RuleEditorModel::waiting() const {
    std::optional<Date> landing;
    for (const auto& change : {pendingRuleChange(), pendingTierChange()}) {
        if (change) {
            landing = landing ? std::max(*landing, change->effectiveAt) : change->effectiveAt;
        }
    }
    if (!landing) {
        return {};
    }
    return {Effect::Case::loosening, *landing, {}, false};
}

RuleEditorModel::Banner RuleEditorModel::effectBanner() const {
    const Effect e = effect();
    switch (e.kind) {
        case Effect::Case::loosening:
            return {"clock",
                    "This loosens your rules. It takes effect " +
                        TimeFormat::dateAndTime(e.at, calendar_) +
                        "; until then the current rule holds.",
                    Tone::pending};
        case Effect::Case::error:
            return {"exclamationmark.triangle.fill", e.message, Tone::ember};
        case Effect::Case::noChanges:
            // Leaves the switch for the "No changes." banner below it.
            break;
        case Effect::Case::nicknameOnly:
            return {"textformat",
                    e.tierChanges ? "Only the name or tier changes; that is instant."
                                  : "Only the name changes; that is instant.",
                    Tone::muted};
        case Effect::Case::tightening:
            return {"bolt.fill", "Tighter than now, so it applies the moment you save.",
                    Tone::moss};
    }
    return {"checkmark.circle", "No changes.", Tone::faint};
}

// --- Save, removal and apply -----------------------------------------------------------

bool RuleEditorModel::blocksSomethingEssential() const {
    // Both parts are needed: an essential target whose draft is unrestricted is not blocked and
    // saves without a question.
    return caution() && tier == Utility::essential;
}

void RuleEditorModel::attemptSave() {
    if (blocksSomethingEssential()) {
        // Only raises the flag and stops. The save happens when save() is called after the
        // confirmation, and save() lowers the flag again.
        confirmBlockEssential = true;
        return;
    }
    save();
}

// The tier goes first, so a tier raised at once already sets the rule's delay. A tier
// or rule equal to the one waiting is left alone, so its wait is not restarted.
void RuleEditorModel::save() {
    confirmBlockEssential = false;
    // Tidied before draft() is taken, so overlapping rows go to the backend already joined.
    tidyDrafts();
    // This is a copy from before any write, as are the rule and waitingRule below, so the later
    // comparisons still see the old tier and nickname after the backend has changed.
    const auto found = target();
    if (!found) {
        saved = ProposalResult::unchanged().message(calendar_);
        return;
    }
    const Rule rule = draft();
    const auto waitingRule = pendingRule();
    // When the draft equals the waiting rule, the stored rule is passed to propose() in its place,
    // which is why a stored rule must exist. The call is made in any case, because it also carries
    // the nickname.
    const bool keepsWaitingRule = waitingRule && found->rule && rule.isEquivalent(*waitingRule);

    std::vector<ProposalResult> results;
    if (tier != baselineTier(*found)) {
        results.push_back(backend_.setUtility(tier, targetID_));
    }
    results.push_back(
        backend_.propose(keepsWaitingRule ? *found->rule : rule, nickname, targetID_));
    // A new name is stored at once whatever the rule does, as the banner promised.
    if (Unicode::trimmed(nickname) != found->nickname) {
        results.push_back(ProposalResult::appliedNow());
    }

    // One sentence per distinct outcome: a tier and a rule landing together say it once.
    std::vector<std::string> lines;
    // Unchanged results add no line, so a save that only renames reports just the name's immediate
    // change.
    for (const ProposalResult& result : results) {
        if (result.kind() == ProposalResult::Case::unchanged) {
            continue;
        }
        std::string line = result.message(calendar_);
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.push_back(std::move(line));
        }
    }
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n\n") + line;
    }
    saved = text.empty() ? ProposalResult::unchanged().message(calendar_) : text;
}

std::string RuleEditorModel::removalNote() const {
    const auto found = target();
    if (!found || !found->rule) {
        return "Nothing is enforced yet, so removal is immediate.";
    }
    // The delay is that of the target as stored; a tier picked but not yet saved does not alter
    // the figure.
    return "Removing loosens your rules, so it takes " +
           TimeFormat::delay(backend_.state().config.delayHours(*found)) + ".";
}

void RuleEditorModel::remove() {
    confirmRemove = false;
    saved = backend_.removeTarget(targetID_).message(calendar_);
}

// Unlike copyCandidates(), this takes every other target, with or without a rule, since here they
// receive the rule.
std::vector<Target> RuleEditorModel::applyCandidates() const {
    std::vector<Target> candidates;
    for (const Target& candidate : backend_.state().config.targets) {
        if (candidate.id != targetID_) {
            candidates.push_back(candidate);
        }
    }
    return candidates;
}

void RuleEditorModel::applySheetClosed() {
    showApply = false;
    // No selection and an empty one both mean that the sheet was closed without a choice, and
    // nothing is applied.
    if (!applyTo || applyTo->empty()) {
        applyTo.reset();
        return;
    }
    // The choice is taken out and cleared before applying, so closing the sheet again cannot apply
    // it twice.
    const std::vector<Uuid> ids = std::move(*applyTo);
    applyTo.reset();
    applyToOthers(ids);
}

void RuleEditorModel::applyToOthers(const std::vector<Uuid>& ids) {
    tidyDrafts();
    // The draft goes out as edited, saved or not, to this target and the chosen ones. The tier is
    // not part of the call; only save() sends it.
    saved = backend_.apply(draft(), nickname, targetID_, ids).message(calendar_);
}

}  // namespace kestrova::app
