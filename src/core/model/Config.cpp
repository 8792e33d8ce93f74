/*
 * Reads and writes the configuration as JSON and finds a target by identifier. Reading starts from
 * a default `Config` and overwrites the fields whose keys are present; only "targets" and
 * "loosenDelayHours" are required. Targets are stripped of repeated identifiers on the way in,
 * which keeps the lookup by identifier unambiguous.
 */
#include "core/model/Config.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

namespace {

// A document whose targets share an identifier keeps the first of them and drops the
// later ones: refusing it would replace the whole configuration with a new one.
std::vector<Target> readTargets(const JsonReader& reader) {
    std::vector<Target> targets = JsonForms::readList<Target>(reader);
    std::unordered_set<Uuid> seen;
    // `insert` reports false for an identifier already in the set, so A, B, A leaves A, B in their
    // original order. The set is captured by reference because the test depends on the targets
    // already visited.
    std::erase_if(targets, [&](const Target& target) { return !seen.insert(target.id).second; });
    return targets;
}

// "brick" is looked at only when "anchor" is absent, so the current key wins if a document has
// both. With neither, the profile is a default one.
AnchorProfile readAnchor(const JsonReader& reader) {
    if (auto anchor = reader.optional("anchor")) {
        return AnchorProfile::fromJson(*anchor);
    }
    if (auto brick = reader.optional("brick")) {
        return AnchorProfile::fromJson(*brick);
    }
    return {};
}

}  // namespace

// The pointer refers into `targets`, so it must not be kept across a change to that vector or
// beyond the life of this `Config`.
const Target* Config::target(const Uuid& id) const {
    const auto found = std::find_if(targets.begin(), targets.end(),
                                    [&](const Target& candidate) { return candidate.id == id; });
    return found == targets.end() ? nullptr : &*found;
}

Config Config::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    Config config;
    config.targets = readTargets(reader.required("targets"));
    config.loosenDelayHours = reader.required("loosenDelayHours").integer();
    config.anchor = readAnchor(reader);
    if (auto version = reader.optional("schemaVersion")) {
        config.schemaVersion = version->integer();
    }
    if (auto started = reader.optional("trialStartedAt")) {
        config.trialStartedAt = started->date();
    }
    if (auto ends = reader.optional("trialEndsAt")) {
        config.trialEndsAt = ends->date();
    }
    if (auto trial = reader.optional("isInTrial")) {
        config.isInTrial = trial->boolean();
    }
    if (auto link = reader.optional("link")) {
        config.link = LinkPreferences::fromJson(*link);
    }
    return config;
}

OrderedJson Config::toJson() const {
    JsonForms::ObjectWriter json(8);
    json.add("targets", JsonForms::writeList(targets));
    json.add("loosenDelayHours", loosenDelayHours);
    json.add("anchor", anchor.toJson());
    // An unset date leaves its key out, so reading the document back gives an unset date again.
    // The other six keys are written whatever their values.
    if (trialStartedAt) {
        json.add("trialStartedAt", JsonWrite::date(*trialStartedAt));
    }
    if (trialEndsAt) {
        json.add("trialEndsAt", JsonWrite::date(*trialEndsAt));
    }
    json.add("isInTrial", isInTrial);
    json.add("link", link.toJson());
    json.add("schemaVersion", schemaVersion);
    return json.done();
}

}  // namespace kestrova
