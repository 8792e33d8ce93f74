#include "core/filter/FilterRules.h"

#include <cmath>
#include <cstdio>

namespace kestrova {

namespace {

// Whole-second ISO 8601 in UTC, kept here so the rules reader needs nothing but the
// proleptic Gregorian calendar (days from civil dates, after H. Hinnant).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

std::string formatDate(Date date) {
    auto seconds = static_cast<std::int64_t>(std::floor(date.secondsSince1970));
    std::int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    std::int64_t ofDay = seconds - days * 86400;
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2);
    char text[80];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), month, day, static_cast<long long>(ofDay / 3600),
                  static_cast<long long>(ofDay / 60 % 60), static_cast<long long>(ofDay % 60));
    return text;
}

std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The zone part: "Z", "+HH:MM" or "+HHMM" (or "-"); gives the offset in seconds.
std::optional<int> zoneOffset(std::string_view zone) {
    if (zone == "Z") {
        return 0;
    }
    if (zone.size() < 5 || (zone[0] != '+' && zone[0] != '-')) {
        return std::nullopt;
    }
    std::size_t minutesAt = zone[3] == ':' ? 4 : 3;
    auto hours = digits(zone, 1, 2);
    auto minutes = digits(zone, minutesAt, 2);
    if (!hours || !minutes || zone.size() != minutesAt + 2 || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    int offset = *hours * 3600 + *minutes * 60;
    return zone[0] == '-' ? -offset : offset;
}

int daysIn(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

std::optional<Date> parseDate(std::string_view text) {
    auto year = digits(text, 0, 4);
    auto month = digits(text, 5, 2);
    auto day = digits(text, 8, 2);
    auto hour = digits(text, 11, 2);
    auto minute = digits(text, 14, 2);
    auto second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' ||
        text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    auto offset = zoneOffset(text.substr(19));
    if (!offset || *month < 1 || *month > 12 || *day < 1 || *day > daysIn(*year, *month) ||
        *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    std::int64_t days =
        daysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    std::int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second - *offset;
    return Date::fromSeconds(static_cast<double>(seconds));
}

}  // namespace

std::optional<FilterRules> FilterRules::fromConfiguration(
    const std::optional<nlohmann::json>& document) {
    if (!document || !document->is_object()) {
        return std::nullopt;
    }
    auto hosts = document->find("hosts");
    auto until = document->find("until");
    auto version = document->find("version");
    if (hosts == document->end() || until == document->end() || version == document->end() ||
        !hosts->is_array() || !until->is_string() || !version->is_number_integer()) {
        return std::nullopt;
    }
    FilterRules rules;
    for (const auto& host : *hosts) {
        if (!host.is_string()) {
            return std::nullopt;
        }
        rules.hosts.push_back(host.get<std::string>());
    }
    auto moment = parseDate(until->get<std::string>());
    if (!moment) {
        return std::nullopt;
    }
    rules.until = *moment;
    if (version->is_number_unsigned() &&
        version->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    rules.version = version->get<std::int64_t>();
    return rules;
}

std::optional<FilterRules> FilterRules::read(std::string_view text) {
    auto document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return fromConfiguration(document);
}

nlohmann::ordered_json FilterRules::configuration() const {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["hosts"] = hosts;
    document["until"] = formatDate(until);
    document["version"] = version;
    return document;
}

std::string FilterRules::text() const {
    return configuration().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kestrova
