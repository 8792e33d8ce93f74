/*
 * Proposes a starting rule for a target that has none, and words the offer. `suggestion` settles
 * on a tier, asks the exception tables for a draft made for that target at that tier, and falls
 * back to the tier's default. The names, bundle ids and hosts come from included row files and
 * become lookup tables at first use, which stay unchanged and shared afterwards.
 */
#include "core/model/RuleSuggestion.h"

#include <memory>
#include <string_view>
#include <vector>

#include "foundation/Calendar.h"
#include "foundation/Unicode.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::RuleSuggestion {

namespace {

// The tier is part of the exception: `exception` gives the draft only when the target is judged at
// that tier.
const Exception streaming{Utility::idle, Draft{120, std::nullopt}};
const Exception snapchat{Utility::hazard, Draft{30, std::nullopt}};

struct Row {
    const char* key;
    // A reference, so several rows can name the same exception.
    const Exception& exception;
};

const Row nameRows[] = {
#include "core/model/tables/RuleSuggestionNames.inc"
};
const Row bundleIDRows[] = {
#include "core/model/tables/RuleSuggestionBundleIDs.inc"
};
const Row hostRows[] = {
#include "core/model/tables/RuleSuggestionHosts.inc"
};

template <std::size_t N>
AppUtility::KeyedTable<Exception> keyed(const Row (&rows)[N]) {
    AppUtility::KeyedTable<Exception> table;
    for (const Row& row : rows) {
        if (!table.emplace(row.key, row.exception).second) {
            std::abort();  // a duplicate key is a mistake in the table file
        }
    }
    return table;
}

std::optional<Draft> tierDefault(Utility tier) {
    switch (tier.value()) {
        case Utility::idle:
            return Draft{60, std::nullopt};
        case Utility::hazard:
            // 540 to 1320 is 9:00 to 22:00, on top of the 30 minutes a day.
            return Draft{30, TimeWindow{540, 1320, Weekdays::everyDay}};
        case Utility::essential:
        case Utility::useful:
            break;
    }
    return std::nullopt;
}

// A host is looked up in the host table alone; other targets try the bundle ids first, then the
// trimmed, lower-cased nickname as an exact key.
std::optional<Exception> exceptionRow(const Target& target) {
    if (target.kind.isHost()) {
        return AppUtility::match(std::optional(target.kind.text()), hosts());
    }
    if (auto found = AppUtility::match(target.kind.text(), bundleIDs(), {})) {
        return found;
    }
    const std::string key = Unicode::lowercased(Unicode::trimmed(target.nickname));
    if (key.empty()) {
        return std::nullopt;
    }
    if (auto row = names().find(key); row != names().end()) {
        return row->second;
    }
    return std::nullopt;
}

}  // namespace

const AppUtility::KeyedTable<Exception>& names() {
    static const AppUtility::KeyedTable<Exception> table = keyed(nameRows);
    return table;
}

const AppUtility::KeyedTable<Exception>& bundleIDs() {
    static const AppUtility::KeyedTable<Exception> table = keyed(bundleIDRows);
    return table;
}

const AppUtility::OrderedTable<Exception>& hosts() {
    // Kept as a sequence in the order of the row file, unlike the keyed tables.
    static const AppUtility::OrderedTable<Exception> table = [] {
        AppUtility::OrderedTable<Exception> rows;
        for (const Row& row : hostRows) {
            rows.emplace_back(row.key, row.exception);
        }
        return rows;
    }();
    return table;
}

std::optional<Draft> exception(const Target& target, Utility tier) {
    std::optional<Exception> found = exceptionRow(target);
    if (found && found->utility == tier) {
        return found->draft;
    }
    return std::nullopt;
}

std::optional<Draft> suggestion(const Target& target, std::optional<Utility> chosen) {
    if (target.rule) {
        return std::nullopt;
    }
    std::optional<Utility> tier = chosen;
    if (!tier) {
        std::optional<AppUtility::Advice> advice = AppUtility::suggestion(target);
        if (!advice) {
            return std::nullopt;
        }
        tier = advice->utility;
    }
    std::optional<Draft> draft = exception(target, *tier);
    if (!draft) {
        // This default has a window, so the counting check below could not drop it.
        if (*tier == Utility::hazard) {
            return tierDefault(*tier);
        }
        draft = tierDefault(*tier);
        if (!draft) {
            return std::nullopt;
        }
    }
    // A draft of minutes alone means nothing for a target whose use is not counted: the idle
    // default of 60 minutes ends here.
    if (!draft->window && !target.isCounted()) {
        return std::nullopt;
    }
    return draft;
}

// An uncounted draft needs a window, or the sentence would end without a phrase; `suggestion`
// already drops such drafts.
std::string offer(const Draft& draft, bool counted, const Calendar& calendar) {
    std::vector<std::string> phrases;
    if (counted) {
        phrases.push_back(TimeFormat::budget(draft.budgetMinutes) + " a day");
    }
    if (draft.window) {
        phrases.push_back(TimeFormat::span(*draft.window, calendar));
    }
    std::string sentence = "Kestrova would start it at ";
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        sentence += (i == 0 ? "" : ", ") + phrases[i];
    }
    return sentence;
}

}  // namespace kestrova::RuleSuggestion
