#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundation/Date.h"
#include "core/model/Config.h"
#include "core/model/Rule.h"
#include "core/model/SharedState.h"
#include "core/setup/ConfigExport.h"
#include "core/setup/ImportMatch.h"
#include "core/setup/ImportPlan.h"

namespace kestrova {

class Calendar;
class FileSource;

namespace ConfigImport {

inline constexpr std::int64_t largestFileBytes = 1'000'000;
inline constexpr std::int64_t versionRead = 1;
inline constexpr std::int64_t mostTargets = 500;
inline constexpr std::int64_t mostWindows = 128;
inline constexpr std::int64_t shortestDelayHours = 1;
inline constexpr std::int64_t longestDelayHours = 168;

// Why a file was not read. Thrown by read() and readFile() to their one caller.
struct Refusal {
    struct CouldNotOpen {
        std::string description;
        friend bool operator==(const CouldNotOpen&, const CouldNotOpen&) = default;
    };
    struct TooBig {
        std::int64_t bytes = 0;
        friend bool operator==(const TooBig&, const TooBig&) = default;
    };
    struct TooMany {
        std::int64_t targets = 0;
        std::int64_t websites = 0;  // of those, how many are websites: the noun follows
        friend bool operator==(const TooMany&, const TooMany&) = default;
    };
    struct FromTheFuture {
        std::int64_t version = 0;
        friend bool operator==(const FromTheFuture&, const FromTheFuture&) = default;
    };
    struct WrongPlatform {
        ConfigExport::Platform platform = ConfigExport::Platform::iOS;
        friend bool operator==(const WrongPlatform&, const WrongPlatform&) = default;
    };
    struct Unreadable {
        friend bool operator==(const Unreadable&, const Unreadable&) = default;
    };

    std::variant<CouldNotOpen, TooBig, TooMany, FromTheFuture, WrongPlatform, Unreadable> value;

    std::string message() const;
    // The case and its payload, for the diagnostic log: "tooBig(bytes: 1000001)".
    std::string description() const;

    friend bool operator==(const Refusal&, const Refusal&) = default;
};

// The whole check and decode of a file's bytes; throws Refusal.
ConfigExport read(std::string_view bytes);
// Reads a regular file through the port, never more than the largest size plus one
// byte, then read(); throws Refusal, couldNotOpen included.
ConfigExport readFile(const FileSource& files, const std::string& path);

// One match per entry, in file order.
std::vector<ImportMatch> matches(const ConfigExport& file, const Config& config);

// The first problem of a rule a file brings, or none.
std::optional<std::string> problem(const Rule& rule);

// `now` is the trusted now; `wallNow` the wall clock, which stamps created moments.
ImportPlan plan(const ConfigExport& file, const std::vector<ImportMatch>& matches,
                const SharedState& state, Date now, Date wallNow, const Calendar& calendar);

// Replays the plan on the state as it is now. Each change is classified again against
// this state, so one that has become a loosening since the review waits out its delay.
void apply(const ImportPlan& plan, SharedState& state, Date now, Date wallNow,
           const Calendar& calendar);

}  // namespace ConfigImport

}  // namespace kestrova
