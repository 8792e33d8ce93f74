#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <type_traits>
#include <utility>

namespace kestrova {

// Runs `work` (a call that may block: D-Bus, files) on a pool thread and hands its
// result to `done` on the main thread, unless `context` (an object of the main
// thread) is gone by then.
template <typename Work, typename Done>
void callInBackground(QObject* context, Work work, Done done) {
    QThreadPool::globalInstance()->start([guard = QPointer<QObject>(context),
                                          work = std::move(work),
                                          done = std::move(done)]() mutable {
        auto result = work();
        // Posted to the application object, which outlives `context`; the guard is
        // read only there, on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace kestrova
