#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "core/model/Config.h"
#include "core/model/PendingChange.h"
#include "core/model/SharedState.h"
#include "core/policy/NotificationPreferences.h"

namespace kestrova {

class NotificationCenter;
class DefaultsStore;

// Writes one line to the diagnostic log.
using LogLine = std::function<void(const std::string&)>;

struct PlannedNotification {
    std::string id;
    NotificationKind kind = NotificationKind::looseningLanded;
    std::string title;
    std::string body;
    Date fireAt;  // on the wall clock: the trusted moment plus the drift

    friend bool operator==(const PlannedNotification&, const PlannedNotification&) = default;
};

// Warnings and landed notices of queued loosenings and the weekly digest, handed to the
// notification centre in advance and kept in line with the state.
namespace PendingNotifications {

// Every request this planner owns begins with it; no other request is ever removed.
inline constexpr std::string_view prefix = "kestrova.pending.";

std::vector<PlannedNotification> plan(const SharedState& state, Date now, double drift,
                                      const NotificationKindSet& muted, const Calendar& calendar);
// The first Monday 09:00:00 strictly after `after`.
std::optional<Date> nextDigestDate(Date after, const Calendar& calendar);
// 64-bit FNV-1a of the UTF-8 bytes, in lower-case base 36.
std::string fingerprint(std::string_view text);
std::string describe(const PendingChange& change, const Config& config, const Calendar& calendar);

// Plans now, then lists the centre's pending requests and applies the plan in its
// completion, with copies of the plan and calendar.
void sync(NotificationCenter& center, const LogLine& log, const SharedState& state, Date now,
          double drift, const NotificationKindSet& muted, const Calendar& calendar);
// Removes this planner's requests that left the plan and adds the planned ones not yet
// pending; a pending one is never rewritten.
void apply(NotificationCenter& center, const LogLine& log,
           const std::vector<PlannedNotification>& planned,
           const std::set<std::string>& alreadyScheduled, const Calendar& calendar);

}  // namespace PendingNotifications

namespace Notifier {

// Delivers at once, unless the kind is muted in the store now.
void post(NotificationCenter& center, const DefaultsStore& preferences, const LogLine& log,
          const std::string& id, NotificationKind kind, const std::string& title,
          const std::string& body);

// Answers a refused request at once: default sound, no category, never muted.
void reply(NotificationCenter& center, const LogLine& log, const std::string& id,
           const std::string& title, const std::string& body);

}  // namespace Notifier

}  // namespace kestrova
