#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/Config.h"
#include "core/model/Half.h"
#include "core/model/TargetKind.h"

namespace kestrova {

// A half's three-step setup guide; the steps tick themselves off from the configuration.
struct HalfGuide {
    struct Step {
        std::string title;  // also the step's identity
        std::string detail;
        std::optional<std::string> footnote;  // shown while the step is the current one
        std::vector<TargetKind> kinds;
        bool isDone = false;

        const std::string& id() const { return title; }

        friend bool operator==(const Step&, const Step&) = default;
    };

    Half half = Half::rules;
    std::vector<Step> steps;

    // `finished`: the user has finished this guide.
    static HalfGuide macRules(const Config& config, bool finished);
    // `hasKey`: this computer is on the link and another device can release the Anchor.
    static HalfGuide macAnchor(const Config& config, bool finished, bool hasKey);

    // The footnote of the first step not done, if it has one.
    std::optional<std::string> footnote() const;

    friend bool operator==(const HalfGuide&, const HalfGuide&) = default;
};

}  // namespace kestrova
