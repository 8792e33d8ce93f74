/*
 * Builds the text of diagnostic log entries and bounds the list that holds them. A caller passes a
 * message through cleaned(), joins it by line() to a timestamp() and the tag from processTag(),
 * and adds the result with appending(). That order matters, since line() copies its parts as they
 * are and a line break left in the message would split the entry. The functions share no state and
 * reach no storage, so keeping the list is the caller's task.
 */
#include "core/store/DiagnosticLog.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace kestrova::DiagnosticLog {

namespace {

// The pattern with a two-letter year ("yy") widened to the full year ("y"); quoted
// text stays as it is.
icu::UnicodeString withFullYear(const icu::UnicodeString& pattern) {
    icu::UnicodeString result;
    bool quoted = false;
    std::int32_t i = 0;
    while (i < pattern.length()) {
        const char16_t c = pattern.charAt(i);
        // A doubled quote, the pattern's way to write an apostrophe, flips the flag twice and so
        // leaves it as it was.
        if (c == u'\'') {
            quoted = !quoted;
        }
        if (quoted || c != u'y') {
            result.append(c);
            ++i;
            continue;
        }
        std::int32_t run = 0;
        while (i + run < pattern.length() && pattern.charAt(i + run) == u'y') {
            ++run;
        }
        // Only a run of exactly two shrinks: "M/d/yy" becomes "M/d/y", while "y" and "yyyy" come
        // out unchanged.
        for (std::int32_t k = 0; k < (run == 2 ? 1 : run); ++k) {
            result.append(u'y');
        }
        i += run;
    }
    return result;
}

}  // namespace

std::string processTag(const std::optional<std::string>& bundleIdentifier,
                       std::string_view bundlePrefix) {
    if (!bundleIdentifier) {
        return "?";
    }
    const std::string_view identifier = *bundleIdentifier;
    if (identifier.ends_with(bundlePrefix)) {
        return "app";
    }
    // The application keeps its stored identifier, but its lines name the platform it runs on.
    if (identifier.size() == bundlePrefix.size() + 4 && identifier.starts_with(bundlePrefix) &&
        identifier.ends_with(".mac")) {
        return "linux";
    }
    // Walks back over empty components: for "a.b.." the trailing dots move end from 5 to 4 and
    // then to 3, where the range from 2 to 3 yields "b".
    std::size_t end = identifier.size();
    while (end > 0) {
        const std::size_t dot = identifier.rfind('.', end - 1);
        const std::size_t start = dot == std::string_view::npos ? 0 : dot + 1;
        if (start < end) {
            return std::string(identifier.substr(start, end - start));
        }
        if (dot == std::string_view::npos) {
            break;
        }
        end = dot;
    }
    return "?";
}

std::string cleaned(std::string_view message) {
    std::string text;
    text.reserve(message.size());
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
    const auto length = std::int32_t(message.size());
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) {
            // U8_NEXT has already moved offset past the malformed bytes, so the loop carries on
            // behind them.
            text += "\xEF\xBF\xBD";
        } else if (u_iscntrl(c)) {
            // u_iscntrl also takes in U+2028, U+2029 and invisible format characters such as
            // U+200D.
            text += ' ';
        } else {
            text.append(message.substr(std::size_t(start), std::size_t(offset - start)));
        }
    }
    return text;
}

std::string timestamp(Date moment, const std::string& zoneIdentifier,
                      const std::string& localeIdentifier) {
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kShort, icu::DateFormat::kMedium, icu::Locale(localeIdentifier.c_str())));
    if (!format) {
        return Iso8601::format(moment);
    }
    // The locale's short date writes two figures of the year; the log keeps all of them.
    if (auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get())) {
        icu::UnicodeString pattern;
        simple->applyPattern(withFullYear(simple->toPattern(pattern)));
    }
    // The format takes ownership of the zone. ICU answers an unknown identifier with a zone that
    // behaves as GMT, not with null, so such an identifier gives GMT times.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(zoneIdentifier.data(), std::int32_t(zoneIdentifier.size())))));
    icu::UnicodeString text;
    format->format(UDate(moment.secondsSince1970 * 1000.0), text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string line(std::string_view timestamp, std::string_view tag, std::string_view message) {
    std::string text;
    text.reserve(timestamp.size() + tag.size() + message.size() + 4);
    text.append(timestamp).append(" [").append(tag).append("] ").append(message);
    return text;
}

std::vector<std::string> appending(std::vector<std::string> lines, std::string line) {
    lines.push_back(std::move(line));
    if (lines.size() > capacity) {
        // With 301 lines only the oldest goes; a longer list is cut to size in the same step.
        lines.erase(lines.begin(), lines.end() - std::ptrdiff_t(capacity));
    }
    return lines;
}

}  // namespace kestrova::DiagnosticLog
