#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/model/Utility.h"

namespace kestrova {

// What the tier picker shows: a chip per tier, the selected tier's sentence and the
// loosening delay it brings, and an offer to take a suggested tier.
struct UtilityPickerFace {
    // Palette colours of the tiers.
    enum class Tone { moss, cream, pending, ember };

    struct Chip {
        Utility utility = Utility::useful;
        std::string label;
        Tone tone = Tone::cream;
        bool isSelected = false;
        friend bool operator==(const Chip&, const Chip&) = default;
    };

    std::array<Chip, 4> chips;
    std::string description;
    std::string delayLine;  // drawn in the selected tier's tone
    Tone delayTone = Tone::cream;
    std::optional<std::string> offer;  // absent without a suggestion other than the selection

    static UtilityPickerFace of(Utility selection, std::int64_t baseDelayHours,
                                std::optional<Utility> suggestion);
    // The delay a tier brings with the base delay alone, as the configuration counts it.
    static std::int64_t hours(Utility utility, std::int64_t baseDelayHours);
    static std::string describe(Utility utility);
    static Tone toneOf(Utility utility);

    friend bool operator==(const UtilityPickerFace&, const UtilityPickerFace&) = default;
};

// The tinted warning box: severe draws the warning triangle in ember, otherwise the
// information mark in the pending colour.
struct CautionBannerFace {
    enum class Tone { pending, ember };

    std::string text;
    bool isSevere = false;

    Tone tone() const { return isSevere ? Tone::ember : Tone::pending; }
    std::string symbol() const;

    // The rule editor's caution before blocking a target; severe for an essential one.
    static std::optional<CautionBannerFace> blocking(const std::string& name, Utility utility,
                                                     const std::optional<std::string>& detail);
    // The Anchor pane's guide while the sync folder cannot be reached: the same words a
    // drop answers when it refuses for that reason, always severe.
    static CautionBannerFace cloudUnreachable();

    friend bool operator==(const CautionBannerFace&, const CautionBannerFace&) = default;
};

}  // namespace kestrova
