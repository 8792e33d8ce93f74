#pragma once

#include "foundation/Uuid.h"
#include "core/model/TargetKind.h"

namespace kestrova::app {

class AppModel;
class HomeView;

// How the lists lead to a rule in the Rules half.
namespace RuleNavigation {

// Selects the target and shows the Rules half, where its rule editor opens.
void openRule(HomeView& home, const Uuid& id);
// Adds the kind as a target (an application not installed under its identifier) and
// opens the target the model answers with; a refused add changes nothing.
void openNewRule(AppModel& model, HomeView& home, const TargetKind& kind);

}  // namespace RuleNavigation

}  // namespace kestrova::app
