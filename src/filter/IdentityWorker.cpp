/*
 * Looks up the application behind a flow on a thread of its own, so the asking thread does not
 * wait. ask() queues a question, run() answers one at a time, and wake_ turns readable when
 * answers are ready for take(). mutex_ guards both queues and stopping_.
 */
#include "filter/IdentityWorker.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kestrova {

namespace {

// Starts `body` on a thread that takes no signals: they belong to the main loop's signalfd.
std::thread quietThread(std::function<void()> body) {
    sigset_t all, previous;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so signals are blocked before it starts and the
    // old mask is restored after.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread thread(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return thread;
}

}  // namespace

IdentityWorker::IdentityWorker()
    : wake_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), thread_(quietThread([this] { run(); })) {}

IdentityWorker::~IdentityWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // wake_ is closed only after the join, because the worker may still write to it.
    thread_.join();
    if (wake_ >= 0) {
        close(wake_);
    }
}

void IdentityWorker::ask(const FilterDaemon::Identification& question) {
    {
        std::lock_guard lock(mutex_);
        if (questions_.size() < maxWaiting) {
            questions_.push_back(question);
            changed_.notify_one();
            return;
        }
    }
    // A question that finds the queue full is still answered, at once. This stays outside the lock
    // because post() takes the same mutex.
    post({question.flow, ""});
}

void IdentityWorker::post(Answer answer) {
    {
        std::lock_guard lock(mutex_);
        answers_.push_back(std::move(answer));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wake_, &one, sizeof one);
}

void IdentityWorker::take(const std::function<void(std::uint64_t, const std::string&)>& answer) {
    // wake_ is reset before the swap: the other way round, an answer posted in between would lose
    // its signal.
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(wake_, &count, sizeof count);
    std::deque<Answer> ready;
    {
        std::lock_guard lock(mutex_);
        ready.swap(answers_);
    }
    for (const auto& each : ready) {
        answer(each.flow, each.app);
    }
}

void IdentityWorker::run() {
    for (;;) {
        FilterDaemon::Identification question;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !questions_.empty(); });
            if (stopping_) {
                return;
            }
            question = questions_.front();
            questions_.pop_front();
        }
        // The lookup runs unlocked, so ask() and take() need not wait for it.
        post({question.flow, identity_.application(question.key, question.uid)});
    }
}

}  // namespace kestrova
