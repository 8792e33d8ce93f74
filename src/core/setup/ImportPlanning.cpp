/*
 * Works out what an import would do without touching the live state. plan() handles the delay
 * first and then each match in order, and the helpers share one Planning object. Its `working`
 * config takes on each addition and tightening as it is planned, while queued changes stay out, so
 * later steps are judged against the config as it will stand right after applying. Each step may
 * append an edit to replay, an item to show, or both. problem() vets a rule before it becomes a
 * change.
 */
#include <algorithm>
#include <unordered_set>

#include "foundation/Unicode.h"
#include "core/model/ConfigLookup.h"
#include "core/model/Hosts.h"
#include "core/model/UtilityText.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"
#include "core/setup/ConfigImport.h"

namespace kestrova::ConfigImport {

namespace {

using Item = ImportPlan::Item;
using Edit = ImportPlan::Edit;
using Subject = ImportPlan::Subject;
using Outcome = ImportPlan::Outcome;

constexpr double secondsPerHour = 3600;

// What planning carries from step to step.
struct Planning {
    // Used for the pending changes, which the working copy does not contain.
    const SharedState& state;
    Config working;
    ImportPlan plan;
    Date now;
    Date wallNow;
    const Calendar& calendar;

    // Points into working.targets, so it must be fetched anew after a target has been added.
    Target* target(const Uuid& id) {
        const auto found = std::find_if(working.targets.begin(), working.targets.end(),
                                        [&](const Target& t) { return t.id == id; });
        return found == working.targets.end() ? nullptr : &*found;
    }

    // Describes the change against `working` as it is at the call. Take it before applyNow(), or
    // the old value is already gone. The PendingChange is a throwaway that only carries the kind.
    PendingText::Delta delta(const PendingKind& kind) const {
        return PendingText::delta(PendingChange{Uuid::random(), kind, now, now}, working, calendar);
    }

    // Changes the working copy as well as recording the edit, so that the steps that follow see
    // the new value.
    void applyNow(const PendingKind& kind) {
        Policy::apply(PendingChange{Uuid::random(), kind, now, now}, working);
        plan.edits.push_back({Edit::ApplyNow{kind}});
    }

    // The moment the change would land when applied at once.
    Date queue(const PendingKind& kind, double delaySeconds) {
        // The landing counts from the trusted `now`, while the wall clock only stamps when the
        // change was created. `working` is left alone, because the change is not yet in force.
        const auto landing = now.adding(delaySeconds);
        plan.edits.push_back({Edit::Queue{PendingChange{Uuid::random(), kind, wallNow, landing}}});
        return landing;
    }

    void item(std::string name, Subject subject, Outcome outcome,
              std::optional<PendingText::Delta> delta = std::nullopt) {
        plan.items.push_back({std::move(name), subject, std::move(outcome), std::move(delta)});
    }
};

// Runs before the targets so that a raised delay already stands in `working` when their waits are
// read. A shortened delay is queued and stays out of it, so the rest of the file cannot profit
// from the shorter wait.
void planDelay(const ConfigExport& file, Planning& p) {
    const auto wanted = file.loosenDelayHours;
    const auto current = p.working.loosenDelayHours;
    const std::string name = "Loosening delay";
    // Both ends are allowed: 1 and 168 pass, 0 and 169 are skipped with a reason. The rest of the
    // file is still planned.
    if (wanted < shortestDelayHours || wanted > longestDelayHours) {
        p.item(name, Subject::delay,
               Outcome::skipped("The file says " + std::to_string(wanted) +
                                " hours, and the delay runs from " +
                                std::to_string(shortestDelayHours) + " to " +
                                std::to_string(longestDelayHours) + "."));
        return;
    }
    if (wanted == current) {
        return;
    }
    const auto kind = PendingKind::setDelay(wanted);
    auto delta = p.delta(kind);
    // From 24 hours, 48 applies at once and 12 has to wait.
    if (wanted > current) {
        p.applyNow(kind);
        p.item(name, Subject::delay, Outcome::now(), std::move(delta));
        return;
    }
    // A shorter delay belongs to no single target, so it waits for the longest delay of the config
    // and not for that of one target. waitNow() in the apply step uses the same measure.
    const auto landing = p.queue(kind, p.working.longestDelay());
    p.item(name, Subject::delay, Outcome::queued(landing), std::move(delta));
}

void planNickname(const ImportMatch& match, const Uuid& id, Planning& p) {
    auto* target = p.target(id);
    if (!target || !match.exported.nickname) {
        return;
    }
    const auto trimmed = Unicode::trimmed(*match.exported.nickname);
    // A blank nickname in the file does not erase the one set here.
    if (trimmed.empty() || trimmed == target->nickname) {
        return;
    }
    // Copied before the assignment, since the line below shows old and new side by side.
    const auto old = target->nickname;
    target->nickname = trimmed;
    p.plan.edits.push_back({Edit::SetNickname{id, trimmed}});
    // A first nickname yields an edit but no line. That is the case in which headline() finds
    // edits and nothing to count.
    if (!old.empty()) {
        p.item(match.name(), Subject::name, Outcome::now(), PendingText::Delta{old, trimmed});
    }
}

void planHosts(const ImportMatch& match, const Uuid& id, bool isNew, Planning& p) {
    if (!p.target(id) || !match.exported.alsoBlocks) {
        return;
    }
    std::vector<std::string> hosts;
    for (const auto& written : *match.exported.alsoBlocks) {
        const auto host = Hosts::normalize(written);
        // A host that cannot be normalized, or that already belongs to a target, this one
        // included, is dropped without a line.
        if (host && !ConfigLookup::targetForHost(p.working, *host)) {
            hosts.push_back(*host);
        }
    }
    if (hosts.empty()) {
        return;
    }
    auto* target = p.target(id);
    if (!target->also) {
        target->also.emplace();
    }
    for (const auto& host : hosts) {
        target->also->push_back(TargetKind::host(host));
    }
    p.plan.edits.push_back({Edit::Link{id, hosts}});
    // For a new target the line that announces it is enough; only an existing one gets a line for
    // its added hosts.
    if (!isNew) {
        p.item(match.name(), Subject::half, Outcome::now(),
               PendingText::Delta{"Not blocked", UtilityText::list(hosts)});
    }
}

bool tierChangePending(const SharedState& state, const Uuid& id) {
    return std::any_of(state.pending.begin(), state.pending.end(), [&](const PendingChange& c) {
        const auto* change = c.kind.as<PendingKind::SetUtility>();
        return change && change->targetID == id;
    });
}

void planTier(const ImportMatch& match, const Uuid& id, Planning& p) {
    const auto* target = p.target(id);
    if (!target || !match.exported.utility) {
        return;
    }
    const auto level = ExportedTarget::utilityOf(*match.exported.utility);
    const auto kind = PendingKind::setUtility(id, level);
    // The policy decides among three results, and it also has to know whether a tier change for
    // this target is already waiting. That is read from the live state, where the pending list is.
    switch (Policy::plan(level, *target, tierChangePending(p.state, id))) {
        case UtilityPlan::unchanged:
            return;
        case UtilityPlan::applyNow: {
            auto delta = p.delta(kind);
            p.applyNow(kind);
            p.item(match.name(), Subject::tier, Outcome::now(), std::move(delta));
            return;
        }
        case UtilityPlan::queue: {
            // Hours become seconds here: 24 hours give 86400.
            const auto wait = double(p.working.delayHours(*target)) * secondsPerHour;
            const auto landing = p.queue(kind, wait);
            p.item(match.name(), Subject::tier, Outcome::queued(landing), p.delta(kind));
            return;
        }
    }
}

// Leaves at the first thing that settles the matter: no rule in the file, a rule with a problem,
// or one equivalent to the rule in force. Whatever remains is a tightening, which applies now, or
// has to wait. A rejected rule costs only the rule; nickname, hosts and tier of the same entry
// stay planned.
void planRule(const ImportMatch& match, const Uuid& id, bool isNew, Planning& p) {
    const auto* target = p.target(id);
    if (!target || !match.exported.rule) {
        return;
    }
    const auto& rule = *match.exported.rule;
    if (auto trouble = problem(rule)) {
        p.item(match.name(), Subject::rule, Outcome::skipped(std::move(*trouble)));
        return;
    }
    if (target->rule && rule.isEquivalent(*target->rule)) {
        return;
    }
    const auto kind = PendingKind::setRule(id, rule);
    auto delta = p.delta(kind);
    if (Policy::classify(rule, target) == ChangeClass::tightening) {
        p.applyNow(kind);
        // The line for a new target already shows its rule, so a second one would count it twice.
        // A rule that has to wait gets its own line even then, because it carries a landing.
        if (!isNew) {
            p.item(match.name(), Subject::rule, Outcome::now(), std::move(delta));
        }
        return;
    }
    const auto wait = double(p.working.delayHours(*target)) * secondsPerHour;
    const auto landing = p.queue(kind, wait);
    p.item(match.name(), Subject::rule, Outcome::queued(landing), std::move(delta));
}

// The tier goes before the rule, so the rule is classified, and its wait read, on a target that
// already has a tier applied now.
void planTarget(const ImportMatch& match, const Uuid& id, bool isNew, Planning& p) {
    planNickname(match, id, p);
    planHosts(match, id, isNew, p);
    planTier(match, id, p);
    planRule(match, id, isNew, p);
}

// Leaves the rule unset on purpose of the flow: planRule() checks and classifies it afterwards as
// a change of its own. The tier is set right here, so the target starts out with the one from the
// file.
Target newTarget(const ImportMatch& match, const TargetKind& kind, Date wallNow) {
    Target target;
    target.id = Uuid::random();
    target.kind = kind;
    target.nickname = match.exported.nickname.value_or("");
    target.addedAt = wallNow;
    target.systemName = match.exported.name;
    if (match.exported.utility) {
        target.utilityLevel = ExportedTarget::utilityOf(*match.exported.utility);
    }
    return target;
}

bool alreadyManaged(const Config& config, const TargetKind& kind) {
    return ConfigLookup::target(config, kind).has_value();
}

void planCreate(const ImportMatch& match, const TargetKind& kind, std::unordered_set<Uuid>& planned,
                Planning& p) {
    // plan() receives the matches from its caller, so duplicates are checked here too and not left
    // to matches(). `working` includes the targets added earlier in this run.
    if (alreadyManaged(p.working, kind)) {
        p.item(match.name(), Subject::target,
               Outcome::skipped("The file lists it more than once."));
        return;
    }
    auto target = newTarget(match, kind, p.wallNow);
    // The id is kept because `target` is moved into the edit below. AddTarget must also be
    // recorded before planTarget() runs, or the edits that name this id would come before the
    // target exists.
    const auto id = target.id;
    p.working.targets.push_back(target);
    planned.insert(id);
    p.plan.edits.push_back({Edit::AddTarget{std::move(target)}});
    const auto& rule = match.exported.rule;
    // A rule with a problem is not shown as if it took effect; planRule() adds a skipped line with
    // the reason.
    const auto shown = rule && !problem(*rule) ? rule : std::nullopt;
    p.item(match.name(), Subject::target, Outcome::now(),
           PendingText::Delta{"Not managed by Kestrova", TimeFormat::rule(shown, p.calendar)});
    planTarget(match, id, true, p);
}

void planExisting(const ImportMatch& match, const Uuid& id, std::unordered_set<Uuid>& planned,
                  Planning& p) {
    // The matches may have been made against an earlier config, and the target may have been
    // removed since.
    if (!p.target(id)) {
        p.item(match.name(), Subject::target, Outcome::skipped("Kestrova no longer has it."));
        return;
    }
    // Two entries can resolve to the same existing target, such as two hosts that it owns. The
    // first one is planned and the others are skipped, so that they do not overwrite it.
    if (planned.contains(id)) {
        p.item(match.name(), Subject::target,
               Outcome::skipped("The file lists it more than once."));
        return;
    }
    planned.insert(id);
    planTarget(match, id, false, p);
}

}  // namespace

// Returns the first problem found, in the order windows, the rule's own validation, budget.
// Because the count comes first, validationError() is only asked about rules with at most 128
// windows.
std::optional<std::string> problem(const Rule& rule) {
    const auto windows = std::int64_t(rule.windows.size());
    if (windows > mostWindows) {
        return "It has " + std::to_string(windows) + " windows. Kestrova writes at most " +
               std::to_string(mostWindows) + ".";
    }
    if (auto error = rule.validationError()) {
        return error;
    }
    const auto inRange = [](std::int64_t minutes) { return minutes >= 0 && minutes <= 1440; };
    const bool byWeekday = rule.budgetByWeekday && rule.budgetByWeekday->size() == 7;
    // Seven weekday budgets are checked one by one and take the place of the single daily budget;
    // otherwise the single one is checked. Both ends are allowed, 1440 being the minutes of a full
    // day, so 1441 is refused.
    const bool fits =
        byWeekday ? std::all_of(rule.budgetByWeekday->begin(), rule.budgetByWeekday->end(), inRange)
                  : inRange(rule.dailyBudgetMinutes);
    if (!fits) {
        return "A daily budget has to be between 0 and " + std::to_string(1440) + " minutes.";
    }
    return std::nullopt;
}

ImportPlan plan(const ConfigExport& file, const std::vector<ImportMatch>& matches,
                const SharedState& state, Date now, Date wallNow, const Calendar& calendar) {
    // The braces fill the fields in declaration order, so reordering the members of Planning would
    // mix up `now` and `wallNow` without a compile error.
    Planning p{state, state.config, {}, now, wallNow, calendar};
    p.plan.plannedAt = now;
    p.plan.exportedAt = file.exportedAt;
    p.plan.appVersion = file.appVersion;
    planDelay(file, p);
    std::unordered_set<Uuid> planned;
    for (const auto& match : matches) {
        const auto& resolution = match.resolution;
        if (const auto* skipped = resolution.as<ImportResolution::Skipped>()) {
            // Entries skipped while matching still get a line, so the review accounts for them
            // with their reason.
            p.item(match.name(), Subject::target, Outcome::skipped(skipped->reason));
        } else if (const auto* existing = resolution.as<ImportResolution::Existing>()) {
            planExisting(match, existing->id, planned, p);
        } else {
            // Create is the one alternative left at this point, so the pointer is not null.
            planCreate(match, resolution.as<ImportResolution::Create>()->kind, planned, p);
        }
    }
    // Walks the live config and not `working`, so targets added by this plan are not listed.
    // `planned` also contains matched targets that needed no change.
    for (const auto& target : state.config.targets) {
        if (!planned.contains(target.id)) {
            p.plan.untouched.push_back(target.displayName());
        }
    }
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // plan would be copied.
    return std::move(p.plan);
}

}  // namespace kestrova::ConfigImport
