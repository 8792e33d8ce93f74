#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "core/model/AnchorSchedule.h"
#include "core/model/Rule.h"
#include "core/model/TimeWindow.h"
#include "core/model/Weekdays.h"

namespace kestrova {

class Calendar;
class TargetStatus;
struct NextOpen;

// Every user-facing time text. The words are fixed English; clock times, weekday and
// month names follow the calendar's locale and time zone through ICU. Minutes of the
// day are wall-clock readings: 540 reads as 9:00 whatever the day's clock changes.
namespace TimeFormat {

// The locale's short time of a minute of the day; "midnight" from 1440 on.
std::string minute(std::int64_t minuteOfDay, const Calendar& calendar);
// The compact time of grids and bars: a whole hour without minutes in 12-hour locales.
std::string shortMinute(std::int64_t minuteOfDay, const Calendar& calendar);
// "9 AM to noon", "10 PM to midnight".
std::string span(const TimeWindow& window, const Calendar& calendar);
// The short time of an instant.
std::string clock(Date date, const Calendar& calendar);
// The abbreviated weekday and the time of an instant, joined as the locale joins them
// ("Thu 9:00 AM").
std::string weekdayAndTime(Date date, const Calendar& calendar);
// The abbreviated month and day of an instant ("Dec 14").
std::string day(Date date, const Calendar& calendar);
// The medium date and short time of an instant ("Dec 14, 2026, 1:14 PM").
std::string dateAndTime(Date date, const Calendar& calendar);
// The weekday name of the day `daysAhead` days after `from`.
std::string weekdayName(std::int64_t daysAhead, bool abbreviated, Date from,
                        const Calendar& calendar);
// The locale's standalone name of weekday 1 (Sunday) ... 7 ("Mon", "Monday"); empty
// outside 1 ... 7.
std::string weekdaySymbol(int weekday, bool abbreviated, const Calendar& calendar);
// The locale's very short standalone symbol of weekday 1 ... 7 ("M", "T"); empty outside.
std::string weekdayInitial(int weekday, const Calendar& calendar);
// "at 9:00 AM", "tomorrow at 9:00 AM", "next Monday at 9:00 AM", "Thursday at 9:00 AM";
// the days counted from `from`.
std::string nextOpen(const NextOpen& opening, Date from, const Calendar& calendar);
// "45 min", "1 hour", "3 hours", "1 h 30 min".
std::string budget(std::int64_t minutes);
// A rule's budgets ("45 min/day", "1 hour weekdays, 2 hours weekends", "varies by day");
// none when no day has a budget.
std::optional<std::string> budgets(const Rule& rule, const Calendar& calendar);
// "Weekdays", "Mon–Wed, Fri", in the calendar's week order.
std::string days(Weekdays set, const Calendar& calendar);
// A rule's windows.
std::string schedule(const Rule& rule, const Calendar& calendar);
// A whole rule: windows and budgets.
std::string rule(const std::optional<Rule>& rule, const Calendar& calendar);
// "1 hour", "36 hours", "1 day", "2 days".
std::string delay(std::int64_t hours);
// The Anchor's schedules, by time.
std::string anchorSchedules(const std::vector<AnchorSchedule>& schedules, const Calendar& calendar);
// A target's status line; the days of a next opening counted from `from`.
std::string status(const TargetStatus& status, Date from, const Calendar& calendar);
// "4:05", "1:00:00".
std::string countdown(Date from, Date to);

}  // namespace TimeFormat

}  // namespace kestrova
