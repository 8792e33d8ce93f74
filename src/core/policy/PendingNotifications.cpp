/*
 * Plans the notices for queued changes and the weekly digest, and brings the notification centre's
 * pending requests in line with that plan. The flow is plan, list, compare: sync computes the plan
 * at once and asks the centre for its identifiers, then apply removes and adds by id. The ids are
 * what links one run to the next, so they must come out equal for an unchanged change or digest
 * text. Trusted time decides what is planned, and the drift is added just to the firing moments.
 * Immediate notices go straight to the centre and share the failure logging.
 */
#include "core/policy/PendingNotifications.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "core/model/ConfigLookup.h"
#include "core/model/UtilityText.h"
#include "core/policy/Record.h"
#include "core/policy/TimeFormat.h"
#include "ports/DefaultsStore.h"
#include "ports/NotificationCenter.h"

namespace kestrova {

namespace {

constexpr double hour = 3600;

std::string ruleText(const Rule& rule, const Calendar& calendar) {
    if (!rule.isEverAllowed())
        return "Blocked all day";
    std::string text = TimeFormat::schedule(rule, calendar);
    if (auto budgets = TimeFormat::budgets(rule, calendar))
        text += " \u00B7 " + *budgets;
    return text;
}

// Sets the tier on a copy, so Config computes the delay as if the change had landed while the
// caller's config stays untouched. If the target is gone, the delay without a target is used.
std::int64_t delayUnderTier(const Config& config, const Uuid& id, Utility level) {
    Config changed = config;
    for (Target& target : changed.targets) {
        if (target.id == id) {
            target.utilityLevel = level;
            return changed.delayHours(target);
        }
    }
    return changed.delayHours();
}

NotificationRequest request(const std::string& id, NotificationKind kind, const std::string& title,
                            const std::string& body) {
    NotificationRequest made;
    made.identifier = id;
    made.title = title;
    made.body = body;
    if (NotificationKinds::carriesMomentCategory(kind)) {
        made.categoryIdentifier = NotificationKinds::momentCategoryIdentifier();
    }
    return made;
}

NotificationCenter::AddCompletion logFailure(const LogLine& log) {
    // The log is captured by copy because the centre may call back after the caller has returned;
    // an empty log function is skipped.
    return [log](std::optional<std::string> error) {
        if (error && log)
            log("notification failed: " + *error);
    };
}

}  // namespace

namespace PendingNotifications {

std::string fingerprint(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // Reading the bytes as unsigned keeps those above 0x7F from being sign-extended into the upper
    // bits of the hash.
    for (unsigned char byte : text) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    static constexpr std::string_view digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string written;
    do {
        // Remainders come lowest digit first, hence the insertion at the front: 71 gives "z", then
        // "1", written as "1z". The do loop makes a hash of 0 come out as "0".
        written.insert(written.begin(), digits[hash % 36]);
        hash /= 36;
    } while (hash != 0);
    return written;
}

std::optional<Date> nextDigestDate(Date after, const Calendar& calendar) {
    constexpr int monday = 2;
    Date day = calendar.startOfDay(after);
    // Eight days reach next week's Monday even when today's 09:00 has passed.
    for (int i = 0; i <= 8; ++i, day = calendar.addingDays(1, day)) {
        if (calendar.weekday(day) != monday)
            continue;
        DateComponents fields = calendar.components(day);
        fields.hour = 9;
        fields.minute = 0;
        fields.second = 0;
        const std::optional<Date> moment = calendar.date(fields);
        // On a Monday at 10:00, today's 09:00 fails this test and the loop goes on to the one
        // seven days later; at exactly 09:00 the same happens.
        if (moment && *moment > after)
            return moment;
    }
    return std::nullopt;
}

// A missing or removed target is named "An app". The last branch takes whatever kind has none
// above and reads `schedules`, so a new kind needs its own branch.
std::string describe(const PendingChange& change, const Config& config, const Calendar& calendar) {
    std::string name = "An app";
    if (auto id = change.targetID()) {
        if (auto target = ConfigLookup::target(config, *id))
            name = target->displayName();
    }
    return std::visit(
        [&](const auto& kind) -> std::string {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, PendingKind::SetRule>) {
                return name + ": " + ruleText(kind.rule, calendar) + ".";
            } else if constexpr (std::is_same_v<Kind, PendingKind::RemoveTarget>) {
                return name + " will no longer be limited.";
            } else if constexpr (std::is_same_v<Kind, PendingKind::SetDelay>) {
                return "The delay before a loosening lands becomes " +
                       TimeFormat::delay(kind.hours) + ".";
            } else if constexpr (std::is_same_v<Kind, PendingKind::SetUtility>) {
                return name + " becomes " + UtilityText::lowercaseName(kind.level) +
                       ", so its loosenings will wait " +
                       TimeFormat::delay(delayUnderTier(config, kind.targetID, kind.level)) + ".";
            } else if constexpr (std::is_same_v<Kind, PendingKind::Unlink>) {
                const std::string what = kind.kind.kindCase() == TargetKind::Case::host
                                             ? kind.kind.text()
                                             : "its other half";
                return what + " stops being blocked with " + name + ".";
            } else {
                return "The anchor's schedule becomes: " +
                       TimeFormat::anchorSchedules(kind.schedules, calendar) + ".";
            }
        },
        change.kind.value);
}

// With `now` 5000, a drift of 20 and a change effective at 10000, the warning fires at 6420 and
// the landed notice at 10020. From 6400 on the warning is left out and just the landed notice is
// planned.
std::vector<PlannedNotification> plan(const SharedState& state, Date now, double drift,
                                      const NotificationKindSet& muted, const Calendar& calendar) {
    std::vector<PlannedNotification> planned;
    if (auto digestAt = nextDigestDate(now, calendar)) {
        if (auto digest = Record::weeklyDigest(state.runtime.days, *digestAt, calendar)) {
            // The id carries a fingerprint of the text, so when the digest's content changes the
            // old request becomes stale and a new one is added; a fixed id would leave the old
            // text pending.
            planned.push_back(
                {std::string(prefix) + "digest." + fingerprint(digest->title + digest->body),
                 NotificationKind::weeklyDigest, digest->title, digest->body,
                 digestAt->adding(drift)});
        }
    }
    std::vector<const PendingChange*> future;
    for (const PendingChange& change : state.pending) {
        if (change.effectiveAt > now)
            future.push_back(&change);
    }
    // Stable, so changes landing at the same moment keep their queue order.
    std::ranges::stable_sort(future, {},
                             [](const PendingChange* change) { return change->effectiveAt; });
    for (const PendingChange* change : future) {
        const std::string text = describe(*change, state.config, calendar);
        const std::string base = std::string(prefix) + change->id.text() + ".";
        const Date warnAt = change->effectiveAt.adding(-hour);
        if (warnAt > now) {
            planned.push_back({base + "warning", NotificationKind::looseningWarning,
                               "Loosening lands in an hour",
                               text + " Cancel it in Kestrova until then.", warnAt.adding(drift)});
        }
        planned.push_back({base + "landed", NotificationKind::looseningLanded, "Change landed",
                           text, change->effectiveAt.adding(drift)});
    }
    // Muted kinds leave the plan itself, so apply also withdraws requests that were scheduled
    // before the kind was muted.
    std::erase_if(planned,
                  [&](const PlannedNotification& each) { return muted.contains(each.kind); });
    return planned;
}

void sync(NotificationCenter& center, const LogLine& log, const SharedState& state, Date now,
          double drift, const NotificationKindSet& muted, const Calendar& calendar) {
    auto planned = plan(state, now, drift, muted, calendar);
    // `center` is captured by reference and must outlive the callback; `state` and `muted` are not
    // needed there, since the plan is already made.
    center.pendingIdentifiers([&center, log, planned = std::move(planned),
                               calendar](std::vector<std::string> identifiers) {
        std::set<std::string> ours;
        for (std::string& id : identifiers) {
            if (id.starts_with(prefix))
                ours.insert(std::move(id));
        }
        apply(center, log, planned, ours, calendar);
    });
}

void apply(NotificationCenter& center, const LogLine& log,
           const std::vector<PlannedNotification>& planned,
           const std::set<std::string>& alreadyScheduled, const Calendar& calendar) {
    std::set<std::string> wanted;
    for (const auto& each : planned)
        wanted.insert(each.id);
    std::vector<std::string> stale;
    for (const std::string& id : alreadyScheduled) {
        if (!wanted.contains(id))
            stale.push_back(id);
    }
    if (!stale.empty())
        center.removePending(stale);
    for (const auto& each : planned) {
        if (alreadyScheduled.contains(each.id))
            continue;
        NotificationRequest made = request(each.id, each.kind, each.title, each.body);
        DateComponents fields = calendar.components(each.fireAt);
        fields.weekday = 0;
        made.trigger = fields;
        center.add(made, logFailure(log));
    }
}

}  // namespace PendingNotifications

namespace Notifier {

void post(NotificationCenter& center, const DefaultsStore& preferences, const LogLine& log,
          const std::string& id, NotificationKind kind, const std::string& title,
          const std::string& body) {
    if (NotificationPreferences::muted(preferences).contains(kind))
        return;
    center.add(request(id, kind, title, body), logFailure(log));
}

void reply(NotificationCenter& center, const LogLine& log, const std::string& id,
           const std::string& title, const std::string& body) {
    // Built here rather than by request(), which needs a kind and could attach the moment
    // category.
    NotificationRequest made;
    made.identifier = id;
    made.title = title;
    made.body = body;
    center.add(made, logFailure(log));
}

}  // namespace Notifier

}  // namespace kestrova
