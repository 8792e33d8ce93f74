/*
 * Looks up built-in advice and display names for applications and websites. The rows come from
 * table files as constant arrays, and the accessors turn them into string-owning tables on first
 * use. suggestion tries the target's identifier or host and then its nickname. name goes from an
 * application identifier to a display name, directly or by way of its advice, and offeredNickname
 * builds on it together with the companion pairs.
 */
#include "core/model/AppUtility.h"

#include <array>
#include <cstdlib>

#include "core/model/Companions.h"

namespace kestrova::AppUtility {

namespace {

// Vocabulary of the table files.
constexpr Utility::Value essential = Utility::essential;
constexpr Utility::Value useful = Utility::useful;
constexpr Utility::Value idle = Utility::idle;
constexpr Utility::Value hazard = Utility::hazard;

// For table rows with no risk to explain; advice() turns it into an empty optional.
constexpr const char* none = nullptr;
constexpr const char* messages =
    "Messages is how people reach you, and how codes texted to you arrive.";
constexpr const char* phone = "Phone is how you call anyone, and how anyone calls you.";
constexpr const char* facetime = "FaceTime is how you reach people who call you that way.";
constexpr const char* maps = "Maps is how you find your way somewhere unfamiliar.";
constexpr const char* googleMaps = "Google Maps is how you find your way somewhere unfamiliar.";
constexpr const char* waze = "Waze is how you find your way somewhere unfamiliar.";
constexpr const char* wallet = "Wallet holds your cards, passes and tickets.";
constexpr const char* findMy = "Find My is how you locate a lost phone, or a person expecting you.";
constexpr const char* clock = "Clock holds your alarms.";
constexpr const char* settings =
    "Settings is also where Kestrova itself is switched off, so blocking it locks the escape "
    "hatch.";
constexpr const char* systemSettings =
    "Kestrova is switched off from its own menu only, while nothing is blocked.";
constexpr const char* authenticator =
    "Blocking an authenticator means you cannot sign in to anything that asks for a code.";
constexpr const char* onePassword = "1Password holds the passwords you need to sign in anywhere.";
constexpr const char* bitwarden = "Bitwarden holds the passwords you need to sign in anywhere.";
constexpr const char* uber = "Uber may be how you get home.";
constexpr const char* lyft = "Lyft may be how you get home.";
constexpr const char* life360 = "Life360 is how family finds each other.";
constexpr const char* whatsAppWeb = "WhatsApp Web is how some people reach you.";

// Plain pointers allow the rows to be constexpr.
struct AdviceRow {
    const char* key;
    Utility::Value utility;
    const char* detail;
};

struct NameRow {
    const char* key;
    const char* name;
};

// The included file supplies the initialisers and uses the constants above, so those must be
// declared first.
constexpr AdviceRow nameRows[] = {
#include "core/model/tables/AppUtilityNames.inc"
};
constexpr AdviceRow bundleIDRows[] = {
#include "core/model/tables/AppUtilityBundleIDs.inc"
};
// Keys go without a closing dot, because match tests for the dot itself: "com.example" covers
// "com.example.app" but not "com.examples".
constexpr AdviceRow prefixRows[] = {
#include "core/model/tables/AppUtilityBundleIDPrefixes.inc"
};
constexpr AdviceRow hostRows[] = {
#include "core/model/tables/AppUtilityHosts.inc"
};
constexpr NameRow properNameRows[] = {
#include "core/model/tables/AppUtilityProperNames.inc"
};
constexpr NameRow nameByBundleIDRows[] = {
#include "core/model/tables/AppUtilityProperNameByBundleID.inc"
};

// The null check matters because a std::string must not be built from a null pointer.
Advice advice(const AdviceRow& row) {
    return Advice{row.utility, row.detail ? std::optional<std::string>(row.detail) : std::nullopt};
}

// Aborts on a repeated key when the table is first asked for, instead of silently dropping the
// second row.
template <std::size_t N>
KeyedTable<Advice> keyed(const AdviceRow (&rows)[N]) {
    KeyedTable<Advice> table;
    for (const AdviceRow& row : rows) {
        if (!table.emplace(row.key, advice(row)).second) {
            std::abort();  // a duplicate key is a mistake in the table file
        }
    }
    return table;
}

// Keeps the order of the file, which match relies on for ties. Repeated keys are accepted, and the
// earlier row wins because a later one must be strictly longer.
template <std::size_t N>
OrderedTable<Advice> ordered(const AdviceRow (&rows)[N]) {
    OrderedTable<Advice> table;
    for (const AdviceRow& row : rows) {
        table.emplace_back(row.key, advice(row));
    }
    return table;
}

template <std::size_t N>
KeyedTable<std::string> keyed(const NameRow (&rows)[N]) {
    KeyedTable<std::string> table;
    for (const NameRow& row : rows) {
        if (!table.emplace(row.key, row.name).second) {
            std::abort();
        }
    }
    return table;
}

// A companion pair takes precedence over the tables. A Mac application without one falls back to
// name(), and any other target then has no known name.
std::optional<std::string> knownName(const Target& target) {
    if (target.kind.isMacApp()) {
        if (auto pair = Companions::pair(target.kind.text(), target.systemName.value_or(""))) {
            return pair->names.front();
        }
        return name(target.kind.text());
    }
    if (auto pair = Companions::pair(target.kind.text())) {
        return pair->names.front();
    }
    return std::nullopt;
}

}  // namespace

namespace detail {
// Counts the bytes that do not continue a UTF-8 sequence: "é" is C3 A9, where C3 counts and A9
// does not, giving 1.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}
}  // namespace detail

// Built once, on the first call, and kept until the program ends, so references and pointers into
// it stay valid. The other accessors work the same way.
const KeyedTable<Advice>& names() {
    static const KeyedTable<Advice> table = keyed(nameRows);
    return table;
}

const KeyedTable<Advice>& bundleIDs() {
    static const KeyedTable<Advice> table = keyed(bundleIDRows);
    return table;
}

const OrderedTable<Advice>& bundleIDPrefixes() {
    static const OrderedTable<Advice> table = ordered(prefixRows);
    return table;
}

const OrderedTable<Advice>& hosts() {
    static const OrderedTable<Advice> table = ordered(hostRows);
    return table;
}

const KeyedTable<std::string>& properNames() {
    static const KeyedTable<std::string> table = keyed(properNameRows);
    return table;
}

const KeyedTable<std::string>& properNameByBundleID() {
    static const KeyedTable<std::string> table = keyed(nameByBundleIDRows);
    return table;
}

std::optional<Advice> suggestion(const Target& target) {
    std::optional<Advice> found = target.kind.isHost()
                                      ? match(std::optional(target.kind.text()), hosts())
                                      : match(target.kind.text(), bundleIDs(), bundleIDPrefixes());
    if (found) {
        return found;
    }
    // Trimmed and lower-cased to meet the table's keys; a nickname of nothing but white space ends
    // as no advice.
    const std::string key = Unicode::lowercased(Unicode::trimmed(target.nickname));
    if (key.empty() || names().empty()) {
        return std::nullopt;
    }
    if (auto row = names().find(key); row != names().end()) {
        return row->second;
    }
    return std::nullopt;
}

std::optional<std::string> name(std::string_view bundleID) {
    if (auto found = properNameByBundleID().find(Unicode::lowercased(bundleID));
        found != properNameByBundleID().end()) {
        return found->second;
    }
    std::optional<Advice> advice = match(bundleID, bundleIDs(), bundleIDPrefixes());
    if (!advice) {
        return std::nullopt;
    }
    // Without a direct name, searches for the one name row whose advice, utility and detail
    // together, equals that of the identifier. A second equal row makes the answer ambiguous and
    // gives nothing, so the unordered table's iteration order cannot affect the result. Rows
    // without a detail are equal whenever their utility is, so they identify a name only if no
    // other row shares it.
    const std::string* only = nullptr;
    for (const auto& [key, value] : names()) {
        if (value == *advice) {
            if (only) {
                return std::nullopt;
            }
            only = &key;
        }
    }
    return only ? std::optional(properName(*only)) : std::nullopt;
}

std::string properName(const std::string& name) {
    if (auto found = properNames().find(name); found != properNames().end()) {
        return found->second;
    }
    std::string result;
    std::size_t start = 0;
    // For "find my" the words are 0 to 4 and 5 to 7, then start becomes 8 and the loop ends. Empty
    // words are skipped, so repeated or outer spaces do not reach the result, and an empty name
    // gives an empty string.
    while (start <= name.size()) {
        std::size_t end = name.find(' ', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (end > start) {
            if (!result.empty()) {
                result += ' ';
            }
            result += Unicode::capitalized(std::string_view(name).substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

std::optional<std::string> offeredNickname(const Target& target) {
    // A nickname already chosen is never replaced by an offer.
    if (!target.nickname.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> known = knownName(target);
    if (!known) {
        return std::nullopt;
    }
    // Mirrors the fallback from the system name to the raw identifier or host. The comparison is
    // exact, so a name differing only in case is still offered.
    const std::string& shown =
        target.systemName && !target.systemName->empty() ? *target.systemName : target.kind.text();
    if (*known == shown) {
        return std::nullopt;
    }
    return known;
}

}  // namespace kestrova::AppUtility
