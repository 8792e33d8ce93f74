/*
 * Converts filter rules between JSON and their in-memory form. Text is parsed first and then
 * checked member by member, giving complete rules or none; writing builds the same three members,
 * so its output has the shape the reader expects. Members beyond those three are ignored on
 * reading.
 */
#include "core/filter/FilterRules.h"

#include <cstdint>

namespace kestrova {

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
        // One entry of another type refuses the whole document, so a host list is not read in
        // part.
        if (!host.is_string()) {
            return std::nullopt;
        }
        rules.hosts.push_back(host.get<std::string>());
    }
    auto moment = Iso8601::parse(until->get<std::string>());
    if (!moment) {
        return std::nullopt;
    }
    rules.until = *moment;
    // A version of 9223372036854775808 is held as unsigned and would turn negative in the signed
    // read below. Negative versions pass this test.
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
    document["until"] = Iso8601::format(until);
    document["version"] = version;
    return document;
}

std::string FilterRules::text() const {
    // Replaces bytes that are not UTF-8, where the strict default would throw.
    return configuration().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace kestrova
