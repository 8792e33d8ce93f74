/*
 * Works out, without widgets, what a guide card shows. guideCardContent() finds the live step
 * first, then gives each step a state, a marker, an opacity and a spoken label from it. The result
 * is plain values, so two contents can be compared before anything is redrawn.
 */
#include "app/views/guide/GuideRows.h"

namespace kestrova::app {

std::string guideHeader(Half half) {
    return half == Half::rules ? "Setting up Rules" : "Setting up the Anchor";
}

std::string stateWord(GuideStepState state) {
    switch (state) {
        case GuideStepState::done:
            return "Done";
        case GuideStepState::live:
            return "Now";
        case GuideStepState::later:
            break;
    }
    return "Not yet";
}

std::optional<std::size_t> liveIndex(const HalfGuide& guide) {
    // The first undone step is live: done, undone, undone gives 1. An empty or finished guide
    // gives none.
    for (std::size_t i = 0; i < guide.steps.size(); ++i) {
        if (!guide.steps[i].isDone) {
            return i;
        }
    }
    return std::nullopt;
}

GuideMarker guideMarker(GuideStepState state, int number) {
    const std::string text = std::to_string(number);
    switch (state) {
        case GuideStepState::done:
            return {GuideTone::moss, 1, 0, GuideTone::cardBorder, true, text, GuideTone::ground};
        case GuideStepState::live:
            return {GuideTone::amber, 1, 0, GuideTone::cardBorder, false, text, GuideTone::ground};
        case GuideStepState::later:
            break;
    }
    // Later steps get a faint white fill with a ring 1 wide; the two states above have ring width
    // 0, which draws none.
    return {GuideTone::white, 0.07, 1, GuideTone::cardBorder, false, text, GuideTone::faint};
}

GuideCardContent guideCardContent(const HalfGuide& guide) {
    GuideCardContent content{guideHeader(guide.half), {}, liveIndex(guide), guide.footnote()};
    for (std::size_t i = 0; i < guide.steps.size(); ++i) {
        const HalfGuide::Step& step = guide.steps[i];
        const int number = static_cast<int>(i) + 1;
        // An empty liveIndex equals no index, so a finished guide has no live row.
        const bool live = content.liveIndex == i;
        // A later step can be done on its own; it shows as done.
        const GuideStepState state = step.isDone ? GuideStepState::done
                                     : live      ? GuideStepState::live
                                                 : GuideStepState::later;
        // Only the live row is fully opaque; done and later ones share 0.55. A live second step
        // reads "Step 2.", its title, then "Now".
        content.rows.push_back(
            {number, step.title, step.detail, state, guideMarker(state, number), live ? 1.0 : 0.55,
             live, "Step " + std::to_string(number) + ". " + step.title + ". " + stateWord(state)});
    }
    return content;
}

HalfGuide guideFor(Half half, const Config& config, bool finished, bool hasKey) {
    // Only the Anchor's guide takes hasKey into account.
    return half == Half::rules ? HalfGuide::macRules(config, finished)
                               : HalfGuide::macAnchor(config, finished, hasKey);
}

}  // namespace kestrova::app
