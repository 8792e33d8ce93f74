#include "app/shell/HandOver.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <string>

#include "app/shell/SingleInstance.h"
#include "app/watchdog/QuitStatus.h"
#include "platform/linux/ServiceUnit.h"

namespace kestrova::app {

namespace {

// A copy that takes over is given this long to take the lock before it is taken back.
constexpr int handOverPolls = 300;  // of 100 ms
constexpr int handOverPollMs = 100;
constexpr int lockWatchMs = 2000;
// How long the holder of a lock file put in place of ours has to answer. The wait blocks
// the loop, whose heartbeat the watchdog needs within six seconds.
constexpr int lockHolderAnswerMs = 2000;

// The file at `path` as the kernel has it, never asked of its file system; through
// /proc/PID/exe no folder on the way is looked up either.
std::optional<std::pair<std::uint64_t, std::uint64_t>> fileOf(const std::string& path) {
    struct statx attributes {};
    if (path.empty() ||
        ::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, STATX_INO, &attributes) != 0) {
        return std::nullopt;
    }
    return std::pair{std::uint64_t(::makedev(attributes.stx_dev_major, attributes.stx_dev_minor)),
                     std::uint64_t(attributes.stx_ino)};
}

}  // namespace

HandOver::HandOver(SingleInstance& instance, QString installedProgram, Log log,
                   std::function<void(int)> ended, std::string watchdogUnit, UnitOf unitOf,
                   QObject* parent)
    : QObject(parent),
      instance_(instance),
      installed_(std::move(installedProgram)),
      log_(std::move(log)),
      ended_(std::move(ended)),
      watchdogUnit_(std::move(watchdogUnit)),
      unitOf_(unitOf ? std::move(unitOf)
                     : UnitOf([](qint64 process) { return unitOfProcess(pid_t(process)); })),
      timer_(new QTimer(this)) {
    connect(timer_, &QTimer::timeout, this, [this] {
        if (handingOver_) {
            waitForTheNewCopy();
        } else {
            watch();
        }
    });
    timer_->start(lockWatchMs);
}

struct HandOver::LockFound {
    bool keptByStranger = false;  // the stranger this copy yielded to still listens there
    SingleInstance::Forwarded forwarded;
};

HandOver::~HandOver() {
    // They read the instance, which outlives this.
    if (answered_.valid()) {
        answered_.wait();
    }
    if (lockAsked_.valid()) {
        lockAsked_.wait();
    }
}

bool HandOver::isInstalled(const QString& program) const {
    const auto installed = fileOf(QFile::encodeName(installed_).toStdString());
    return installed && fileOf(QFile::encodeName(program).toStdString()) == installed;
}

std::function<HandOver::Requester(qint64)> HandOver::inquiry() const {
    return [installed = QFile::encodeName(installed_).toStdString(), unitOf = unitOf_](qint64 process) {
        Requester requester;
        requester.process = process;
        if (process <= 0) {
            return requester;
        }
        // Files, not paths: after an upgrade the installed path names the new program.
        const auto theirs = fileOf("/proc/" + std::to_string(process) + "/exe");
        const auto installedFile = fileOf(installed);
        requester.runsInstalled = theirs && theirs == installedFile;
        requester.runsThisProgram = theirs && theirs == fileOf("/proc/self/exe");
        requester.thisRunsInstalled = installedFile && fileOf("/proc/self/exe") == installedFile;
        requester.unit = unitOf(process);
        return requester;
    };
}

bool HandOver::takesOver(const Requester& requester, const QStringList& arguments) const {
    // A quit or a drop asks this copy; handed over, it would be answered by nobody.
    const QString verb = arguments.value(0);
    const bool starts = arguments.isEmpty() || verb == QStringLiteral("--background") ||
                        verb == QStringLiteral("open");
    if (!starts || handingOver_ || requester.process <= 0) {
        return false;
    }
    if (!requester.thisRunsInstalled && requester.runsInstalled) {
        return true;
    }
    // The unit restarts the copy it runs when that one is killed; one outside it is not.
    const bool kestrova = requester.runsInstalled || requester.runsThisProgram;
    return kestrova && outsideTheWatchdog() && requester.unit == watchdogUnit_;
}

bool HandOver::outsideTheWatchdog() const {
    return !watchdogUnit_.empty() && unitOf_(QCoreApplication::applicationPid()) != watchdogUnit_;
}

QString HandOver::handOver(const Requester& requester) {
    handingOver_ = true;
    waited_ = 0;
    const bool toTheWatchdog = !watchdogUnit_.empty() && requester.unit == watchdogUnit_;
    // The unit's own copy ends as a stop the unit undoes, so that the unit runs again
    // (on the new copy, once that has pointed it there) even where the new copy cannot
    // reach the manager to restart it, or runs in a group its user named like the unit:
    // else such a start would leave the unit stopped until the next login.
    endStatus_ = !watchdogUnit_.empty() && !outsideTheWatchdog() ? 0 : permittedQuitExitStatus;
    if (toTheWatchdog) {
        newcomer_ = "the watchdog's Kestrova";
        log_("handing over to the watchdog's Kestrova (" + watchdogUnit_ +
             "); enforcing until it runs");
    } else {
        newcomer_ = "the installed Kestrova";
        log_("handing over to the installed Kestrova (" + installed_.toStdString() +
             "); enforcing until it runs");
    }
    // After the answer is out: letting go deletes the socket it goes through.
    QTimer::singleShot(0, this, [this] { instance_.release(); });
    timer_->start(handOverPollMs);
    return takeOverAnswer();
}

void HandOver::waitForTheNewCopy() {
    if (answered_.valid()) {
        // This copy ends once the new one answers, which it does only after its launch,
        // and with it its first pass, is done: the rules are never left unenforced.
        if (answered_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;
        }
        const bool answers = answered_.get();
        timer_->stop();
        if (answers) {
            log_(newcomer_ + " took over; this copy ends");
            ended_(endStatus_);
        } else {
            log_(newcomer_ + " took the lock but does not answer; this copy ends");
            ended_(3);
        }
        return;
    }
    if (instance_.lockHeld()) {
        answered_ = std::async(std::launch::async, [this] {
            return instance_.forwardToRunning({QStringLiteral("--background")}, 30000, 30000)
                .answer.has_value();
        });
        return;
    }
    if (++waited_ < handOverPolls) {
        return;
    }
    // It never came: this copy goes on as the one instance.
    handingOver_ = false;
    timer_->start(lockWatchMs);
    if (instance_.listen()) {
        log_(newcomer_ + " did not take over; this copy goes on");
    } else {
        ended_(3);
    }
}

void HandOver::watch() {
    if (lockAsked_.valid()) {
        if (lockAsked_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;
        }
        timer_->start(lockWatchMs);
        settle(*lockAsked_.get());
        return;
    }
    // Looked at on a worker and acted on when it lands: the folders may be a mount that
    // never answers, and this thread enforces.
    auto look = instance_.lookAtHold();
    if (!look) {
        return;
    }
    if (look->stillHolds) {
        // A copy that ended after this one took over may have taken the socket with it.
        if (!look->listensThere && look->remade) {
            instance_.keepReachable(*look);
            for (const QString& note : instance_.takeNotes()) {
                log_(note.toStdString());
            }
        }
        return;
    }
    // The lock file was moved or replaced under us. Only a Kestrova that answers takes
    // our place: a holder that takes the connection and never answers (a copy stopped
    // once it held the new file, or any program listening there) is put aside like one
    // that does not listen, or it would end the blocks for as long as it held on.
    if (!look->lockHeld) {
        takeTheLockBack();
        return;
    }
    // Asked on a worker, looked at on the next turns: the holder may take its time or
    // never answer, and the loop goes on enforcing meanwhile.
    lockAsked_ = std::async(std::launch::async, [this, keptBy = keptBy_] {
        auto found = std::make_shared<LockFound>();
        // The stranger this copy yielded to is not asked again while it keeps the lock.
        if (keptBy != 0 && instance_.listener() == keptBy) {
            found->keptByStranger = true;
            return found;
        }
        found->forwarded = instance_.forwardToRunning({QStringLiteral("--background")},
                                                      lockHolderAnswerMs, lockHolderAnswerMs);
        return found;
    });
    timer_->start(handOverPollMs);
}

void HandOver::settle(const LockFound& found) {
    if (found.keptByStranger) {
        return;
    }
    const auto& forwarded = found.forwarded;
    if (forwarded.answer) {
        log_("another Kestrova holds the instance lock now; this copy ends");
        timer_->stop();
        ended_(3);
        return;
    }
    // A program this copy does not know as Kestrova that took the lock back from it
    // once keeps it: two such copies would trade it for ever. This one keeps enforcing
    // without it, and takes it again once it is free or ends for a Kestrova it knows.
    if (forwarded.strangerAnswer && instance_.setAsideBefore(forwarded.holder)) {
        keptBy_ = forwarded.holder;
        log_("a program not known as Kestrova took the instance lock back; this copy "
             "goes on enforcing without it");
        return;
    }
    instance_.replaceHeldLock(forwarded.holder);
    takeTheLockBack();
}

void HandOver::takeTheLockBack() {
    instance_.release();
    if (instance_.listen()) {
        keptBy_ = 0;
        for (const QString& note : instance_.takeNotes()) {
            log_(note.toStdString());
        }
        log_("the instance lock was taken away; taken again");
    }
}

}  // namespace kestrova::app
