/*
 * Turns times, weekdays, budgets, schedules and statuses into display text. Times and weekday
 * names follow the calendar's locale through ICU, while the surrounding words are fixed English.
 * The longer texts are built from the shorter ones: rule joins schedule and budgets, which use
 * days, minute and budget. Most ICU results pass through per-thread caches held in Formats, keyed
 * by what shapes the text, so repeated calls with the same locale and zone avoid rebuilding
 * formatters.
 */
#include "core/policy/TimeFormat.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/Calendar.h"
#include "core/policy/TargetStatus.h"

namespace kestrova::TimeFormat {

namespace {

constexpr std::int64_t minutesPerDay = 1440;

// --- Locale-following fields through ICU, cached per thread by style, locale and zone.

enum class Style : char {
    time = 't',          // the locale's short time
    weekdayWide = 'W',   // "Monday"
    weekdayShort = 'w',  // "Mon"
    monthDay = 'd',      // "Dec 14"
    hour = 'h',          // "9 AM"; "09 Uhr"
    hourMinute = 'm',    // "9:30 AM"; "09:30"
    weekdayTime = 'T',   // "Thu 9:30 AM"; "Do., 09:30"
};

// Minutes of the day are wall-clock readings, so they are formatted as the same reading
// of a day in a zone without clock changes.
const std::string wallZone = "UTC";

// The Gregorian calendar is forced because some locales default to another one, as th_TH does to
// the Buddhist calendar.
icu::Locale gregorian(const std::string& identifier) {
    icu::Locale locale(identifier.c_str());
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", "gregorian", status);
    return locale;
}

icu::UnicodeString unicode(const std::string& text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Returns null when ICU cannot build the format, which leaves the fallback to the caller.
std::unique_ptr<icu::DateFormat> makeFormat(Style style, const icu::Locale& locale) {
    if (style == Style::time) {
        return std::unique_ptr<icu::DateFormat>(
            icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, locale));
    }
    const char* skeleton = "";
    switch (style) {
        case Style::weekdayWide:
            skeleton = "EEEE";
            break;
        case Style::weekdayShort:
            skeleton = "EEE";
            break;
        case Style::monthDay:
            skeleton = "MMMd";
            break;
        case Style::hour:
            // In an ICU skeleton, "j" stands for the hour in the locale's preferred cycle, so one
            // skeleton serves both 12-hour and 24-hour locales.
            skeleton = "j";
            break;
        case Style::hourMinute:
        case Style::time:
            skeleton = "jm";
            break;
        case Style::weekdayTime:
            skeleton = "EEEjm";
            break;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(skeleton, locale, status));
    return U_SUCCESS(status) ? std::move(format) : nullptr;
}

struct Formats {
    // Enough for every locale and zone a process meets; cleared whole when full.
    static constexpr std::size_t capacity = 64;

    // A null value is a valid entry: it records that no format could be made, so the attempt is
    // not repeated on each call.
    std::unordered_map<std::string, std::unique_ptr<icu::DateFormat>> dates;
    std::unordered_map<std::string, bool> twentyFourHour;
    std::unordered_map<std::string, std::array<std::string, 7>> weekdays;
    // Readings of the day's minutes by style and locale, made as they are first asked
    // for: the window asks for the same few every second.
    std::unordered_map<std::string, std::vector<std::string>> minutes;

    template <typename Map>
    static void makeRoom(Map& map) {
        // Clearing invalidates iterators and references into the map, so callers make room before
        // they insert and take their iterator from the insertion.
        if (map.size() >= capacity) {
            map.clear();
        }
    }
};

Formats& formats() {
    // ICU date formats must not be shared between threads without locking; one cache per thread
    // avoids both the sharing and the lock.
    thread_local Formats cache;
    return cache;
}

std::string format(Style style, Date date, const std::string& locale, const std::string& zone) {
    auto& dates = formats().dates;
    // The style is one character at the front and a newline parts locale from zone, so two
    // different pairs cannot run together into the same key.
    std::string key = std::string(1, char(style)) + locale + '\n' + zone;
    auto found = dates.find(key);
    if (found == dates.end()) {
        Formats::makeRoom(dates);
        std::unique_ptr<icu::DateFormat> made = makeFormat(style, gregorian(locale));
        if (!made) {
            // The root locale still gives a readable time when the requested locale fails.
            made = makeFormat(style, icu::Locale::getRoot());
        }
        if (made) {
            // The format takes ownership of the zone object, so it is not deleted here. The zone
            // is fixed from then on, which is why it belongs in the key.
            made->adoptTimeZone(icu::TimeZone::createTimeZone(unicode(zone)));
        }
        found = dates.emplace(std::move(key), std::move(made)).first;
    }
    if (!found->second) {
        return {};
    }
    icu::UnicodeString text;
    // ICU counts milliseconds since 1970, hence the factor of 1000.
    found->second->format(date.secondsSince1970 * 1000, text);
    return utf8(text);
}

std::string format(Style style, Date date, const Calendar& calendar) {
    return format(style, date, calendar.localeIdentifier(), calendar.timeZoneIdentifier());
}

// The reading of a minute of the day (any integer: it wraps into the day).
std::string formatMinute(Style style, std::int64_t minuteOfDay, const Calendar& calendar) {
    // The second modulo handles negative minutes: -30 gives 1410, which is 23:30, and 1500 gives
    // 60.
    const std::int64_t wrapped = (minuteOfDay % minutesPerDay + minutesPerDay) % minutesPerDay;
    auto& known = formats().minutes;
    std::string key = std::string(1, char(style)) + calendar.localeIdentifier();
    auto found = known.find(key);
    if (found == known.end()) {
        Formats::makeRoom(known);
        // The vector gets its full 1440 slots at once, so a wrapped minute is always a valid
        // index.
        found = known.emplace(std::move(key), std::vector<std::string>(minutesPerDay)).first;
    }
    std::string& reading = found->second[std::size_t(wrapped)];
    // An empty slot means the reading has not been made yet. A reading that came back empty is
    // therefore tried again at the next call.
    if (reading.empty()) {
        // The minute is placed on 1 January 1970 in UTC: minute 540 becomes 32400 seconds and
        // reads as 9:00 there. The calendar's own zone plays no part, so a clock change cannot
        // shift the reading.
        reading = format(style, Date{double(wrapped) * 60}, calendar.localeIdentifier(), wallZone);
    }
    return reading;
}

bool isTwentyFourHour(const Calendar& calendar) {
    auto& known = formats().twentyFourHour;
    const std::string& locale = calendar.localeIdentifier();
    if (auto found = known.find(locale); found != known.end()) {
        return found->second;
    }
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(gregorian(locale), status));
    // False is also the answer when ICU fails, and it is cached like any other, so such a locale
    // gets 12-hour treatment in shortMinute.
    bool result = false;
    if (U_SUCCESS(status)) {
        const UDateFormatHourCycle cycle = generator->getDefaultHourCycle(status);
        result = U_SUCCESS(status) && (cycle == UDAT_HOUR_CYCLE_23 || cycle == UDAT_HOUR_CYCLE_24);
    }
    Formats::makeRoom(known);
    known.emplace(locale, result);
    return result;
}

enum class WeekdayWidth : char { narrow = 'n', abbreviated = 'a', wide = 'w' };

// The locale's standalone weekday names, indexed weekday - 1: narrow ("M"), abbreviated
// ("Mon") or wide ("Monday").
const std::array<std::string, 7>& standaloneWeekdays(const Calendar& calendar, WeekdayWidth width) {
    auto& known = formats().weekdays;
    const std::string key = char(width) + calendar.localeIdentifier();
    if (auto found = known.find(key); found != known.end()) {
        return found->second;
    }
    // The English names are the fallback; ICU's names overwrite them below only if the symbols
    // load.
    std::array<std::string, 7> names =
        width == WeekdayWidth::narrow
            ? std::array<std::string, 7>{"S", "M", "T", "W", "T", "F", "S"}
        : width == WeekdayWidth::abbreviated
            ? std::array<std::string, 7>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}
            : std::array<std::string, 7>{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(gregorian(calendar.localeIdentifier()), status);
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString* list = symbols.getWeekdays(
            count, icu::DateFormatSymbols::STANDALONE,
            width == WeekdayWidth::narrow        ? icu::DateFormatSymbols::NARROW
            : width == WeekdayWidth::abbreviated ? icu::DateFormatSymbols::ABBREVIATED
                                                 : icu::DateFormatSymbols::WIDE);
        // ICU's list is indexed from 1 for Sunday with slot 0 unused, so entry 1 goes to names[0].
        // The bound on count guards against a shorter list.
        for (int32_t weekday = 1; weekday <= 7 && weekday < count; ++weekday) {
            names[std::size_t(weekday - 1)] = utf8(list[weekday]);
        }
    }
    Formats::makeRoom(known);
    // The reference points into the cache and lasts until that map is cleared. Callers should
    // finish with it before asking for the names of another locale or width.
    return known.emplace(key, std::move(names)).first->second;
}

const std::array<std::string, 7>& shortWeekdays(const Calendar& calendar) {
    return standaloneWeekdays(calendar, WeekdayWidth::abbreviated);
}

// --- Words.

std::string number(std::int64_t value) {
    return std::to_string(value);
}

template <typename Range>
std::string joined(const Range& pieces, const std::string& separator) {
    std::string text;
    for (const auto& piece : pieces) {
        // The test looks at the text so far rather than the position, so empty leading pieces
        // produce no separator.
        if (!text.empty()) {
            text += separator;
        }
        text += piece;
    }
    return text;
}

std::string windowText(const TimeWindow& window, const Calendar& calendar) {
    return minute(window.startMinute, calendar) + "\u2013" + minute(window.endMinute, calendar);
}

// Weekday sets ordered as they are listed: by the first day in the week's order, then
// the larger set, then the smaller bit value.
auto groupOrder(const Calendar& calendar) {
    // The comparator keeps a reference to the calendar and must not outlive it.
    return [&calendar](Weekdays a, Weekdays b) {
        const auto key = [&](Weekdays set) {
            // The count of days is negated so that the larger set sorts first: of two sets that
            // both begin on Monday, one with three days precedes one with two. The raw value
            // settles what remains, which makes the order total.
            return std::tuple(set.firstPosition(calendar), -std::popcount(set.rawValue),
                              set.rawValue);
        };
        return key(a) < key(b);
    };
}

// The words of a set inside a sentence: the three named sets in lower case.
std::string dayWords(Weekdays set, const Calendar& calendar) {
    if (set == Weekdays::workdays) {
        return "weekdays";
    }
    if (set == Weekdays::weekend) {
        return "weekends";
    }
    if (set == Weekdays::everyDay) {
        return "every day";
    }
    return days(set, calendar);
}

}  // namespace

std::string minute(std::int64_t minuteOfDay, const Calendar& calendar) {
    // An end of 1440 reads "midnight", whereas minute 0 gets the locale's own time text. Negative
    // minutes pass this test and wrap into the day.
    if (minuteOfDay >= minutesPerDay) {
        return "midnight";
    }
    return formatMinute(Style::time, minuteOfDay, calendar);
}

std::string shortMinute(std::int64_t minuteOfDay, const Calendar& calendar) {
    const std::int64_t reduced = minuteOfDay % minutesPerDay;
    const bool wholeHour = reduced % 60 == 0;
    // Minutes are dropped only for whole hours on a 12-hour clock: 540 gives "9 AM" and 570 gives
    // "9:30 AM", while a 24-hour locale keeps "09:00". A negative remainder does no harm, as
    // formatMinute wraps it.
    const Style style = wholeHour && !isTwentyFourHour(calendar) ? Style::hour : Style::hourMinute;
    return formatMinute(style, reduced, calendar);
}

std::string span(const TimeWindow& window, const Calendar& calendar) {
    // Both ends are brought into 0 to 1439 before they are worded, so an end of 1440 becomes 0 and
    // reads "midnight".
    const auto reduce = [](std::int64_t m) {
        return (m % minutesPerDay + minutesPerDay) % minutesPerDay;
    };
    const auto words = [&](std::int64_t m) -> std::string {
        if (m == 0) {
            return "midnight";
        }
        if (m == 720) {
            return "noon";
        }
        return shortMinute(m, calendar);
    };
    return words(reduce(window.startMinute)) + " to " + words(reduce(window.endMinute));
}

std::string clock(Date date, const Calendar& calendar) {
    return format(Style::time, date, calendar);
}

std::string weekdayAndTime(Date date, const Calendar& calendar) {
    return format(Style::weekdayTime, date, calendar);
}

std::string day(Date date, const Calendar& calendar) {
    return format(Style::monthDay, date, calendar);
}

std::string dateAndTime(Date moment, const Calendar& calendar) {
    const icu::Locale locale(calendar.localeIdentifier().c_str());
    // This format is built on each call and bypasses the cache. The local name also hides the
    // format functions above within this body.
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    if (!format) {
        // Without an ICU format the moment is still shown, as ISO 8601 text.
        return Iso8601::format(moment);
    }
    format->adoptTimeZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZoneIdentifier())));
    icu::UnicodeString text;
    format->format(moment.secondsSince1970 * 1000.0, text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string weekdayName(std::int64_t daysAhead, bool abbreviated, Date from,
                        const Calendar& calendar) {
    // Keeps the 64-bit count within int for addingDays.
    const std::int64_t limited = std::clamp<std::int64_t>(daysAhead, -1000000, 1000000);
    const Date day = calendar.addingDays(int(limited), from);
    return format(abbreviated ? Style::weekdayShort : Style::weekdayWide, day, calendar);
}

std::string weekdaySymbol(int weekday, bool abbreviated, const Calendar& calendar) {
    if (weekday < 1 || weekday > 7) {
        return {};
    }
    return standaloneWeekdays(calendar, abbreviated ? WeekdayWidth::abbreviated
                                                    : WeekdayWidth::wide)[std::size_t(weekday - 1)];
}

std::string weekdayInitial(int weekday, const Calendar& calendar) {
    if (weekday < 1 || weekday > 7) {
        return {};
    }
    return standaloneWeekdays(calendar, WeekdayWidth::narrow)[std::size_t(weekday - 1)];
}

std::string nextOpen(const NextOpen& opening, Date from, const Calendar& calendar) {
    // The midnight that ends today is a day ahead by count, but "tomorrow at" would suggest the
    // night after, so it gets its own words.
    if (opening.daysAhead == 1 && opening.minuteOfDay == 0) {
        return "at midnight";
    }
    const std::string time = minute(opening.minuteOfDay, calendar);
    switch (opening.daysAhead) {
        case 0:
            return "at " + time;
        case 1:
            return "tomorrow at " + time;
        case 7:
            // Seven days ahead falls on today's weekday; "next" tells it apart from today.
            return "next " + weekdayName(7, false, from, calendar) + " at " + time;
        default:
            return weekdayName(opening.daysAhead, false, from, calendar) + " at " + time;
    }
}

std::string budget(std::int64_t minutes) {
    // Whole hours come first: 60 gives "1 hour" and 120 gives "2 hours". Then 45 gives "45 min",
    // and 90 falls through to "1 h 30 min".
    if (minutes >= 60 && minutes % 60 == 0) {
        return minutes == 60 ? "1 hour" : number(minutes / 60) + " hours";
    }
    if (minutes < 60) {
        return number(minutes) + " min";
    }
    return number(minutes / 60) + " h " + number(minutes % 60) + " min";
}

std::optional<std::string> budgets(const Rule& rule, const Calendar& calendar) {
    struct Group {
        Weekdays days;
        std::int64_t minutes;
    };
    // One group per distinct budget, holding the weekdays that share it. The loop covers seven
    // weekdays, so there is at least one group and front() below is valid.
    std::vector<Group> groups;
    for (std::int64_t weekday = 1; weekday <= 7; ++weekday) {
        const std::int64_t minutes = rule.dayBudget(weekday);
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.minutes == minutes; });
        if (group == groups.end()) {
            groups.push_back({Weekdays::weekday(weekday), minutes});
        } else {
            group->days.insert(Weekdays::weekday(weekday));
        }
    }
    if (std::all_of(groups.begin(), groups.end(),
                    [](const Group& g) { return g.minutes >= minutesPerDay; })) {
        // When no weekday has a real limit there is nothing to say, and rule leaves the budget
        // part out.
        return std::nullopt;
    }
    if (groups.size() == 1) {
        return budget(groups.front().minutes) + "/day";
    }
    // Two amounts still fit on one line; from three on, the details are dropped.
    if (groups.size() > 2) {
        return "varies by day";
    }
    const auto before = groupOrder(calendar);
    std::sort(groups.begin(), groups.end(),
              [&](const Group& a, const Group& b) { return before(a.days, b.days); });
    std::vector<std::string> pieces;
    for (const Group& group : groups) {
        // At this point at most one of the two groups can lack a limit in effect as a single
        // amount, giving for example "2 hours weekdays, no limit weekends".
        const std::string amount =
            group.minutes >= minutesPerDay ? "no limit" : budget(group.minutes);
        pieces.push_back(amount + " " + dayWords(group.days, calendar));
    }
    return joined(pieces, ", ");
}

std::string days(Weekdays set, const Calendar& calendar) {
    if (set.isEmpty()) {
        return "No days";
    }
    if (set == Weekdays::workdays) {
        return "Weekdays";
    }
    if (set == Weekdays::weekend) {
        return "Weekends";
    }
    if (set == Weekdays::everyDay) {
        return "Every day";
    }
    // Only sets without a name of their own get this far, and they are listed by day.
    const auto& names = shortWeekdays(calendar);
    const auto name = [&](int weekday) { return names[std::size_t(weekday - 1)]; };
    // Runs of neighbouring days in the week's order; the week's ends never join.
    std::vector<std::vector<int>> runs;
    // A day outside the set ends the current run. In a week starting on Sunday, the set Friday,
    // Saturday, Sunday therefore gives "Sun, Fri, Sat"; in a week starting on Monday it is one
    // run, "Fri–Sun".
    bool inRun = false;
    for (const int weekday : Weekdays::ordered(calendar)) {
        if (!set.contains(weekday)) {
            inRun = false;
            continue;
        }
        if (!inRun) {
            runs.emplace_back();
        }
        runs.back().push_back(weekday);
        inRun = true;
    }
    std::vector<std::string> pieces;
    for (const auto& run : runs) {
        // A range needs three days or more. Monday to Wednesday plus Friday gives "Mon–Wed, Fri",
        // while a run of two is listed as "Mon, Tue".
        if (run.size() >= 3) {
            pieces.push_back(name(run.front()) + "\u2013" + name(run.back()));
        } else {
            for (const int weekday : run) {
                pieces.push_back(name(weekday));
            }
        }
    }
    return joined(pieces, ", ");
}

std::string schedule(const Rule& rule, const Calendar& calendar) {
    if (rule.windows.empty()) {
        return "All day";
    }
    std::vector<TimeWindow> windows = TimeWindow::folded(rule.windows);
    const bool everyDay = std::all_of(rule.windows.begin(), rule.windows.end(),
                                      [](const auto& w) { return w.days == Weekdays::everyDay; });
    // If each window applies every day, naming the days would add nothing, so only the times are
    // listed, in order.
    if (everyDay) {
        std::sort(windows.begin(), windows.end());
        std::vector<std::string> pieces;
        for (const TimeWindow& window : windows) {
            pieces.push_back(windowText(window, calendar));
        }
        return joined(pieces, ", ");
    }
    struct Group {
        Weekdays days;
        std::vector<std::string> windows;
    };
    std::vector<Group> groups;
    for (const TimeWindow& window : TimeWindow::grouped(windows, calendar)) {
        // Windows with the same set of days share one group, so their days are named once and the
        // times follow, separated by commas.
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const Group& g) { return g.days == window.days; });
        if (group == groups.end()) {
            groups.push_back({window.days, {}});
            group = groups.end() - 1;
        }
        group->windows.push_back(windowText(window, calendar));
    }
    const auto before = groupOrder(calendar);
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const Group& a, const Group& b) { return before(a.days, b.days); });
    std::vector<std::string> pieces;
    for (const Group& group : groups) {
        pieces.push_back(days(group.days, calendar) + " " + joined(group.windows, ", "));
    }
    return joined(pieces, " \u00b7 ");
}

std::string rule(const std::optional<Rule>& rule, const Calendar& calendar) {
    if (!rule) {
        return "Not configured yet";
    }
    // This test precedes schedule, which would otherwise describe a rule without windows as "All
    // day" even if it allows no day.
    if (!rule->isEverAllowed()) {
        return "Blocked all day";
    }
    std::string text = schedule(*rule, calendar);
    if (const auto amounts = budgets(*rule, calendar)) {
        text += " \u00b7 " + *amounts;
    }
    return text;
}

std::string delay(std::int64_t hours) {
    // Only whole days are worded as days: 48 gives "2 days", but 36 stays "36 hours".
    if (hours % 24 == 0) {
        return hours == 24 ? "1 day" : number(hours / 24) + " days";
    }
    return hours == 1 ? "1 hour" : number(hours) + " hours";
}

std::string anchorSchedules(const std::vector<AnchorSchedule>& schedules,
                            const Calendar& calendar) {
    if (schedules.empty()) {
        return "No scheduled drops";
    }
    // Sorting works on a copy, so the caller's order is untouched. Drops are listed by time of
    // day, then by the bit value of their days, and equal ones keep their given order.
    std::vector<AnchorSchedule> sorted = schedules;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::pair(a.minuteOfDay, a.days.rawValue) <
               std::pair(b.minuteOfDay, b.days.rawValue);
    });
    std::vector<std::string> pieces;
    for (const AnchorSchedule& s : sorted) {
        // A schedule without a lift minute has no end time to show, so the text names the tag
        // instead.
        const std::string lift = s.liftMinuteOfDay ? "lifts " + minute(*s.liftMinuteOfDay, calendar)
                                                   : std::string("until the tag");
        pieces.push_back(minute(s.minuteOfDay, calendar) + " " + dayWords(s.days, calendar) + ", " +
                         lift);
    }
    return joined(pieces, " \u00b7 ");
}

std::string status(const TargetStatus& status, Date from, const Calendar& calendar) {
    switch (status.kind()) {
        case TargetStatus::Kind::open: {
            // An end past midnight is brought back into the day: 1500 becomes 60, one o'clock.
            // Exactly 1440 is left alone so that minute words it as "midnight".
            const std::int64_t end =
                status.until() > minutesPerDay ? status.until() - minutesPerDay : status.until();
            return "Open until " + minute(end, calendar);
        }
        case TargetStatus::Kind::exhausted:
            if (const auto& opening = status.nextOpen()) {
                return "Used up for today \u00b7 opens " + nextOpen(*opening, from, calendar);
            }
            return "Used up for today";
        case TargetStatus::Kind::closed:
            // The fallback is minute 0 of today; a status made by TargetStatus::closed carries its
            // own opening.
            return "Opens " + nextOpen(status.nextOpen().value_or(NextOpen{}), from, calendar);
        case TargetStatus::Kind::anchored:
            return "Anchored";
        case TargetStatus::Kind::unconfigured:
            return "Not enforced until you set a schedule";
        case TargetStatus::Kind::blockedAllDay:
            return "Blocked all day";
    }
    return {};
}

std::string countdown(Date from, Date to) {
    const double seconds = to.secondsSince(from);
    // Beyond any real countdown; keeps the conversion in range.
    const double limited = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, 9.0e15);
    // Part seconds are dropped, so 5.9 seconds left shows "0:05". A target time already past was
    // raised to zero above and shows "0:00".
    const auto s = static_cast<long long>(std::floor(limited));
    const long long h = s / 3600;
    const long long m = (s - 3600 * h) / 60;
    const long long c = s % 60;
    char text[64];
    // The hour field appears only from 3600 seconds on: 3725 gives "1:02:05" and 65 gives "1:05".
    // The leading field is not padded.
    if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, c);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", m, c);
    }
    return text;
}

}  // namespace kestrova::TimeFormat
