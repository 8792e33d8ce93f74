/*
 * Turns a policy decision into either no objection to quitting or the wording of a refusal,
 * without changing any state itself.
 */
#include "app/shell/QuitGuard.h"

namespace kestrova::app {

std::optional<QuitRefusal> quitRefusal(const Decision& decision, bool watchdogOn) {
    // shieldsEverything is enough to refuse by itself, even with both lists empty.
    if (!decision.shieldsEverything && decision.blockedApps.empty() &&
        decision.blockedHosts.empty()) {
        return std::nullopt;
    }
    // Apps and hosts are counted together: one app and two hosts read "3 things.", one host alone
    // "1 thing."
    const auto count = decision.blockedApps.size() + decision.blockedHosts.size();
    return QuitRefusal{
        "Kestrova is blocking " + std::to_string(count) + (count == 1 ? " thing." : " things."),
        watchdogOn ? "It keeps running until every rule is open. Killing it buys seconds, not an "
                     "evening: the watchdog opens Kestrova again within about ten seconds."
                   : "It keeps running until every rule is open. Killing it ends enforcement "
                     "until Kestrova is opened again; that is the one escape, and it is meant "
                     "to be a deliberate one.",
        "Keep Running"};
}

}  // namespace kestrova::app
