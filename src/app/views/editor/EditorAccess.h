#pragma once

#include <functional>

namespace kestrova::app {

class RuleEditorModel;

// How a card of the rule editor reaches the edit in progress: it reads the editor's
// state, and changes it only through `edit`, which runs the change and then redraws the
// whole editor in place, or through `animate`, which does the same and lets the cards
// spring to their new sizes and values.
struct EditorAccess {
    std::function<RuleEditorModel&()> editor;
    std::function<void(const std::function<void()>&)> edit;
    std::function<void(const std::function<void()>&)> animate;
};

}  // namespace kestrova::app
