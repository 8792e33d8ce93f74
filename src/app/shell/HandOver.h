#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

class QTimer;

namespace kestrova::app {

class SingleInstance;

// Keeps the single-instance lock honest while Kestrova runs, and lets another copy take
// over: the installed copy from a copy run from elsewhere (a build tree), and the copy the
// watchdog's unit starts from one running outside it, so that the unit keeps the copy that
// runs. The running copy lets the lock go and keeps enforcing until the new one holds it,
// then ends, so the rules stay in force throughout. A lock file moved away under the
// running copy is taken again, unless a Kestrova that answers holds the new one, or a
// program it does not know as Kestrova that it already took the lock from once: then it
// goes on enforcing without the lock, so that two such copies never trade it for ever.
class HandOver : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(std::string_view)>;
    // The answer that tells a starting installed copy to take the lock.
    static QString takeOverAnswer() { return QStringLiteral("kestrova:take-over"); }

    // The unit a process runs in ("kestrova.service"), "" for none.
    using UnitOf = std::function<std::string(qint64 process)>;

    // `ended`: called with the exit status when this copy should end. `watchdogUnit`: the
    // name of the watchdog's unit; `unitOf` reads a process's (its control group's by default).
    HandOver(SingleInstance& instance, QString installedProgram, Log log,
             std::function<void(int status)> ended, std::string watchdogUnit = {},
             UnitOf unitOf = {}, QObject* parent = nullptr);
    ~HandOver() override;

    // What is known of a requesting process: the program it runs, by its file as the
    // kernel has it, and its unit.
    struct Requester {
        qint64 process = 0;
        bool runsInstalled = false;
        bool runsThisProgram = false;
        bool thisRunsInstalled = false;
        std::string unit;
    };
    // Reads a Requester; it owns all it reads, so it may run on a thread that outlives
    // this object, and asks no file system (a program may lie on one that never answers).
    std::function<Requester(qint64 process)> inquiry() const;
    // Whether `arguments` start Kestrova and `requester` runs the installed program while
    // this one does not, or runs this program or the installed one in the watchdog's unit
    // while this one runs outside it; any other request of it is answered as usual.
    bool takesOver(const Requester& requester, const QStringList& arguments) const;
    // Whether this copy runs outside the watchdog's unit.
    bool outsideTheWatchdog() const;
    // Answered to `requester`, a copy that takes over: the lock is let go once the answer
    // is out.
    QString handOver(const Requester& requester);
    // Whether `program` is the installed one (the same file, whatever the path says).
    bool isInstalled(const QString& program) const;

private:
    // What the lock watch found of a lock file another process holds, on a worker.
    struct LockFound;
    void watch();
    void settle(const LockFound& found);
    void takeTheLockBack();
    void waitForTheNewCopy();

    SingleInstance& instance_;
    QString installed_;
    Log log_;
    std::function<void(int)> ended_;
    std::string watchdogUnit_;
    UnitOf unitOf_;
    QTimer* timer_;
    bool handingOver_ = false;
    std::string newcomer_;  // who takes over, for the log
    int endStatus_ = 0;  // once the new copy runs
    std::future<bool> answered_;  // whether the copy that took the lock answers
    int waited_ = 0;
    qint64 keptBy_ = 0;  // the stranger that took the lock back and keeps it
    std::future<std::shared_ptr<LockFound>> lockAsked_;  // the watch's question, on a worker
};

}  // namespace kestrova::app
