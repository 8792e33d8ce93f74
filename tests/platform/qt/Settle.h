#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace kestrova::test {

// Turns the event loop until `done` holds; the bound only keeps a broken build from
// hanging. Gives `done()`.
inline bool settle(const std::function<bool()>& done) {
    const QDeadlineTimer bound(10000);
    while (!done() && !bound.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

}  // namespace kestrova::test
