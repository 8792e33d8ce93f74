#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/model/Config.h"
#include "core/model/Half.h"
#include "core/model/HalfGuide.h"

namespace kestrova::app {

// The palette colours the guide card draws with; the widget maps them to Ember's.
enum class GuideTone { moss, amber, white, cardBorder, ground, faint };

enum class GuideStepState { done, live, later };

// The round marker before a step's title.
struct GuideMarker {
    GuideTone fill;
    double fillOpacity;
    double ringWidth;  // 0: no ring
    GuideTone ring;
    bool checkmark;      // a checkmark in place of the number
    std::string number;  // the step's number, drawn when there is no checkmark
    GuideTone content;

    friend bool operator==(const GuideMarker&, const GuideMarker&) = default;
};

struct GuideStepRowContent {
    int number;
    std::string title;
    std::string detail;
    GuideStepState state;
    GuideMarker marker;
    double opacity;
    bool showsAction;
    std::string accessibilityLabel;
};

struct GuideCardContent {
    std::string header;
    std::vector<GuideStepRowContent> rows;
    std::optional<std::size_t> liveIndex;  // none once every step is done
    std::optional<std::string> footnote;
};

// "Setting up Rules" or "Setting up the Anchor".
std::string guideHeader(Half half);
// "Done", "Now" or "Not yet".
std::string stateWord(GuideStepState state);
// The first step not done; none when every step is.
std::optional<std::size_t> liveIndex(const HalfGuide& guide);
GuideMarker guideMarker(GuideStepState state, int number);
GuideCardContent guideCardContent(const HalfGuide& guide);

// A half's guide as the model's state has it: `finished` is whether the user
// finished that guide, `hasKey` whether another device can release the Anchor.
HalfGuide guideFor(Half half, const Config& config, bool finished, bool hasKey);

}  // namespace kestrova::app
