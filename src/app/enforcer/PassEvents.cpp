/*
 * Feeds desktop and system events to the handler, one call for each distinct reason in a batch. A
 * batch arrives when a descriptor turns readable or when poll() asks, and both ways end in run(),
 * which calls the handler directly.
 */
#include "app/enforcer/PassEvents.h"

#include <QSocketNotifier>
#include <algorithm>

namespace kestrova::app {

namespace {

void addOnce(std::vector<std::string>& list, const char* reason) {
    if (std::find(list.begin(), list.end(), reason) == list.end())
        list.emplace_back(reason);
}

}  // namespace

PassEvents::PassEvents(Workspace& workspace, SystemEvents& system, Handler handler,
                       QObject* parent)
    : QObject(parent), workspace_(workspace), system_(system), handler_(std::move(handler)) {
    // A negative descriptor leaves the notifier null. The notifiers are children of this object,
    // so Qt deletes them with it.
    if (const int fd = workspace_.eventDescriptor(); fd >= 0) {
        workspaceNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(workspaceNotifier_, &QSocketNotifier::activated, this,
                [this] { takeWorkspace(); });
    }
    if (const int fd = system_.eventDescriptor(); fd >= 0) {
        systemNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(systemNotifier_, &QSocketNotifier::activated, this, [this] { takeSystem(); });
    }
}

PassEvents::~PassEvents() = default;

void PassEvents::poll() {
    // Launches may show only when asked for: asked just before the timer's pass, in
    // the look that pass shares.
    takeWorkspace();
    // A system port with a descriptor is read when its notifier fires, so only one without is read
    // here.
    if (!systemNotifier_)
        takeSystem();
}

std::vector<std::string> PassEvents::reasons(const std::vector<WorkspaceEvent>& workspace,
                                             const std::vector<SystemEvent>& system) {
    std::vector<std::string> list;
    if (!workspace.empty())
        addOnce(list, "app event");
    // Clock, zone, clock gives two reasons: "clock changed", then "time zone changed".
    for (const SystemEvent event : system) {
        addOnce(list, event == SystemEvent::clockChanged ? "clock changed" : "time zone changed");
    }
    return list;
}

void PassEvents::takeWorkspace() {
    // Lives until the function returns, so it spans the handler's calls as well as the reading.
    const WorkspacePass pass(workspace_);
    run(reasons(workspace_.takeEvents(), {}));
}

void PassEvents::takeSystem() {
    run(reasons({}, system_.takeEvents()));
}

void PassEvents::run(const std::vector<std::string>& list) {
    for (const std::string& reason : list)
        handler_(reason);
}

}  // namespace kestrova::app
