#include "app/views/list/RuleNavigation.h"

#include "app/catalogue/AppInfo.h"
#include "app/model/AppModel.h"
#include "app/views/list/ListHost.h"

namespace kestrova::app::RuleNavigation {

void openRule(ListHost& home, const Uuid& id) {
    home.select(id);
    home.showHalf(Half::rules);
}

void openNewRule(AppModel& model, ListHost& home, const TargetKind& kind) {
    AddOutcome outcome;
    if (kind.isHost()) {
        outcome = model.addHost(kind.text());
    } else {
        const auto installed = model.appInfo().lookup(kind.text());
        outcome = model.addApp(kind.text(), installed ? installed->name : kind.text());
    }
    // The outcome's message is not shown: the rule editor that opens says enough.
    if (outcome.added) {
        openRule(home, outcome.added->id);
    }
}

}  // namespace kestrova::app::RuleNavigation
