#pragma once

#include <QObject>

class QSocketNotifier;

namespace kestrova::app {

// SIGTERM, SIGINT and SIGHUP delivered to the event loop: the session ending (or a
// kill) must end the process at once, and a signal handler may only write a byte.
// One per process.
class TerminationWatch : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatch(QObject* parent = nullptr);
    ~TerminationWatch() override;

signals:
    void terminated();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kestrova::app
