/*
 * Lets tests drive the rule editor without a real model. A test fills the backend's state and
 * scripted answers, hands the backend to the editor, acts on it, then compares the recorded calls
 * with the ones it expects. Recording a call does not change the state, so a test that needs the
 * effect of an accepted change must set it itself. The helpers below build ids, rules, targets and
 * a calendar that come out the same on each run.
 */
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/views/editor/RuleEditorBackend.h"
#include "foundation/Calendar.h"
#include "core/model/PendingChange.h"
#include "core/model/Target.h"

namespace kestrova::app::testing {

// One call the editor made, in a form tests compare.
struct EditorCall {
    std::string operation;  // "setUtility", "propose", "removeTarget", "apply"
    // Filled for "propose" and "apply" only, as is the nickname; tier is filled only by
    // "setUtility", and others only by "apply". The target's id is not recorded.
    std::optional<Rule> rule;
    std::string nickname;
    std::optional<Utility> tier;
    std::vector<Uuid> others;

    friend bool operator==(const EditorCall&, const EditorCall&) = default;
};

// A model stand-in: holds the state, answers with scripted results and records calls.
class RecordingBackend final : public RuleEditorBackend {
public:
    // Returns the member itself, so a later change to state_ shows at the next read.
    const SharedState& state() const override { return state_; }
    Date now() const override { return now_; }
    ProposalResult setUtility(Utility level, const Uuid&) override {
        calls.push_back({"setUtility", std::nullopt, {}, level, {}});
        return utilityAnswer;
    }
    ProposalResult propose(const Rule& rule, const std::string& nickname, const Uuid&) override {
        calls.push_back({"propose", rule, nickname, std::nullopt, {}});
        return proposeAnswer;
    }
    ProposalResult removeTarget(const Uuid&) override {
        calls.push_back({"removeTarget", std::nullopt, {}, std::nullopt, {}});
        return removeAnswer;
    }
    ApplyOutcome apply(const Rule& rule, const std::string& nickname, const Uuid&,
                       const std::vector<Uuid>& others) override {
        calls.push_back({"apply", rule, nickname, std::nullopt, others});
        return applyAnswer;
    }

    SharedState state_;
    // Stands still unless a test moves it.
    Date now_ = Date::fromSeconds(1'797'260'400);  // 10:00 on Monday 14 December 2026, New York
    ProposalResult utilityAnswer = ProposalResult::unchanged();
    ProposalResult proposeAnswer = ProposalResult::unchanged();
    ProposalResult removeAnswer = ProposalResult::unchanged();
    ApplyOutcome applyAnswer;
    // Grows in call order and is not cleared between actions.
    std::vector<EditorCall> calls;
};

// The same n gives the same id, so a test can name a target again. Only the low byte of n is kept:
// 256 would repeat the id of 0.
inline Uuid editorUuid(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0xED;
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

// Open 9:00 to 17:00 on workdays with a daily budget.
inline Rule workdayRule(std::int64_t budget) {
    return Rule{{{540, 1020, Weekdays::workdays}}, budget, std::nullopt};
}

inline Target editorTarget(int n, std::optional<Rule> rule = std::nullopt,
                           std::optional<Utility> tier = std::nullopt) {
    Target target;
    target.id = editorUuid(n);
    target.kind = TargetKind::macApp("org.example.app" + std::to_string(n));
    target.systemName = "App " + std::to_string(n);
    target.rule = std::move(rule);
    target.utilityLevel = tier;
    return target;
}

// The id is random, so two changes built alike still differ. The earlier date is 3600 seconds
// before `at`.
inline PendingChange pendingChange(PendingKind kind, Date at) {
    return {Uuid::random(), std::move(kind), at.adding(-3600), at};
}

// The zone in which the backend's fixed time reads 10:00 on a Monday.
inline Calendar editorCalendar() {
    return Calendar("America/New_York", "en_US");
}

}  // namespace kestrova::app::testing
