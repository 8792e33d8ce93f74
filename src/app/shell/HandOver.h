#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <string_view>

class QTimer;

namespace kestrova::app {

class SingleInstance;

// Keeps the single-instance lock honest while Kestrova runs, and lets the installed copy
// take over from a copy run from elsewhere (a build tree): the running copy lets the lock
// go and keeps enforcing until the installed one holds it, then ends, so the rules stay in
// force throughout. A lock file moved away under the running copy is taken again, unless a
// Kestrova that answers holds the new one.
class HandOver : public QObject {
    Q_OBJECT
public:
    using Log = std::function<void(std::string_view)>;
    // The answer that tells a starting installed copy to take the lock.
    static QString takeOverAnswer() { return QStringLiteral("kestrova:take-over"); }

    // `ended`: called with the exit status when this copy should end.
    HandOver(SingleInstance& instance, QString installedProgram, Log log,
             std::function<void(int status)> ended, QObject* parent = nullptr);
    ~HandOver() override;

    // Whether the process `requester` runs the installed program while this one does not,
    // and `arguments` start it; any other request of it is answered as usual.
    bool takesOver(qint64 requester, const QStringList& arguments) const;
    // Answered to a copy that takes over: the lock is let go once the answer is out.
    QString handOver();
    // Whether `program` is the installed one (the same file, whatever the path says).
    bool isInstalled(const QString& program) const;

private:
    void watch();
    void waitForTheNewCopy();

    SingleInstance& instance_;
    QString installed_;
    Log log_;
    std::function<void(int)> ended_;
    QTimer* timer_;
    bool handingOver_ = false;
    std::future<bool> answered_;  // whether the copy that took the lock answers
    int waited_ = 0;
};

}  // namespace kestrova::app
