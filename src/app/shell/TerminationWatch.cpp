/*
 * Carries SIGTERM, SIGINT and SIGHUP through a pipe: the handler writes a byte, the notifier wakes
 * the event loop, and terminated() is emitted there.
 */
#include "app/shell/TerminationWatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace kestrova::app {

namespace {

int pipeEnds[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(pipeEnds[1], &byte, 1);
}

}  // namespace

TerminationWatch::TerminationWatch(QObject* parent) : QObject(parent) {
    // Non-blocking, so a full pipe cannot hang the handler and the drain loop can end; on failure
    // the signals keep their previous actions.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Signals queued together yield one terminated(): 20 bytes take two reads, then the empty
        // pipe ends the loop.
        while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) {
        }
        emit terminated();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
}

TerminationWatch::~TerminationWatch() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    // Default actions come back before the child notifier is deleted, so a later signal still ends
    // the process.
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
}

}  // namespace kestrova::app
