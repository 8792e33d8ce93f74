/*
 * Turns a configuration into what must be blocked at one moment, and finds when that answer may
 * next change. The blocked sets come first from the target statuses, then from the Anchor, which
 * either adds its own kinds or shields everything and turns its kinds into exceptions. Host
 * lookups go through one normal form and match whole labels, with a block winning over an
 * allowance. The transition search takes the nearest window edge today, falls back to the next
 * midnight, and lets the Anchor's end cut that short.
 */
#include "core/policy/Decision.h"

#include <algorithm>

#include "foundation/Calendar.h"
#include "foundation/Unicode.h"
#include "core/policy/Policy.h"

namespace kestrova {

namespace {

constexpr std::int64_t minutesPerDay = 1440;

std::string queryForm(std::string_view host) {
    std::string query;
    if (std::all_of(host.begin(), host.end(), [](char c) { return (c & 0x80) == 0; })) {
        query.assign(host);
        std::transform(query.begin(), query.end(), query.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    } else {
        query = Unicode::lowercased(host);
    }
    if (!query.empty() && query.back() == '.') {
        query.pop_back();
    }
    if (query.starts_with("www.")) {
        query.erase(0, 4);
    }
    return query;
}

// Whether the host is an entry of `hosts` or a subdomain of one: every suffix that
// follows a dot is looked up, so only whole labels match.
bool covers(const TextSet& hosts, std::string_view host) {
    if (hosts.empty()) {
        return false;
    }
    for (std::size_t from = 0;;) {
        if (hosts.find(host.substr(from)) != hosts.end()) {
            return true;
        }
        const std::size_t dot = host.find('.', from);
        if (dot == std::string_view::npos) {
            return false;
        }
        // For "a.b.com" the lookups are "a.b.com", "b.com" and "com", so an entry "b.com" matches
        // it but not "notb.com". After a final dot the start equals the length, which substr
        // accepts as an empty text.
        from = dot + 1;
    }
}

void insertKind(const TargetKind& kind, Decision& decision) {
    (kind.isHost() ? decision.blockedHosts : decision.blockedApps).insert(kind.text());
}

}  // namespace

bool Decision::blocks(std::string_view host) const {
    const std::string query = queryForm(host);
    if (covers(blockedHosts, query)) {
        return true;
    }
    return shieldsEverything && !covers(allowedHosts, query);
}

namespace Policy {

Decision decision(const Config& config, Date now, const TargetStatuses& statuses) {
    Decision result;
    result.statuses.reserve(config.targets.size());
    for (const Target& target : config.targets) {
        const auto entry = statuses.find(target.id);
        // A target without a status counts as blocked all day, so a missing entry blocks rather
        // than opens.
        const TargetStatus status =
            entry != statuses.end() ? entry->second : TargetStatus::blockedAllDay();
        result.statuses.emplace(target.id, status);
        if (status.isBlocking()) {
            insertKind(target.kind, result);
            if (target.also) {
                for (const TargetKind& kind : *target.also) {
                    insertKind(kind, result);
                }
            }
        }
    }
    const AnchorProfile& anchor = config.anchor;
    if (!anchor.holds(now)) {
        return result;
    }
    if (anchor.scope == AnchorProfile::Scope::chosen) {
        for (const TargetKind& kind : anchor.kinds) {
            insertKind(kind, result);
        }
        return result;
    }
    result.shieldsEverything = true;
    for (const TargetKind& kind : anchor.kinds) {
        // A kind that a target blocks right now stays out of the allowed set, so this loop must
        // follow the one over the targets.
        const auto& blocked = kind.isHost() ? result.blockedHosts : result.blockedApps;
        if (!blocked.contains(kind.text())) {
            (kind.isHost() ? result.allowedHosts : result.allowedApps).insert(kind.text());
        }
    }
    return result;
}

std::optional<std::int64_t> nextBoundary(const Config& config, std::int64_t minute,
                                         std::int64_t weekday) {
    std::optional<std::int64_t> next;
    const auto consider = [&](std::int64_t candidate) {
        // Strictly later than `minute`: with a window 540 to 1020 and `minute` 540 the result is
        // 1020. An end at 1440 is dropped, since nextTransition falls back to midnight anyway.
        if (candidate > minute && candidate < minutesPerDay && (!next || candidate < *next)) {
            next = candidate;
        }
    };
    for (const Target& target : config.targets) {
        // A rule without windows has the one window 0 ... 1440, which offers no candidate.
        if (!target.rule || target.rule->windows.empty() || target.rule->dayBudget(weekday) < 1 ||
            !target.rule->isEverAllowed()) {
            continue;
        }
        for (const TimeWindow& window : target.rule->windows) {
            if (window.days.contains(weekday)) {
                consider(window.startMinute);
                consider(window.endMinute);
            }
        }
    }
    return next;
}

Date nextTransition(const Config& config, Date after, const Calendar& calendar) {
    const DateComponents parts = calendar.components(after);
    const std::optional<std::int64_t> next =
        nextBoundary(config, parts.hour * 60 + parts.minute, parts.weekday);
    const Date startOfDay = calendar.startOfDay(after);
    Date result =
        next ? calendar.addingMinutes(*next, startOfDay) : calendar.addingDays(1, startOfDay);
    const AnchorProfile& anchor = config.anchor;
    // An end at or before `after` is skipped, as it would give a transition that is not ahead.
    if (anchor.isAnchored && anchor.until && *anchor.until > after && *anchor.until < result) {
        result = *anchor.until;
    }
    return result;
}

}  // namespace Policy

}  // namespace kestrova
