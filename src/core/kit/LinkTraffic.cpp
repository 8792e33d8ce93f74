/*
 * Turns travelling additions into questions with a button title. Arrivals are worded by their
 * landing's own summary and outgoing additions by offer, after the addition's title has gone
 * through shownName to be shortened. The result lists arrivals before outgoing additions, and a
 * nudge's index counts within its own source list, so it must be read together with the source.
 * Nothing is kept between calls.
 */
#include "core/kit/LinkTraffic.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace kestrova::LinkTraffic {

namespace {

const std::string blockWhatItFinds = "? Each will block what it can find under that name";

}  // namespace

std::string shownName(std::string_view name) {
    const icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), int32_t(name.size())));
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The status must be tested before the iterator is used. Counting code points is enough for
    // the short way out: a user-perceived character has at least one, so 60 code points can never
    // be more than 60 characters.
    if (U_FAILURE(status) || text.countChar32() <= int32_t(longestName)) {
        return std::string(name);
    }
    // Cut between user-perceived characters, so no accent or emoji is split.
    characters->setText(text);
    int32_t end = characters->first();
    // Steps over at most 59 characters, which leaves the sixtieth place for the ellipsis.
    for (std::size_t kept = 0; kept + 1 < longestName; ++kept) {
        const int32_t next = characters->next();
        if (next == icu::BreakIterator::DONE) {
            break;
        }
        end = next;
    }
    std::string result;
    text.tempSubString(0, end).toUTF8String(result);
    return result + "\u2026";
}

std::string offer(const SharedAddition& addition, const std::string& others) {
    const std::string title = shownName(addition.title);
    if (addition.half == Half::anchor) {
        return title + " is on this Anchor's list. Tell " + others +
               "? Each holds what it can find under that name whenever its anchor drops.";
    }
    // With a rule and the names X and Y this gives "Send X to Y? Each will block what it can find
    // under that name, on these hours."
    return "Send " + title + " to " + others + blockWhatItFinds +
           (addition.rule ? ", on these hours." : ".");
}

std::vector<Nudge> nudges(const std::vector<SharedAddition>& outgoing,
                          const std::vector<SharedAdditions::Landing>& arrivals,
                          const std::string& others,
                          const std::function<std::string(const std::string&)>& nameOf) {
    std::vector<Nudge> result;
    for (std::size_t i = 0; i < arrivals.size(); ++i) {
        // The names are cut in a copy, so the caller's landing keeps its full ones.
        SharedAdditions::Landing shown = arrivals[i];
        shown.addition.title = shownName(shown.addition.title);
        if (shown.appName) {
            shown.appName = shownName(*shown.appName);
        }
        for (std::string& host : shown.hosts) {
            host = shownName(host);
        }
        // Without a naming function the raw origin identifier stands in for the device's name.
        const std::string device =
            shownName(nameOf ? nameOf(arrivals[i].addition.origin) : arrivals[i].addition.origin);
        result.push_back({Nudge::Source::arrival, i, arrivals[i].addition.id,
                          "arrow.down.to.line", shown.summary(device), "Block it here"});
    }
    for (std::size_t i = 0; i < outgoing.size(); ++i) {
        result.push_back({Nudge::Source::outgoing, i, outgoing[i].id, "arrow.up.to.line",
                          offer(outgoing[i], others), "Send it"});
    }
    return result;
}

}  // namespace kestrova::LinkTraffic
