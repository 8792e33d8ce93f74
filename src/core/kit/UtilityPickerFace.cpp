/*
 * Assembles what the tier picker and the caution banner display, as plain values. The picker's
 * face is built in one pass: a chip per tier, then the sentence, delay and colour of the selected
 * one. Chips and delay line take their colour from the same function, so they agree. Delay
 * arithmetic is left to the configuration, and warning texts to the types that own them.
 */
#include "core/kit/UtilityPickerFace.h"

#include "core/model/Config.h"
#include "core/model/UtilityText.h"
#include "core/policy/DropRefusal.h"
#include "core/policy/TimeFormat.h"

namespace kestrova {

UtilityPickerFace UtilityPickerFace::of(Utility selection, std::int64_t baseDelayHours,
                                        std::optional<Utility> suggestion) {
    UtilityPickerFace face;
    // The chip array has four slots, so the case list must not grow beyond four without it.
    for (std::size_t i = 0; i < Utility::allCases.size(); ++i) {
        const Utility utility = Utility::allCases[i];
        face.chips[i] = {utility, UtilityText::name(utility), toneOf(utility),
                         utility == selection};
    }
    face.description = describe(selection);
    face.delayLine =
        "Loosening this one waits " + TimeFormat::delay(hours(selection, baseDelayHours)) + ".";
    face.delayTone = toneOf(selection);
    // A suggestion equal to the selection would offer nothing new, so the offer stays absent.
    if (suggestion && *suggestion != selection) {
        face.offer = "Kestrova would call this " + UtilityText::lowercaseName(*suggestion);
    }
    return face;
}

// Fills a throwaway configuration and asks it for the full delay, so the picker follows the same
// arithmetic as the configuration instead of repeating it. Fields not set here keep their
// defaults.
std::int64_t UtilityPickerFace::hours(Utility utility, std::int64_t baseDelayHours) {
    // The picker knows nothing of the starting period: the base alone counts.
    Config config;
    config.loosenDelayHours = baseDelayHours;
    config.isInTrial = false;
    return config.fullDelayHours(utility);
}

std::string UtilityPickerFace::describe(Utility utility) {
    switch (utility.value()) {
        case Utility::essential:
            return "This computer's own job. Blocking it is the risk.";
        case Utility::useful:
            return "Worth having. Nothing breaks if it waits.";
        case Utility::idle:
            return "Passes the time.";
        case Utility::hazard:
            return "The reason you installed Kestrova.";
    }
    // A value outside the four tiers has no sentence.
    return {};
}

UtilityPickerFace::Tone UtilityPickerFace::toneOf(Utility utility) {
    switch (utility.value()) {
        case Utility::essential:
            return Tone::moss;
        case Utility::useful:
            return Tone::cream;
        case Utility::idle:
            return Tone::pending;
        case Utility::hazard:
            return Tone::ember;
    }
    return Tone::cream;
}

std::string CautionBannerFace::symbol() const {
    return isSevere ? "exclamationmark.triangle.fill" : "info.circle.fill";
}

// No text for this combination means no banner at all. Severity depends on the tier alone, not on
// the detail.
std::optional<CautionBannerFace> CautionBannerFace::blocking(
    const std::string& name, Utility utility, const std::optional<std::string>& detail) {
    if (auto text = UtilityText::blocking(name, utility, detail)) {
        return CautionBannerFace{*text, utility == Utility::essential};
    }
    return std::nullopt;
}

CautionBannerFace CautionBannerFace::cloudUnreachable() {
    // The message is copied into the banner's own string while the temporary refusal still exists.
    return {std::string(Policy::DropRefusal(Policy::DropRefusal::noCloud).message()), true};
}

}  // namespace kestrova
