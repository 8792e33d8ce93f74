#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "ports/SystemEvents.h"
#include "ports/Workspace.h"

class QSocketNotifier;

namespace kestrova::app {

// Turns the desktop's launches and activations and the system's clock and zone
// changes into event passes. Each port's descriptor wakes it through the event loop;
// poll(), which the pass timer calls, reads the workspace and a port without one.
class PassEvents : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const std::string& reason)>;

    PassEvents(Workspace& workspace, SystemEvents& system, Handler handler,
               QObject* parent = nullptr);
    ~PassEvents() override;

    // Reads the workspace and the ports that have no descriptor.
    void poll();

    // The passes one batch of events asks for, in order, each reason once: "app event"
    // for launches and activations, "clock changed", "time zone changed".
    static std::vector<std::string> reasons(const std::vector<WorkspaceEvent>& workspace,
                                            const std::vector<SystemEvent>& system);

private:
    void takeWorkspace();
    void takeSystem();
    void run(const std::vector<std::string>& reasons);

    Workspace& workspace_;
    SystemEvents& system_;
    Handler handler_;
    QSocketNotifier* workspaceNotifier_ = nullptr;
    QSocketNotifier* systemNotifier_ = nullptr;
};

}  // namespace kestrova::app
