#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Json.h"
#include "core/model/Rule.h"
#include "core/model/SharedState.h"
#include "core/model/Target.h"
#include "core/model/Utility.h"

namespace kestrova {

// One managed application or website as a setup file carries it. Identifiers are kept
// exactly as written: one from another platform simply matches nothing here.
struct ExportedTarget {
    enum class Kind : std::uint8_t { app, website, category };
    enum class Tier : std::uint8_t { essential, useful, idle, hazard };

    Kind kind = Kind::app;
    std::optional<std::string> identifier;
    std::optional<std::string> name;
    std::optional<std::string> nickname;
    std::optional<Tier> utility;
    std::optional<Rule> rule;
    std::optional<std::vector<std::string>> alsoBlocks;

    ExportedTarget() = default;
    explicit ExportedTarget(const Target& target);

    static Utility utilityOf(Tier tier);
    static Tier tierOf(Utility utility);

    // Throws DecodingError on a missing required key, a wrong type or an unknown raw value.
    static ExportedTarget fromJson(const JsonReader& reader);
    Json toJson() const;

    friend bool operator==(const ExportedTarget&, const ExportedTarget&) = default;
};

// The root of a setup file.
struct ConfigExport {
    enum class Platform : std::uint8_t { iOS, mac };

    std::int64_t version = 1;
    Platform platform = Platform::mac;
    Date exportedAt;
    std::optional<std::string> appVersion;
    std::int64_t loosenDelayHours = Config::defaultDelayHours;
    std::vector<ExportedTarget> targets;

    // The configuration in force: pending changes, runtime, Anchor and trial stay out.
    // `exportedAt` is the wall clock at the call, not the trusted clock.
    static ConfigExport current(const SharedState& state, Date exportedAt,
                                std::optional<std::string> appVersion);

    // Pretty printed UTF-8 with every object's keys sorted; throws EncodingError.
    std::string json() const;
    // "Kestrova Setup 2026-12-13", the UTC day of exportedAt.
    std::string suggestedFilename() const;

    static ConfigExport fromJson(const JsonReader& reader);
    Json toJson() const;

    friend bool operator==(const ConfigExport&, const ConfigExport&) = default;
};

std::string rawValue(ConfigExport::Platform platform);
std::string rawValue(ExportedTarget::Kind kind);
std::string rawValue(ExportedTarget::Tier tier);

}  // namespace kestrova
