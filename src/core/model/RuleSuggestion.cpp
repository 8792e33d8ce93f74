#include "core/model/RuleSuggestion.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>
#include <string_view>
#include <vector>

#include "core/foundation/Calendar.h"
#include "core/foundation/Unicode.h"

namespace kestrova::RuleSuggestion {

namespace {

const Exception streaming{Utility::idle, Draft{120, std::nullopt}};
const Exception snapchat{Utility::hazard, Draft{30, std::nullopt}};

struct Row {
    const char* key;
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
            return Draft{30, TimeWindow{540, 1320, Weekdays::everyDay}};
        case Utility::essential:
        case Utility::useful:
            break;
    }
    return std::nullopt;
}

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

// Local stand-ins for the shared time texts (one amount of minutes; a window in words),
// with the same words; replace with TimeFormat::budget and TimeFormat::span once they exist.
std::string budgetText(std::int64_t minutes) {
    if (minutes >= 60 && minutes % 60 == 0) {
        return minutes == 60 ? "1 hour" : std::to_string(minutes / 60) + " hours";
    }
    if (minutes < 60) {
        return std::to_string(minutes) + " min";
    }
    return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

std::string shortMinuteText(std::int64_t minute, const Calendar& calendar) {
    const std::int64_t reduced = ((minute % 1440) + 1440) % 1440;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(calendar.localeIdentifier().c_str());
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) {
        return std::to_string(reduced / 60) + ":" + (reduced % 60 < 10 ? "0" : "") +
               std::to_string(reduced % 60);
    }
    const UDateFormatHourCycle cycle = generator->getDefaultHourCycle(status);
    const bool twentyFour = cycle == UDAT_HOUR_CYCLE_23 || cycle == UDAT_HOUR_CYCLE_24;
    const bool hourOnly = reduced % 60 == 0 && !twentyFour;
    const icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(hourOnly ? "j" : "jmm"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    format.adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
    icu::UnicodeString text;
    format.format(UDate(double(reduced) * 60000.0), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string spanText(const TimeWindow& window, const Calendar& calendar) {
    auto words = [&calendar](std::int64_t minute) -> std::string {
        const std::int64_t reduced = ((minute % 1440) + 1440) % 1440;
        if (reduced == 720) {
            return "noon";
        }
        if (reduced == 0) {
            return "midnight";
        }
        return shortMinuteText(reduced, calendar);
    };
    return words(window.startMinute) + " to " + words(window.endMinute);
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
        if (*tier == Utility::hazard) {
            return tierDefault(*tier);
        }
        draft = tierDefault(*tier);
        if (!draft) {
            return std::nullopt;
        }
    }
    if (!draft->window && !target.isCounted()) {
        return std::nullopt;
    }
    return draft;
}

std::string offer(const Draft& draft, bool counted, const Calendar& calendar) {
    std::vector<std::string> phrases;
    if (counted) {
        phrases.push_back(budgetText(draft.budgetMinutes) + " a day");
    }
    if (draft.window) {
        phrases.push_back(spanText(*draft.window, calendar));
    }
    std::string sentence = "Kestrova would start it at ";
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        sentence += (i == 0 ? "" : ", ") + phrases[i];
    }
    return sentence;
}

}  // namespace kestrova::RuleSuggestion
