/*
 * Answers whether a target's budget ran out or was warned about on a given day, and carries the
 * whole state to JSON and back. The small read and write functions at the top are the per-value
 * converters handed to JsonForms::readMap and writeMap. The exhausted and warned maps hold one day
 * key per target, so an entry from another day simply stops matching and need not be cleared for
 * the answers to be right.
 */
#include "core/model/RuntimeState.h"

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

namespace {

std::string readText(const JsonReader& value) {
    return value.string();
}
Date readDate(const JsonReader& value) {
    return value.date();
}
DayRecord readDay(const JsonReader& value) {
    return DayRecord::fromJson(value);
}

const std::string& writeText(const std::string& text) {
    return text;
}
std::string writeDate(Date date) {
    return JsonWrite::date(date);
}
OrderedJson writeDay(const DayRecord& day) {
    return day.toJson();
}

std::optional<Date> optionalDate(const JsonReader& reader, std::string_view key) {
    if (auto value = reader.optional(key)) {
        return value->date();
    }
    return std::nullopt;
}

void writeOptionalDate(JsonForms::ObjectWriter& json, const char* key,
                       const std::optional<Date>& date) {
    if (date) {
        json.add(key, JsonWrite::date(*date));
    }
}

}  // namespace

// The stored day must equal the one asked for: a target marked under yesterday's key is not
// exhausted under today's.
bool RuntimeState::isExhausted(const Uuid& id, const std::string& dayKey) const {
    const auto entry = exhausted.find(id.text());
    return entry != exhausted.end() && entry->second == dayKey;
}

// The day is checked in `warned` first, since a moment in `warnedAt` carries no day key of its
// own. A target marked as warned but without a moment gives nothing, just like one that was not
// warned.
std::optional<Date> RuntimeState::warnedMoment(const Uuid& id, const std::string& dayKey) const {
    const std::string key = id.text();
    const auto entry = warned.find(key);
    if (entry == warned.end() || entry->second != dayKey) {
        return std::nullopt;
    }
    const auto moment = warnedAt.find(key);
    if (moment == warnedAt.end()) {
        return std::nullopt;
    }
    return moment->second;
}

// No key is required, so an empty object reads as a default-constructed state.
RuntimeState RuntimeState::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    RuntimeState state;
    if (auto map = reader.optional("exhausted")) {
        state.exhausted = JsonForms::readMap<std::string>(*map, readText);
    }
    if (auto map = reader.optional("warned")) {
        state.warned = JsonForms::readMap<std::string>(*map, readText);
    }
    if (auto map = reader.optional("warnedAt")) {
        state.warnedAt = JsonForms::readMap<Date>(*map, readDate);
    }
    if (auto clock = reader.optional("clock")) {
        state.clock = ClockMark::fromJson(*clock);
    }
    if (auto zone = reader.optional("zone")) {
        state.zone = ZoneMark::fromJson(*zone);
    }
    state.lastReconcile = optionalDate(reader, "lastReconcile");
    state.lastRegistration = optionalDate(reader, "lastRegistration");
    if (auto error = reader.optional("registrationError")) {
        state.registrationError = error->string();
    }
    if (auto map = reader.optional("days")) {
        state.days = JsonForms::readMap<DayRecord>(*map, readDay);
    }
    state.recordedThrough = optionalDate(reader, "recordedThrough");
    return state;
}

// The four maps are written even when empty. Unset optionals leave their key out, which fromJson
// reads back as unset.
OrderedJson RuntimeState::toJson() const {
    JsonForms::ObjectWriter json(10);
    json.add("exhausted", JsonForms::writeMap(exhausted, writeText));
    json.add("warned", JsonForms::writeMap(warned, writeText));
    json.add("warnedAt", JsonForms::writeMap(warnedAt, writeDate));
    if (clock) {
        json.add("clock", clock->toJson());
    }
    if (zone) {
        json.add("zone", zone->toJson());
    }
    writeOptionalDate(json, "lastReconcile", lastReconcile);
    writeOptionalDate(json, "lastRegistration", lastRegistration);
    if (registrationError) {
        json.add("registrationError", *registrationError);
    }
    json.add("days", JsonForms::writeMap(days, writeDay));
    writeOptionalDate(json, "recordedThrough", recordedThrough);
    return json.done();
}

}  // namespace kestrova
