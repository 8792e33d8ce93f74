/*
 * Builds the three-step guide for each half from the current configuration and a few flags passed
 * in. The texts are mostly fixed; what varies is which steps are done and, for the Anchor, the
 * wording of the last one. Nothing is stored between calls, so a guide has to be built again after
 * the configuration changes. `footnote` then picks the text for the step the user has reached.
 */
#include "core/model/HalfGuide.h"

#include <algorithm>

namespace kestrova {

HalfGuide HalfGuide::macRules(const Config& config, bool finished) {
    const bool hasTarget = !config.targets.empty();
    // One target with a rule ticks the second step, even if others have none. With no targets this
    // is false, so the second step cannot be done before the first.
    const bool hasRule = std::any_of(config.targets.begin(), config.targets.end(),
                                     [](const Target& target) { return target.rule.has_value(); });
    // Each step is filled by position: title, detail, footnote, kinds, done. The empty braces are
    // the kinds, so a field added or moved in `Step` shifts what these values mean.
    return HalfGuide{
        Half::rules,
        {
            {"Pick the apps that eat your day",
             "Any app on this computer, and websites by name. The + button offers both.",
             "A website is held in the Chromium browsers straight away, and everywhere else once "
             "the web filter is on.",
             {},
             hasTarget},
            {"Give the first one a rule",
             "Allowed windows and a minute budget \u2014 the same every day, or different at "
             "weekends.",
             "Adding an app enforces nothing on its own. Saving its first rule is what starts it.",
             {},
             hasRule},
            {"Read your list",
             "Everything you manage, grouped by when it next opens: open now, later today, "
             "tomorrow.",
             "Tightening a rule applies at once. Anything that hands time back waits, and you "
             "can cancel it while it does.",
             {},
             finished},
        }};
}

HalfGuide HalfGuide::macAnchor(const Config& config, bool finished, bool hasKey) {
    const AnchorProfile& anchor = config.anchor;
    // An empty list still counts as a choice under `everythingExcept`, where it means no
    // exceptions. Under the `chosen` scope an empty list holds nothing, so at least one kind is
    // needed.
    const bool chosen =
        anchor.scope == AnchorProfile::Scope::everythingExcept || !anchor.kinds.empty();
    const std::string lead = "One click, and it locks your iPhone too. ";
    return HalfGuide{
        Half::anchor,
        {
            {"Link this computer and your iPhone",
             "This computer has no tag reader, so an iPhone's tag is the only key. Put both on "
             "the link under Settings > Devices, and a drop here locks there too.",
             "The link rides on your own sync folder. Each device is asked before it joins, and "
             "any can be taken off \u2014 except while the anchor is down.",
             {},
             hasKey},
            {"Choose what it holds",
             "A list you lock, or every app on this computer with a few left open.",
             "No delay applies to the Anchor. Dropping it only ever takes things away.",
             {},
             chosen},
            {"Drop it",
             chosen ? lead + "Out of reach: " + anchor.heldDescription() + "."
                    : lead + "What you chose goes out of reach.",
             "Only your iPhone's tag lifts it, there and here. Kestrova has no unblock button, "
             "and this is the half that means it.",
             {},
             finished},
        }};
}

// The current step is the first one not done, even when a later one is: with no targets but
// `finished` set, this is still the first step's footnote. If that step has no footnote the search
// does not go on, and nothing is returned.
std::optional<std::string> HalfGuide::footnote() const {
    for (const Step& step : steps) {
        if (!step.isDone) {
            return step.footnote;
        }
    }
    return std::nullopt;
}

}  // namespace kestrova
