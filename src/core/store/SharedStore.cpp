/*
 * Reads and writes the shared state document and the diagnostic log through DefaultsStore. A load
 * decodes the document and lays the learned names over its targets; a save stamps the clock and
 * zone marks, encodes and writes. An update does both inside one transaction and holds its log
 * lines and the copy of an unreadable document back until that ends, because both use the store
 * themselves. Failures to decode or encode are logged, not thrown: the first yields a new state,
 * the second leaves the stored document as it was.
 */
#include "core/store/SharedStore.h"

#include "core/BuildSettings.h"
#include "foundation/Calendar.h"
#include "foundation/Json.h"
#include "core/policy/Clock.h"
#include "core/policy/TimeFormat.h"
#include "core/store/DiagnosticLog.h"

namespace kestrova {

namespace {

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

}  // namespace

// The store, clock and system log are held by reference, so they must outlive this object. The tag
// is worked out once here and marks each line this object logs.
SharedStore::SharedStore(DefaultsStore& defaults, const SystemClock& clock, SystemLog& systemLog,
                         std::optional<std::string> bundleIdentifier)
    : defaults_(defaults),
      clock_(clock),
      systemLog_(systemLog),
      tag_(DiagnosticLog::processTag(bundleIdentifier, BuildSettings::bundlePrefix())) {}

// The suffix must match the one DiagnosticLog::processTag() tests for. If only this one changed,
// the application's lines would carry the new last component as their tag in place of "linux".
std::string SharedStore::applicationIdentifier() {
    return std::string(BuildSettings::bundlePrefix()) + ".mac";
}

std::string SharedStore::widgetIdentifier() {
    return applicationIdentifier() + ".widgets";
}

SharedState SharedStore::load() const {
    JsonDocument scratch;
    return load(scratch);
}

// Although const, this can write to the store: a document that does not decode is logged and
// copied under unreadableStateKey. The stored document itself is left in place, so the next load
// meets it again.
SharedState SharedStore::load(JsonDocument& scratch) const {
    const auto data = defaults_.data(stateKey);
    if (!data) {
        return SharedState();
    }
    SharedState state;
    try {
        state = SharedState::decode(
            std::string_view(reinterpret_cast<const char*>(data->data()), data->size()), scratch);
    } catch (const DecodingError& error) {
        log(std::string("Failed to decode state: ") + error.what());
        keepUnreadable(*data);
        return SharedState();
    }
    applyNames(state, learnedNames());
    return state;
}

void SharedStore::applyNames(SharedState& state,
                             const std::map<std::string, std::string>& names) const {
    if (names.empty()) {
        return;
    }
    for (Target& target : state.config.targets) {
        const auto found = names.find(target.id.text());
        // An empty learned name does not erase the name the document already has.
        if (found != names.end() && !found->second.empty()) {
            target.systemName = found->second;
        }
    }
}

SharedStore::UpdateResult SharedStore::update(
    const std::function<bool(SharedState&)>& change) const {
    // Read before the transaction: the change runs under the suite's lock.
    const auto names = learnedNames();
    UpdateResult result;
    std::optional<Bytes> unreadable;
    std::optional<std::string> decodeError;
    std::optional<std::string> encodeError;
    std::optional<std::string> zoneLine;
    bool encoded = false;
    const bool written = defaults_.update(stateKey, [&](std::optional<DefaultsValue> current) {
        // The store may retry a transaction: every run starts afresh.
        result = UpdateResult();
        unreadable.reset();
        decodeError.reset();
        encodeError.reset();
        zoneLine.reset();
        encoded = false;
        // A stored value that is not bytes counts as absent, so the change then starts from a new
        // state.
        const Bytes* data = current ? std::get_if<Bytes>(&current->value) : nullptr;
        if (data != nullptr) {
            try {
                result.state = SharedState::decode(
                    std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
                applyNames(result.state, names);
            } catch (const DecodingError& error) {
                decodeError = error.what();
                // A copy is needed because data points into current, which is gone once the
                // transaction's function returns.
                unreadable = *data;
                result.state = SharedState();
            }
        }
        result.saved = change(result.state);
        if (!result.saved) {
            // Handing back the current value keeps the stored document, even one that did not
            // decode.
            return current;
        }
        // Stamped after the change, so the zone hold is computed from the configuration the change
        // leaves behind.
        zoneLine = stamp(result.state);
        try {
            const std::string text = result.state.encode();
            encoded = true;
            return std::optional<DefaultsValue>(bytesOf(text));
        } catch (const EncodingError& error) {
            encodeError = error.what();
            return current;
        }
    });
    // The store's answer alone is not enough: a declined change and a failed encode also hand it a
    // value, namely the old one.
    result.stored = result.saved && encoded && written;
    if (decodeError) {
        log("Failed to decode state: " + *decodeError);
        keepUnreadable(*unreadable);
    }
    if (zoneLine) {
        log(*zoneLine);
    }
    if (encodeError) {
        log("Failed to encode state: " + *encodeError);
    }
    return result;
}

// Keeps only the first unreadable document: a later one is usually what an earlier
// save of the new state made of it.
void SharedStore::keepUnreadable(const Bytes& data) const {
    // Spares a transaction on each further load of the same unreadable document; the check inside
    // the transaction is the one that decides.
    if (defaults_.value(unreadableStateKey)) {
        return;
    }
    bool kept = false;
    // The change may only add the copy; another process may have kept one meanwhile.
    const bool stored = defaults_.update(unreadableStateKey, [&](auto current) {
        // Set anew on each run, so after a retry it speaks for the last run only.
        kept = !current.has_value();
        return kept ? std::optional<DefaultsValue>(data) : current;
    });
    // Both must hold before the line is logged: kept is false when another copy was there first,
    // stored is false when the write failed.
    if (kept && stored) {
        log(std::string("kept the unreadable state under ") + std::string(unreadableStateKey));
    }
}

std::map<std::string, std::string> SharedStore::learnedNames() const {
    std::map<std::string, std::string> names;
    const auto stored = defaults_.dictionary(namesKey);
    if (!stored) {
        return names;
    }
    for (const auto& [key, value] : *stored) {
        const auto* name = std::get_if<std::string>(&value.value);
        if (name == nullptr) {
            // One value that is not a string discards the names read so far as well, so callers
            // get the whole dictionary or nothing.
            return {};
        }
        names.emplace_hint(names.end(), key, *name);
    }
    return names;
}

// Replaces the document without looking at what is stored, so a change another writer made since
// the caller's load is overwritten; update() is the way to keep it.
SharedStore::SaveResult SharedStore::saveReporting(const SharedState& state) const {
    SaveResult result{state, false};
    SharedState& copy = result.state;
    if (const auto note = stamp(copy)) {
        log(*note);
    }

    std::string text;
    try {
        text = copy.encode();
    } catch (const EncodingError& error) {
        log(std::string("Failed to encode state: ") + error.what());
        // Returns before the write with stored still false, so the previous document remains.
        return result;
    }
    result.stored = defaults_.set(stateKey, bytesOf(text));
    return result;
}

std::optional<std::string> SharedStore::stamp(SharedState& state) const {
    // The time is read against the old clock mark, so this must come before the next line replaces
    // that mark.
    const Date now = Clock::read(state, clock_.now(), clock_.uptime()).now;
    state.runtime.clock = Clock::stamp(state.runtime.clock, clock_.now(), clock_.uptime());
    const std::string current = clock_.timeZoneIdentifier();
    const double hold = Clock::holdSeconds(state.config);
    const ZoneMark zone = Clock::rewriteZone(state.runtime.zone, current, now, hold);
    // The note compares the old zone mark with the new one, so it is formed before the old one is
    // overwritten.
    auto note = zoneNote(state.runtime.zone, zone, hold, current);
    state.runtime.zone = zone;
    return note;
}

// Tells the zone's moves apart by the marks. From A without movedAt to a mark with movedAt, a hold
// has begun and A is kept for now. From there, a mark that names A reads as "back to A", and one
// that names B as "hold over; now on B". A first mark or an unchanged one gives no line.
std::optional<std::string> SharedStore::zoneNote(const std::optional<ZoneMark>& from,
                                                 const ZoneMark& to, double hold,
                                                 const std::string& current) const {
    if (!from || *from == to) {
        return std::nullopt;
    }
    if (!from->movedAt && to.movedAt) {
        // Built on the new zone, so the end of the hold is given in that zone's local time.
        const Calendar calendar(current, clock_.localeIdentifier());
        // The hold ends a day on, at the same time: the time alone would read as now.
        return "time zone is now " + current + "; keeping " + from->identifier + " until " +
               TimeFormat::weekdayAndTime(to.movedAt->adding(hold), calendar);
    }
    if (from->identifier == to.identifier) {
        return "time zone back to " + to.identifier;
    }
    return "time zone hold over; now on " + to.identifier;
}

void SharedStore::log(std::string_view message) const {
    log(std::vector<std::string>{std::string(message)});
}

void SharedStore::log(const std::vector<std::string>& messages) const {
    if (messages.empty())
        return;
    // Taken once, so all messages of one call carry the same time.
    const std::string timestamp =
        DiagnosticLog::timestamp(clock_.now(), clock_.timeZoneIdentifier(), clock_.localeIdentifier());
    std::vector<std::string> added;
    for (const std::string& message : messages) {
        const std::string text = DiagnosticLog::cleaned(message);
        systemLog_.info(text);
        added.push_back(DiagnosticLog::line(timestamp, tag_, text));
    }
    defaults_.update(DiagnosticLog::key, [&](std::optional<DefaultsValue> current) {
        std::vector<std::string> lines;
        if (current) {
            // A value of another type is not carried over; the log then starts from an empty list.
            if (auto* stored = std::get_if<std::vector<std::string>>(&current->value)) {
                lines = std::move(*stored);
            }
        }
        for (std::string& line : added)
            lines = DiagnosticLog::appending(std::move(lines), std::move(line));
        return std::optional<DefaultsValue>(std::move(lines));
    });
}

}  // namespace kestrova
