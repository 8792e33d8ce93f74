/*
 * Sorts chosen targets by what a rule would do to them and puts the result into the sheet's words.
 * `classify` judges one target, `preview` adds up the verdicts and `summary` turns the counts into
 * a line. `chosen` and `ids` lead from the ticks to the targets and on to the identifiers handed
 * out. The functions keep no state, so they can be called again at every tick.
 */
#include "app/views/applyrule/ApplyRuleText.h"

#include <algorithm>

#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app::ApplyRuleText {

namespace {

const std::string separator = " \u00B7 ";

}  // namespace

Change classify(const Rule& rule, const Target& target) {
    // Equivalence has to be tested first, because below it whatever is not a tightening counts as
    // looser. A target without a rule skips this test and is left to the policy.
    if (target.rule && rule.isEquivalent(*target.rule)) {
        return Change::unchanged;
    }
    return Policy::classify(rule, &target) == ChangeClass::tightening ? Change::tighter
                                                                       : Change::looser;
}

Preview preview(const Rule& rule, const std::vector<Target>& chosen, const Config& config) {
    Preview result;
    for (const Target& target : chosen) {
        switch (classify(rule, target)) {
            case Change::unchanged: ++result.unchanged; break;
            case Change::tighter: ++result.tighter; break;
            case Change::looser:
                ++result.looser;
                // Keeps the longest delay: looser targets of 24 and 48 hours give 48 in either
                // order. The value stays empty until the first looser target.
                result.looserDelayHours =
                    std::max(result.looserDelayHours.value_or(0), config.delayHours(target));
                break;
        }
    }
    return result;
}

std::string summary(const Rule& rule, const std::vector<Target>& chosen, const Config& config) {
    if (chosen.empty()) {
        return std::string(explanation);
    }
    const Preview counts = preview(rule, chosen, config);
    std::vector<std::string> pieces;
    if (counts.tighter > 0) {
        pieces.push_back("Tighter for " + std::to_string(counts.tighter) + ", applied now");
    }
    if (counts.looser > 0) {
        pieces.push_back("Looser for " + std::to_string(counts.looser) + ", after " +
                         TimeFormat::delay(counts.looserDelayHours.value_or(0)));
    }
    if (counts.unchanged > 0) {
        pieces.push_back(std::to_string(counts.unchanged) + " unchanged");
    }
    std::string text;
    for (const std::string& piece : pieces) {
        text += (text.empty() ? "" : separator) + piece;
    }
    return text;
}

std::string buttonTitle(const std::vector<Target>& chosen) {
    if (chosen.empty()) {
        return "Apply";
    }
    const std::size_t n = chosen.size();
    // Whatever is not a Mac app counts as a site. Two apps among three targets match neither pure
    // case and give "Apply to 3 apps and sites"; a mix has at least two members, so it needs no
    // singular.
    const auto apps = std::size_t(std::count_if(chosen.begin(), chosen.end(),
                                                [](const Target& t) { return t.kind.isMacApp(); }));
    std::string word;
    if (apps == n) {
        word = n == 1 ? "app" : "apps";
    } else if (apps == 0) {
        word = n == 1 ? "site" : "sites";
    } else {
        word = "apps and sites";
    }
    return "Apply to " + std::to_string(n) + " " + word;
}

std::string toggleTitle(std::size_t ticked, std::size_t candidates) {
    return ticked == candidates ? "Select none" : "Select all";
}

std::vector<Target> chosen(const std::vector<Target>& candidates, const std::set<Uuid>& ticked) {
    std::vector<Target> result;
    // Walking the candidates and not the set gives the list's order, and drops a ticked identifier
    // that no candidate has.
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(result),
                 [&](const Target& target) { return ticked.contains(target.id); });
    return result;
}

std::vector<Uuid> ids(const std::vector<Target>& targets) {
    std::vector<Uuid> result;
    result.reserve(targets.size());
    for (const Target& target : targets) {
        result.push_back(target.id);
    }
    return result;
}

}  // namespace kestrova::app::ApplyRuleText
