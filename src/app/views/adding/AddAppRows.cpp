/*
 * Turns the loaded applications and a search query into the flat lines a list can show. load()
 * fills three vectors that share one index; filtered() searches the folded ones, sections() groups
 * the indices it finds, and rows() flattens the groups into label and application rows. Results
 * refer to applications by index into apps_, so they must be computed again after another load().
 */
#include "app/views/adding/AddAppRows.h"

#include <unicode/unistr.h>

#include <cstdint>

#include "foundation/Unicode.h"

namespace kestrova::app {

// Both sides of a comparison must pass through here. Full case folding can change a text's length:
// "Straße" becomes "strasse", so "STRASSE" finds it.
std::string AddAppRows::folded(std::string_view text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::string out;
    unicode.foldCase().toUTF8String(out);
    return out;
}

void AddAppRows::load(std::vector<InstalledApp> apps) {
    apps_ = std::move(apps);
    names_.clear();
    ids_.clear();
    names_.reserve(apps_.size());
    ids_.reserve(apps_.size());
    for (const InstalledApp& app : apps_) {
        names_.push_back(folded(app.name));
        ids_.push_back(folded(app.bundleID));
    }
    loaded_ = true;
}

std::vector<std::size_t> AddAppRows::filtered(std::string_view query) const {
    const std::string trimmed = Unicode::trimmed(query);
    std::vector<std::size_t> found;
    found.reserve(apps_.size());
    if (trimmed.empty()) {
        for (std::size_t i = 0; i < apps_.size(); ++i) {
            found.push_back(i);
        }
        return found;
    }
    // Key and names are both folded UTF-8, so a plain byte search is enough: " MAI " becomes "mai"
    // and finds "Mail".
    const std::string key = folded(trimmed);
    for (std::size_t i = 0; i < apps_.size(); ++i) {
        if (names_[i].find(key) != std::string::npos || ids_[i].find(key) != std::string::npos) {
            found.push_back(i);
        }
    }
    return found;
}

std::vector<AddAppRows::Section> AddAppRows::sections(std::string_view query) const {
    const std::vector<std::size_t> all = filtered(query);
    std::vector<Section> result;
    // Tests the query as typed, whereas filtered() trims it: a single space gives one "Matches"
    // section holding every application.
    if (!query.empty()) {
        if (!all.empty()) {
            result.push_back({std::string(matchesTitle), all});
        }
        return result;
    }
    Section running{std::string(runningTitle), {}};
    Section others{std::string(allTitle), {}};
    for (const std::size_t i : all) {
        (apps_[i].isRunning ? running : others).apps.push_back(i);
    }
    for (Section* section : {&running, &others}) {
        if (!section->apps.empty()) {
            result.push_back(std::move(*section));
        }
    }
    return result;
}

std::vector<AddAppRows::Row> AddAppRows::rows(std::string_view query) const {
    std::vector<Row> result;
    for (const Section& section : sections(query)) {
        result.push_back({Row::Kind::label, section.title, 0, false, false, 0, 0});
        const std::size_t count = section.apps.size();
        for (std::size_t i = 0; i < count; ++i) {
            // With applications 0 and 2 running and 1 not, an empty query gives label, 0 (first),
            // 2 (last), label, 1 (both first and last).
            result.push_back(
                {Row::Kind::app, {}, section.apps[i], i == 0, i + 1 == count, i, count});
        }
    }
    return result;
}

std::optional<std::string> AddAppRows::emptyText(std::string_view query) const {
    // An empty catalogue says so once it has been read, rather than looking for ever.
    if (!loaded_) {
        return std::string(lookingText);
    }
    if (filtered(query).empty()) {
        return std::string(noMatchText);
    }
    return std::nullopt;
}

}  // namespace kestrova::app
