/*
 * Decides what each entry of a setup file means for the local config: a target that exists, one to
 * create, or an entry to skip with a reason. matches() walks the entries in file order and has
 * resolve() judge each against a working copy of the config. That copy grows with every target to
 * be created, so later entries see earlier ones. The caller's config stays as it was.
 */
#include "core/setup/ImportMatch.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <unordered_set>

#include "foundation/Unicode.h"
#include "core/model/ConfigLookup.h"
#include "core/model/Hosts.h"
#include "core/setup/ConfigImport.h"

namespace kestrova {

namespace {

// Characters as the user perceives them: grapheme clusters.
std::int64_t perceivedLength(const std::string& text) {
    const auto unicode = icu::UnicodeString::fromUTF8(text);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // Without a break iterator the length falls back to code points, which can count higher: an
    // "e" with a combining accent is 2 code points but 1 perceived character.
    if (U_FAILURE(status)) {
        return unicode.countChar32();
    }
    breaks->setText(unicode);
    std::int64_t count = 0;
    // Each call to next() moves to the end of one cluster, so the number of boundaries after the
    // start is the number of characters; empty text gives 0.
    for (auto at = breaks->next(); at != icu::BreakIterator::DONE; at = breaks->next()) {
        ++count;
    }
    return count;
}

constexpr std::int64_t longestIdentifier = 253;

// The checks run from general to specific: kind, presence, length, then lookup. A missing
// identifier is treated like a blank one. The length limit is inclusive, so 253 perceived
// characters pass and 254 are skipped. Only entries that pass all of these are compared with the
// config.
ImportResolution resolve(const ExportedTarget& entry, const Config& config) {
    using Kind = ExportedTarget::Kind;
    if (entry.kind == Kind::category) {
        return ImportResolution::skipped(
            "Categories are a Screen Time idea; the computer has no such thing.");
    }
    const auto identifier = Unicode::trimmed(entry.identifier.value_or(""));
    if (identifier.empty()) {
        return ImportResolution::skipped("The file does not say which one this is.");
    }
    if (const auto length = perceivedLength(identifier); length > longestIdentifier) {
        return ImportResolution::skipped("The file names it with " + std::to_string(length) +
                                         " characters, which is not a name anything has.");
    }
    if (entry.kind == Kind::website) {
        const auto host = Hosts::normalize(identifier);
        if (!host) {
            return ImportResolution::skipped("\"" + identifier +
                                             "\" is not a website Kestrova can read.");
        }
        // The lookup uses the normalized host, and a new target is created with that same form,
        // not with the text from the file.
        if (const auto owner = ConfigLookup::targetForHost(config, *host)) {
            return ImportResolution::existing(owner->id);
        }
        return ImportResolution::create(TargetKind::host(*host));
    }
    if (const auto owner = ConfigLookup::targetForBundleID(config, identifier)) {
        return ImportResolution::existing(owner->id);
    }
    return ImportResolution::create(TargetKind::macApp(identifier));
}

}  // namespace

std::string ImportMatch::name() const {
    // Skips absent and empty texts but does not trim, so a nickname of spaces still counts as a
    // name.
    for (const auto* text : {&exported.nickname, &exported.name, &exported.identifier}) {
        if (*text && !(*text)->empty()) {
            return **text;
        }
    }
    switch (exported.kind) {
        case ExportedTarget::Kind::app:
            return "This app";
        case ExportedTarget::Kind::website:
            return "This website";
        case ExportedTarget::Kind::category:
            break;
    }
    return "This category";
}

namespace ConfigImport {

std::vector<ImportMatch> matches(const ConfigExport& file, const Config& config) {
    Config working = config;
    std::unordered_set<Uuid> created;
    std::vector<ImportMatch> result;
    for (const auto& entry : file.targets) {
        auto resolution = resolve(entry, working);
        if (const auto* create = resolution.as<ImportResolution::Create>()) {
            // The placeholder makes the next entry for the same thing resolve to Existing. Its
            // random id stays inside this function, since Create carries only the kind.
            Target placeholder;
            placeholder.id = Uuid::random();
            placeholder.kind = create->kind;
            working.targets.push_back(std::move(placeholder));
            created.insert(working.targets.back().id);
        } else if (const auto* existing = resolution.as<ImportResolution::Existing>();
                   existing && created.contains(existing->id)) {
            // For two entries naming one new website, the first becomes Create and the second
            // finds the placeholder and is skipped. Two entries for a target that was already in
            // the config both stay Existing; planning sorts those out.
            resolution = ImportResolution::skipped("The file lists it more than once.");
        }
        result.push_back({entry, std::move(resolution)});
    }
    return result;
}

}  // namespace ConfigImport

}  // namespace kestrova
