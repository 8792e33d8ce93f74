/*
 * Holds the result of planning an import as plain data that can be compared. `items` is what the
 * review shows and `edits` is what apply() carries out; the two lists are filled side by side but
 * do not pair up one to one. Outcome and Edit are closed sets of cases in a std::variant, read
 * through as<Case>(), which returns null for the other cases. The member functions derive counts
 * and sentences from the lists and change nothing.
 */
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/PendingChange.h"
#include "core/model/PendingKind.h"
#include "core/model/Target.h"
#include "core/policy/PendingText.h"

namespace kestrova {

class Calendar;

// What importing a setup file would do, twice over: lines for the review and the edits
// that applying replays.
struct ImportPlan {
    // `target` marks a new or skipped entry, `half` marks hosts added to a target that already
    // exists, and `delay` is the one subject that belongs to no target.
    enum class Subject : std::uint8_t { target, rule, tier, name, delay, half };

    struct Outcome {
        struct Queued {
            Date effectiveAt;
            friend bool operator==(const Queued&, const Queued&) = default;
        };
        struct Skipped {
            std::string reason;
            friend bool operator==(const Skipped&, const Skipped&) = default;
        };
        struct Now {
            friend bool operator==(const Now&, const Now&) = default;
        };
        // A default-built Outcome holds the first alternative, Queued, so set the outcome of every
        // Item explicitly.
        std::variant<Queued, Skipped, Now> value;

        static Outcome queued(Date at) { return {Queued{at}}; }
        static Outcome skipped(std::string reason) { return {Skipped{std::move(reason)}}; }
        static Outcome now() { return {Now{}}; }
        template <typename Case>
        const Case* as() const {
            return std::get_if<Case>(&value);
        }
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    struct Item {
        std::string name;
        Subject subject = Subject::target;
        Outcome outcome;
        // The before and after texts for the line. Skipped items carry none; the reason in their
        // outcome takes its place.
        std::optional<PendingText::Delta> delta;
        friend bool operator==(const Item&, const Item&) = default;
    };

    // One step for apply(). Edits name their target by id, not by position, so they still find it
    // when the config has changed between planning and applying.
    struct Edit {
        struct AddTarget {
            // Already carries the id that later edits in the same plan refer to, so it has to be
            // added under this id.
            Target target;
            friend bool operator==(const AddTarget&, const AddTarget&) = default;
        };
        struct SetNickname {
            Uuid targetID;
            std::string nickname;
            friend bool operator==(const SetNickname&, const SetNickname&) = default;
        };
        struct Link {
            Uuid targetID;
            // Normalized hosts that no target owned at planning time; apply() checks the ownership
            // again.
            std::vector<std::string> hosts;
            friend bool operator==(const Link&, const Link&) = default;
        };
        struct ApplyNow {
            // Has no landing moment, because it was a tightening when planned. If it has become a
            // loosening by the time it is applied, apply() queues it instead.
            PendingKind kind;
            friend bool operator==(const ApplyNow&, const ApplyNow&) = default;
        };
        struct Queue {
            // Its effectiveAt is counted from plannedAt and is moved on when the plan is applied
            // later.
            PendingChange change;
            friend bool operator==(const Queue&, const Queue&) = default;
        };
        std::variant<AddTarget, SetNickname, Link, ApplyNow, Queue> value;

        template <typename Case>
        const Case* as() const {
            return std::get_if<Case>(&value);
        }
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    // The trusted now at planning, and the zero point from which apply() measures how far queued
    // landings must move.
    Date plannedAt;
    std::vector<Item> items;
    std::vector<Edit> edits;
    // Display names of local targets that no entry of the file was planned onto. A target that was
    // matched but needed no change is not listed.
    std::vector<std::string> untouched;
    std::optional<Date> exportedAt;
    std::optional<std::string> appVersion;
    std::optional<std::string> limitReason;

    // The items sorted by what happens to them, each in planning order.
    std::vector<Item> added() const;
    std::vector<Item> immediate() const;
    std::vector<Item> queued() const;
    std::vector<Item> skipped() const;
    std::optional<Date> lastEffectiveAt() const;

    std::string headline() const;
    // The landing moment is written in the calendar's locale and time zone.
    std::string confirmation(const Calendar& calendar) const;

    friend bool operator==(const ImportPlan&, const ImportPlan&) = default;
};

}  // namespace kestrova
