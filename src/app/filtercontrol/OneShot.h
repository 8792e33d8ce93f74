#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace kestrova::app {

// Hands a value to a waiting caller at most once: the first resume wins, later ones do
// nothing. Either side of a race may resume from any thread.
template <typename T>
class OneShot {
public:
    explicit OneShot(std::function<void(T)> done) : done_(std::move(done)) {}

    void resume(T value) {
        std::function<void(T)> done;
        {
            std::lock_guard lock(mutex_);
            done = std::exchange(done_, nullptr);
        }
        if (done) {
            done(std::move(value));
        }
    }

private:
    std::mutex mutex_;
    std::function<void(T)> done_;
};

// Races `work` against a timer of `seconds` on `context`'s thread: `done` gets the work's
// result, or `timedOut` when the time runs out first. A late answer is dropped, and neither
// side is cancelled by the other.
template <typename T>
void firstOf(QObject* context, double seconds,
             const std::function<void(std::function<void(T)>)>& work, T timedOut,
             std::function<void(T)> done) {
    auto shot = std::make_shared<OneShot<T>>(std::move(done));
    QTimer::singleShot(
        static_cast<int>(seconds * 1000), Qt::PreciseTimer, context,
        [shot, timedOut = std::move(timedOut)]() mutable { shot->resume(std::move(timedOut)); });
    work([shot](T value) { shot->resume(std::move(value)); });
}

}  // namespace kestrova::app
