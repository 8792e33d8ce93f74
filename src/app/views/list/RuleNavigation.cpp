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
        // Before the catalogue's read has landed the name is left blank, for the model to
        // fill in once it lands.
        const auto installed = model.appInfo().lookup(kind.text());
        const bool read = model.appInfo().ready();
        outcome = model.addApp(kind.text(), installed ? installed->name : read ? kind.text() : std::string());
    }
    // The outcome's message is not shown: the rule editor that opens says enough.
    if (outcome.added) {
        openRule(home, outcome.added->id);
    }
}

}  // namespace kestrova::app::RuleNavigation
