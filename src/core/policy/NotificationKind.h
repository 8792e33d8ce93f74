#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ports/NotificationCenter.h"

namespace kestrova {

// What a notification announces; each kind can be switched off on its own.
// Listed in the order the settings show their switches.
enum class NotificationKind : std::uint8_t {
    windowOpened,
    windowClosing,
    budgetWarning,
    budgetSpent,
    anchorDropped,
    anchorLifted,
    looseningWarning,
    looseningLanded,
    weeklyDigest
};

namespace NotificationKinds {

inline constexpr std::array<NotificationKind, 9> all{
    NotificationKind::windowOpened,     NotificationKind::windowClosing,
    NotificationKind::budgetWarning,    NotificationKind::budgetSpent,
    NotificationKind::anchorDropped,    NotificationKind::anchorLifted,
    NotificationKind::looseningWarning, NotificationKind::looseningLanded,
    NotificationKind::weeklyDigest};

// The stored name: the case's own name, case-sensitive.
std::string_view rawValue(NotificationKind kind);
std::optional<NotificationKind> fromRawValue(std::string_view raw);
// The label beside its switch.
std::string_view title(NotificationKind kind);
// The kinds whose requests carry the moment category (the first four).
bool carriesMomentCategory(NotificationKind kind);

// The one category the application registers, with its "Drop anchor" action.
std::string momentCategoryIdentifier();
std::string dropAnchorActionIdentifier();
NotificationCategory momentCategory();

}  // namespace NotificationKinds

}  // namespace kestrova
