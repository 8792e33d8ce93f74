/*
 * Words a queued change as a pair of texts: what holds now and what will hold once it lands. The
 * first is read from the current config and the second from the change, except that a tier's delay
 * comes from the config on both sides. The kind stored in the change picks the branch.
 */
#include "core/policy/PendingText.h"

#include <algorithm>

#include "core/model/UtilityText.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::PendingText {

namespace {

// None both for a change that names no target and for one whose target has left the config;
// otherwise the result is a copy, independent of the config's lifetime.
std::optional<Target> targetOf(const PendingChange& change, const Config& config) {
    const std::optional<Uuid> id = change.targetID();
    if (!id) {
        return std::nullopt;
    }
    const auto found = std::find_if(config.targets.begin(), config.targets.end(),
                                    [&](const Target& target) { return target.id == *id; });
    return found == config.targets.end() ? std::nullopt : std::optional(*found);
}

std::string ruleText(const std::optional<Target>& target, const Calendar& calendar) {
    return target ? TimeFormat::rule(target->rule, calendar) : "Not configured yet";
}

// "Useful · waits 1 day"; one hour during the starting period.
std::string tier(Utility level, const Config& config) {
    std::int64_t hours = config.fullDelayHours(level);
    if (config.isInTrial) {
        // The smaller value wins: a full delay of 24 hours shows as 1, while one of 0 would stay
        // 0.
        hours = std::min<std::int64_t>(hours, 1);
    }
    return UtilityText::name(level) + " \u00b7 waits " + TimeFormat::delay(hours);
}

std::string unlinkSubject(const TargetKind& kind) {
    return kind.isHost() ? kind.text() : "the other half";
}

}  // namespace

Delta delta(const PendingChange& change, const Config& config, const Calendar& calendar) {
    const std::optional<Target> target = targetOf(change, config);
    const PendingKind& kind = change.kind;
    if (const auto* setRule = kind.as<PendingKind::SetRule>()) {
        return {ruleText(target, calendar), TimeFormat::rule(setRule->rule, calendar)};
    }
    if (kind.as<PendingKind::RemoveTarget>() != nullptr) {
        return {ruleText(target, calendar), "Not managed by Kestrova"};
    }
    if (const auto* setDelay = kind.as<PendingKind::SetDelay>()) {
        return {TimeFormat::delay(config.loosenDelayHours), TimeFormat::delay(setDelay->hours)};
    }
    if (const auto* setUtility = kind.as<PendingKind::SetUtility>()) {
        // A target without a stored tier, or no target at all, counts as useful.
        const Utility current =
            target ? target->utilityLevel.value_or(Utility::useful) : Utility::useful;
        return {tier(current, config), tier(setUtility->level, config)};
    }
    if (const auto* unlink = kind.as<PendingKind::Unlink>()) {
        const std::string subject = unlinkSubject(unlink->kind);
        return {ruleText(target, calendar) + ", " + subject + " too",
                subject + " no longer blocked"};
    }
    // The one kind left after the tests above; std::get throws for any other, so a new kind needs
    // its own branch before this line.
    const auto& schedules = std::get<PendingKind::SetAnchorSchedules>(kind.value).schedules;
    return {TimeFormat::anchorSchedules(config.anchor.schedules, calendar),
            TimeFormat::anchorSchedules(schedules, calendar)};
}

// Gives none for the other kinds, so a caller needs its own name for those.
std::optional<std::string> subject(const PendingKind& kind) {
    if (kind.as<PendingKind::SetDelay>() != nullptr) {
        return "Loosening delay";
    }
    if (kind.as<PendingKind::SetAnchorSchedules>() != nullptr) {
        return "Anchor schedule";
    }
    return std::nullopt;
}

}  // namespace kestrova::PendingText
