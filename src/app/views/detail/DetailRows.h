#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/model/LandedState.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/Config.h"
#include "core/model/HalfGuide.h"
#include "core/model/RuntimeState.h"
#include "core/model/SharedState.h"
#include "core/model/Target.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What the Rules half's detail pane shows, chosen afresh at every change: the open
// rule's editor, else the set-up guide while a step is undone, else the hero pager.
namespace DetailRows {

enum class Pane { editor, guide, hero, empty };

struct Choice {
    Pane pane = Pane::guide;
    std::optional<Uuid> editing;  // the editor's target

    friend bool operator==(const Choice&, const Choice&) = default;
};

// A selection that names no target is passed over, not cleared.
Choice choose(const HalfGuide& guide, const Config& config, const std::optional<Uuid>& selection);

// The control under the guide's live step.
struct GuideAction {
    enum class Kind { add, writeRule, done };
    Kind kind = Kind::add;
    std::string title;
    std::optional<std::string> symbol;
    std::optional<Uuid> target;  // the rule to write

    friend bool operator==(const GuideAction&, const GuideAction&) = default;
};
// None once every step is done, and for the second step when every target has a rule.
std::optional<GuideAction> guideAction(const HalfGuide& guide, const Config& config);

// The pages of the hero: the targets of a copy of the state with its due changes
// landed (never saved), in the home's group order, with their statuses.
struct HeroPages {
    std::vector<Target> targets;
    TargetStatuses statuses;
    RuntimeState runtime;
};
HeroPages heroPages(const SharedState& state, Date now, const std::string& zone,
                    const Calendar& calendar);
HeroPages heroPages(const LandedState& landed, const Calendar& calendar);

// The empty Rules half.
struct Empty {
    std::string headline;
    std::string sentence;
    std::string addApp;
    std::string addSite;

    friend bool operator==(const Empty&, const Empty&) = default;
};
Empty empty(std::int64_t delayHours);

}  // namespace DetailRows

}  // namespace kestrova::app
