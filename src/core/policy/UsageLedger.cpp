/*
 * Keeps one day's seconds per target as a single JSON document in the defaults store. load() reads
 * it through decode(), and save() writes the whole document back through encode(). The day travels
 * inside the document, and nothing here compares it with the current one.
 */
#include "core/policy/UsageLedger.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "ports/DefaultsStore.h"

namespace kestrova {

double UsageLedger::secondsFor(const Uuid& id) const {
    const auto found = seconds.find(id);
    return found == seconds.end() ? 0 : found->second;
}

std::optional<UsageLedger> UsageLedger::decode(const Bytes& data) {
    const auto json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    const auto day = json.find("dayKey");
    const auto counts = json.find("seconds");
    if (day == json.end() || !day->is_string() || counts == json.end() || !counts->is_object())
        return std::nullopt;
    UsageLedger ledger;
    ledger.dayKey = day->get<std::string>();
    for (const auto& [idText, value] : counts->items()) {
        // One bad identifier or count rejects the whole ledger, so a partly read one is never
        // returned.
        const auto id = Uuid::parse(idText);
        // Null is what a writer without a guard makes of a count that is not finite.
        if (!id || !(value.is_number() || value.is_null()))
            return std::nullopt;
        ledger.seconds[*id] = value.is_null() ? 0 : value.get<double>();
    }
    return ledger;
}

Bytes UsageLedger::encode() const {
    nlohmann::ordered_json counts = nlohmann::ordered_json::object();
    for (const auto& [id, value] : seconds)
        counts[id.text()] = std::isfinite(value) ? value : 0;
    const std::string text =
        nlohmann::ordered_json{{"dayKey", dayKey}, {"seconds", std::move(counts)}}.dump();
    return Bytes(text.begin(), text.end());
}

// `todayKey` is used only when nothing readable is stored. A stored ledger keeps its own dayKey,
// possibly an earlier day's, so compare the two before adding seconds to it.
UsageLedger UsageLedger::load(const DefaultsStore& store, const std::string& todayKey) {
    if (const auto data = store.data(storeKey)) {
        if (auto ledger = decode(*data))
            return std::move(*ledger);
    }
    return UsageLedger{todayKey, {}};
}

bool UsageLedger::save(DefaultsStore& store) const {
    return store.set(storeKey, encode());
}

}  // namespace kestrova
