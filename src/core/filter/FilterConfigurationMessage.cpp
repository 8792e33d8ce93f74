#include "core/filter/FilterConfigurationMessage.h"

#include <nlohmann/json.hpp>

namespace kestrova::FilterConfigurationMessage {

namespace {

using Ordered = nlohmann::ordered_json;

Ordered optionalRules(const std::optional<FilterRules>& rules) {
    Ordered body = Ordered::object();
    if (rules) {
        body["_0"] = rules->configuration();
    }
    return body;
}

std::optional<Message> read(const std::string& name, const nlohmann::json& body) {
    if (name == "rules") {
        return SetRules{FilterRules::fromConfiguration(body)};
    }
    if (!body.is_object()) {
        return std::nullopt;
    }
    if (name == "readRules") {
        return ReadRules{};
    }
    if (name == "rulesReply") {
        const auto value = body.find("_0");
        if (value == body.end() || !value->is_boolean()) {
            return std::nullopt;
        }
        return RulesReply{value->get<bool>()};
    }
    if (name == "storedRules") {
        const auto value = body.find("_0");
        if (value == body.end()) {
            return StoredRules{};
        }
        auto rules = FilterRules::fromConfiguration(*value);
        if (!rules) {
            return std::nullopt;
        }
        return StoredRules{rules};
    }
    return std::nullopt;
}

}  // namespace

std::string payload(const Message& message) {
    Ordered root = Ordered::object();
    std::visit(
        [&root](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, SetRules>) {
                root["rules"] = value.rules ? value.rules->configuration() : Ordered::object();
            } else if constexpr (std::is_same_v<T, ReadRules>) {
                root["readRules"] = Ordered::object();
            } else if constexpr (std::is_same_v<T, RulesReply>) {
                root["rulesReply"] = Ordered{{"_0", value.value}};
            } else {
                root["storedRules"] = optionalRules(value.rules);
            }
        },
        message);
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Message> decode(std::string_view payload) {
    const auto document = nlohmann::json::parse(payload, nullptr, false);
    if (document.is_discarded() || !document.is_object() || document.size() != 1) {
        return std::nullopt;
    }
    const auto member = document.begin();
    return read(member.key(), member.value());
}

}  // namespace kestrova::FilterConfigurationMessage
