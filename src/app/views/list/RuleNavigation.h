#pragma once

#include "foundation/Uuid.h"
#include "core/model/TargetKind.h"

namespace kestrova::app {

class AppModel;
class ListHost;

// How the lists lead to a rule in the Rules half.
namespace RuleNavigation {

// Selects the target and shows the Rules half, where its rule editor opens.
void openRule(ListHost& home, const Uuid& id);
// Adds the kind as a target (an application not installed under its identifier) and
// opens the target the model answers with; a refused add changes nothing.
void openNewRule(AppModel& model, ListHost& home, const TargetKind& kind);

}  // namespace RuleNavigation

}  // namespace kestrova::app
