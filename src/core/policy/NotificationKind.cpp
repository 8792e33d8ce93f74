/*
 * Maps notification kinds to stored names and labels through one table, and builds the category
 * that offers the drop action. Lookups by kind index the table, while lookups by name search it.
 */
#include "core/policy/NotificationKind.h"

namespace kestrova::NotificationKinds {

namespace {

struct Row {
    NotificationKind kind;
    std::string_view raw;
    std::string_view title;
};

// Row order must equal enum order, since row() uses the enum value as the index and does not check
// the `kind` column; two swapped rows would return each other's texts.
constexpr std::array<Row, 9> rows{{
    {NotificationKind::windowOpened, "windowOpened", "Window opened"},
    {NotificationKind::windowClosing, "windowClosing", "Window closing"},
    {NotificationKind::budgetWarning, "budgetWarning", "5 minutes left"},
    {NotificationKind::budgetSpent, "budgetSpent", "Time's up"},
    {NotificationKind::anchorDropped, "anchorDropped", "Anchor dropped"},
    {NotificationKind::anchorLifted, "anchorLifted", "Anchor lifted"},
    {NotificationKind::looseningWarning, "looseningWarning", "Loosening lands in an hour"},
    {NotificationKind::looseningLanded, "looseningLanded", "Change landed"},
    {NotificationKind::weeklyDigest, "weeklyDigest", "Weekly digest"},
}};

const Row& row(NotificationKind kind) {
    return rows[std::size_t(kind)];
}

}  // namespace

std::string_view rawValue(NotificationKind kind) {
    return row(kind).raw;
}

std::optional<NotificationKind> fromRawValue(std::string_view raw) {
    for (const Row& each : rows) {
        if (each.raw == raw)
            return each.kind;
    }
    return std::nullopt;
}

std::string_view title(NotificationKind kind) {
    return row(kind).title;
}

// Depends on the enum order: `budgetSpent` is 3, so values 0 to 3 pass. A kind inserted before it
// would join the category.
bool carriesMomentCategory(NotificationKind kind) {
    return kind <= NotificationKind::budgetSpent;
}

std::string momentCategoryIdentifier() {
    return std::string(KESTROVA_BUNDLE_PREFIX) + ".notification.moment";
}

std::string dropAnchorActionIdentifier() {
    return std::string(KESTROVA_BUNDLE_PREFIX) + ".notification.dropAnchor";
}

NotificationCategory momentCategory() {
    return {momentCategoryIdentifier(), {{dropAnchorActionIdentifier(), "Drop anchor"}}};
}

}  // namespace kestrova::NotificationKinds
