#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "foundation/Uuid.h"

namespace kestrova {

// When a target next opens, relative to the day it was evaluated on.
struct NextOpen {
    std::int64_t minuteOfDay = 0;  // a window's start, 0 ... 1439
    // 0 = later today, 1 = tomorrow ... 7 = the same weekday next week; an opening
    // carried over from a held zone can lie one day further.
    std::int64_t daysAhead = 0;

    friend bool operator==(const NextOpen&, const NextOpen&) = default;
};

// The state of one target at one moment. Held in memory only.
class TargetStatus {
public:
    enum class Kind : std::uint8_t {
        open,
        exhausted,
        closed,
        anchored,
        unconfigured,
        blockedAllDay
    };

    // Usable until `until`, a minute counted from the start of today; past 1440 when
    // the window runs through midnight into tomorrow's first window.
    static TargetStatus open(std::int64_t until) { return {Kind::open, until, std::nullopt}; }
    // Today's budget is spent; `nextOpen` lies on a following day, or nowhere.
    static TargetStatus exhausted(std::optional<NextOpen> nextOpen) {
        return {Kind::exhausted, 0, nextOpen};
    }
    static TargetStatus closed(NextOpen nextOpen) { return {Kind::closed, 0, nextOpen}; }
    static TargetStatus anchored() { return {Kind::anchored, 0, std::nullopt}; }
    // No rule: nothing is enforced.
    static TargetStatus unconfigured() { return {Kind::unconfigured, 0, std::nullopt}; }
    // The rule allows no weekday at all.
    static TargetStatus blockedAllDay() { return {Kind::blockedAllDay, 0, std::nullopt}; }

    Kind kind() const { return kind_; }
    bool isOpen() const { return kind_ == Kind::open; }
    bool isExhausted() const { return kind_ == Kind::exhausted; }
    bool isClosed() const { return kind_ == Kind::closed; }
    bool isAnchored() const { return kind_ == Kind::anchored; }
    bool isUnconfigured() const { return kind_ == Kind::unconfigured; }
    bool isBlockedAllDay() const { return kind_ == Kind::blockedAllDay; }
    // Whether the enforcer blocks the target: neither open nor unconfigured.
    bool isBlocking() const { return !isOpen() && !isUnconfigured(); }

    // The end minute of an open status; 0 for any other.
    std::int64_t until() const { return until_; }
    // The opening of a closed or exhausted status; none for any other.
    const std::optional<NextOpen>& nextOpen() const { return nextOpen_; }

    friend bool operator==(const TargetStatus&, const TargetStatus&) = default;

private:
    TargetStatus(Kind kind, std::int64_t until, std::optional<NextOpen> nextOpen)
        : kind_(kind), until_(until), nextOpen_(nextOpen) {}

    Kind kind_;
    std::int64_t until_;
    std::optional<NextOpen> nextOpen_;
};

// Every target of a configuration, by identifier, to its status.
using TargetStatuses = std::unordered_map<Uuid, TargetStatus>;

}  // namespace kestrova
