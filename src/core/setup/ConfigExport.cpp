/*
 * Turns the shared state into a portable JSON setup and reads such a setup back. current() copies
 * each configured target into an ExportedTarget, toJson() and json() write the result, and the two
 * fromJson() functions rebuild the values without applying them to any state. Optional members
 * that are unset are left out instead of being written as null. Enumerations travel as words from
 * the tables below, which both directions share.
 */
#include "core/setup/ConfigExport.h"

#include <cstdio>

namespace kestrova {

namespace {

// Position carries the meaning in these three tables: rawValue() indexes them by the enumerator's
// number, and fromJson() casts what rawText() returns straight to the enumerator. Keep their order
// and the enumerations' order in step.
const std::vector<std::string_view> platformCases{"ios", "mac"};
const std::vector<std::string_view> kindCases{"app", "website", "category"};
const std::vector<std::string_view> tierCases{"essential", "useful", "idle", "hazard"};

// Turns empty text into none, so the member is left out of the export.
std::optional<std::string> presentText(const std::optional<std::string>& text) {
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<std::string> optionalString(const JsonReader& reader, std::string_view key) {
    const auto member = reader.optional(key);
    return member ? std::optional(member->string()) : std::nullopt;
}

}  // namespace

std::string rawValue(ConfigExport::Platform platform) {
    return std::string(platformCases[std::size_t(platform)]);
}

std::string rawValue(ExportedTarget::Kind kind) {
    return std::string(kindCases[std::size_t(kind)]);
}

std::string rawValue(ExportedTarget::Tier tier) {
    return std::string(tierCases[std::size_t(tier)]);
}

// Tier and Utility are converted by number alone. The result is dereferenced unchecked, so each
// Tier number must also be a raw value of Utility.
Utility ExportedTarget::utilityOf(Tier tier) {
    return *Utility::fromRawValue(std::int64_t(tier));
}

ExportedTarget::Tier ExportedTarget::tierOf(Utility utility) {
    return Tier(utility.rawValue());
}

// Yields only websites and apps; the category kind can come only from a setup that was read.
ExportedTarget::ExportedTarget(const Target& target)
    : kind(target.kind.isHost() ? Kind::website : Kind::app),
      identifier(target.kind.text()),
      name(presentText(target.systemName)),
      nickname(presentText(target.nickname)) {
    if (target.utilityLevel) {
        utility = tierOf(*target.utilityLevel);
    }
    rule = target.rule;
    // Only hosts are carried over from `also`: host a, an app and host c export as a and c. With
    // no host among them alsoBlocks stays unset, and toJson() omits it.
    std::vector<std::string> hosts;
    for (const auto& further : target.also.value_or(std::vector<TargetKind>{})) {
        if (further.isHost()) {
            hosts.push_back(further.text());
        }
    }
    if (!hosts.empty()) {
        alsoBlocks = std::move(hosts);
    }
}

// The kind is the only member an entry must have.
ExportedTarget ExportedTarget::fromJson(const JsonReader& reader) {
    ExportedTarget entry;
    entry.kind = Kind(reader.required("kind").rawText(kindCases));
    entry.identifier = optionalString(reader, "identifier");
    entry.name = optionalString(reader, "name");
    entry.nickname = optionalString(reader, "nickname");
    if (const auto tier = reader.optional("utility")) {
        entry.utility = Tier(tier->rawText(tierCases));
    }
    if (const auto rule = reader.optional("rule")) {
        entry.rule = Rule::fromJson(*rule);
    }
    // An empty array is kept as an empty list, distinct from an absent member.
    if (const auto hosts = reader.optional("alsoBlocks")) {
        std::vector<std::string> texts;
        for (const auto& host : hosts->array()) {
            texts.push_back(host.string());
        }
        entry.alsoBlocks = std::move(texts);
    }
    return entry;
}

Json ExportedTarget::toJson() const {
    Json json = Json::object();
    json["kind"] = rawValue(kind);
    if (identifier) {
        json["identifier"] = *identifier;
    }
    if (name) {
        json["name"] = *name;
    }
    if (nickname) {
        json["nickname"] = *nickname;
    }
    if (utility) {
        json["utility"] = rawValue(*utility);
    }
    if (rule) {
        json["rule"] = Json(rule->toJson());
    }
    if (alsoBlocks) {
        json["alsoBlocks"] = *alsoBlocks;
    }
    return json;
}

ConfigExport ConfigExport::current(const SharedState& state, Date exportedAt,
                                   std::optional<std::string> appVersion) {
    // The version and platform aren't set here and keep the defaults their type declares.
    ConfigExport file;
    file.exportedAt = exportedAt.wholeSeconds();
    file.appVersion = std::move(appVersion);
    file.loosenDelayHours = state.config.loosenDelayHours;
    for (const auto& target : state.config.targets) {
        file.targets.emplace_back(target);
    }
    return file;
}

Json ConfigExport::toJson() const {
    Json json = Json::object();
    json["version"] = version;
    json["platform"] = rawValue(platform);
    json["exportedAt"] = JsonWrite::date(exportedAt);
    if (appVersion) {
        json["appVersion"] = *appVersion;
    }
    json["loosenDelayHours"] = loosenDelayHours;
    Json entries = Json::array();
    for (const auto& target : targets) {
        entries.push_back(target.toJson());
    }
    json["targets"] = std::move(entries);
    return json;
}

std::string ConfigExport::json() const {
    // dump() throws on text that isn't valid UTF-8. Translating the error here spares callers from
    // knowing the JSON library's exceptions.
    try {
        // Json keeps members in a std::map, so every object comes out in byte order of
        // its keys; nlohmann never escapes "/".
        return toJson().dump(2) + "\n";
    } catch (const Json::exception& error) {
        throw EncodingError(error.what());
    }
}

std::string ConfigExport::suggestedFilename() const {
    // Keeps the first ten characters, which is the day as long as the date text begins in the form
    // YYYY-MM-DD. No file extension is added.
    return "Kestrova Setup " + JsonWrite::date(exportedAt).substr(0, 10);
}

ConfigExport ConfigExport::fromJson(const JsonReader& reader) {
    ConfigExport file;
    // Taken as read, like the delay below, with no range check here; a caller that supports only
    // certain values has to test them before using the result.
    file.version = reader.required("version").integer();
    file.platform = Platform(reader.required("platform").rawText(platformCases));
    file.exportedAt = reader.required("exportedAt").date();
    file.appVersion = optionalString(reader, "appVersion");
    file.loosenDelayHours = reader.required("loosenDelayHours").integer();
    for (const auto& entry : reader.required("targets").array()) {
        file.targets.push_back(ExportedTarget::fromJson(entry));
    }
    return file;
}

}  // namespace kestrova
