#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/views/editor/DraftWindow.h"
#include "app/views/editor/RuleEditorBackend.h"
#include "foundation/Calendar.h"
#include "core/model/PendingChange.h"
#include "core/model/RuleSuggestion.h"
#include "core/model/Target.h"
#include "core/model/WeekDraft.h"

namespace kestrova::app {

// The rule editor of one target without its widgets: the edit in progress, what it
// would save, what saving will do, and the save, removal and apply paths, all through
// the backend. Nothing is stored until a save. Main thread only.
class RuleEditorModel {
public:
    static constexpr std::int64_t defaultBudget = 30;

    // What saving would do, as the banner above the Save button says it.
    struct Effect {
        enum class Case { loosening, error, noChanges, nicknameOnly, tightening };
        Case kind = Case::noChanges;
        Date at;                   // loosening: when it lands
        std::string message;       // error: the validation message
        bool tierChanges = false;  // nicknameOnly: a tier change applies at once too

        friend bool operator==(const Effect&, const Effect&) = default;
    };
    enum class Tone { pending, ember, faint, muted, moss };
    struct Banner {
        std::string symbol;
        std::string text;
        Tone tone = Tone::faint;
    };

    RuleEditorModel(RuleEditorBackend& backend, Uuid targetID, Calendar calendar);

    // --- View state ------------------------------------------------------------------
    std::string nickname;
    std::vector<DraftWindow> drafts;
    std::int64_t budget = defaultBudget;
    bool budgetByDay = false;
    std::vector<std::int64_t> dayBudgets = std::vector<std::int64_t>(7, defaultBudget);
    bool byDay = false;
    bool loaded = false;
    bool showApply = false;
    std::optional<std::vector<Uuid>> applyTo;
    bool showWeek = false;
    std::optional<std::string> saved;
    bool confirmRemove = false;
    Utility tier = Utility::useful;
    bool tierTouched = false;
    bool confirmBlockEssential = false;

    const Uuid& targetID() const { return targetID_; }
    const Calendar& calendar() const { return calendar_; }

    // --- Loading and wholesale edits -------------------------------------------------
    // Fills the state from the target the first time; later, a draft still equal to what
    // it was filled from follows the stored or waiting rule when that changes. Does
    // nothing while the target is missing.
    void load();
    void seedBudgets(const Rule& rule);
    void adopt(const Rule& rule);
    void applySuggestion(const RuleSuggestion::Draft& suggestion);

    // --- Derived values --------------------------------------------------------------
    std::optional<Target> target() const;
    std::vector<TimeWindow> windows() const;
    Rule draft() const;
    bool hasChanges() const;
    std::optional<PendingChange> pendingRuleChange() const;
    std::optional<PendingChange> pendingTierChange() const;
    std::optional<Rule> pendingRule() const;
    std::optional<Utility> pendingTier() const;
    std::optional<Utility> answeredTier() const;
    std::optional<Utility> suggestion() const;
    std::optional<RuleSuggestion::Draft> ruleSuggestion() const;
    std::optional<std::string> nicknameOffer() const;
    std::optional<std::string> caution() const;
    // Save is offered: something may change and the draft is valid.
    bool canSave() const;
    // Some draft runs past midnight.
    bool hasOvernightDraft() const;
    // The target's own name: its system name, else its application id or host.
    std::string systemName() const;
    std::string nicknameNote() const;
    std::optional<std::string> suggestionText() const;

    // --- Bindings --------------------------------------------------------------------
    void setTier(Utility value);
    bool sameEveryDay() const { return !byDay; }
    void setSameEveryDay(bool value);
    bool sameBudgetEveryDay() const { return !budgetByDay; }
    void setSameBudgetEveryDay(bool value);
    std::int64_t dayBudget(std::int64_t weekday) const;
    void setDayBudget(std::int64_t weekday, std::int64_t minutes);
    WeekDraft weekDraft() const;
    void setWeekDraft(const WeekDraft& week);

    // --- Windows card ----------------------------------------------------------------
    // One draft's times or days as its row edits them.
    void setDraftWindow(const Uuid& id, const TimeWindow& window);
    void removeDraft(const Uuid& id);
    // Adds a window: the suggested one or 20:00 to 22:00 every day on an empty list,
    // else the next free stretch on the last draft's days. False when none is free.
    bool addWindow();
    // Other targets whose rule can be taken over: ruled and open at some time.
    std::vector<Target> copyCandidates() const;
    struct CopyItem {
        std::string title;
        Rule rule;
        bool isSuggestion = false;  // a divider follows it
    };
    // The copy menu's items: the suggested first rule, then each candidate's rule.
    std::vector<CopyItem> copyItems() const;
    // The apply row takes only a valid draft.
    bool canApplyToOthers() const { return !draft().validationError(); }

    // --- Budget card -----------------------------------------------------------------
    // "for the whole day" without windows, "across all windows" with them.
    std::string budgetCaption() const;

    // --- Effect and save -------------------------------------------------------------
    Effect effect() const;
    Banner effectBanner() const;
    // Asks first before blocking something the tier marks essential.
    void attemptSave();
    // Whether a save of the draft asks first: it blocks something the tier calls essential.
    bool blocksSomethingEssential() const;
    void save();
    std::string removalNote() const;
    void requestRemove() { confirmRemove = true; }
    void remove();
    std::vector<Target> applyCandidates() const;
    // The apply sheet's choice, taken once the sheet has closed.
    void chooseApply(std::vector<Uuid> ids) { applyTo = std::move(ids); }
    void applySheetClosed();
    void applyToOthers(const std::vector<Uuid>& ids);

private:
    // The tier a save starts from: the waiting tier, else the stored one.
    Utility baselineTier(const Target& target) const;
    Effect waiting() const;
    std::int64_t delaySeconds(const Target& target) const;
    void takeRule(const Rule& rule);
    void tidyDrafts();

    RuleEditorBackend& backend_;
    Uuid targetID_;
    Calendar calendar_;
    // The rule and tier the draft last stood on: the waiting ones, else the stored ones.
    Rule shownRule_{{}, defaultBudget, std::nullopt};
    Utility shownTier_ = Utility::useful;
};

}  // namespace kestrova::app
