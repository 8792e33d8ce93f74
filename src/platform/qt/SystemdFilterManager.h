#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/FilterManager.h"
#include "platform/linux/FilterSocket.h"
#include "platform/linux/InstalledPaths.h"

class QDBusPendingCall;

namespace kestrova {

struct SystemdFilterOptions {
    QString unit = QStringLiteral("kestrova-filter.service");
    std::filesystem::path socket;  // empty: /run/<the link's service name>.sock
    // The service as installed: its executable, run by root.
    FilterSocket::DaemonPeer daemon{0, FilterSocket::installedDaemon};
    // The privileged helper pkexec runs, and pkexec itself.
    std::filesystem::path helper = InstalledPaths::setupHelper;
    std::filesystem::path pkexec = "/usr/bin/pkexec";
    // The polkit action that lets the helper run, and where its policy is installed.
    std::string action = "org.kestrova.filter.setup";
    std::filesystem::path policy = InstalledPaths::policy;
    // The installed application the service admits, and this process's executable.
    std::filesystem::path installedApplication = InstalledPaths::application;
    std::filesystem::path application = "/proc/self/exe";
    // How long a D-Bus call to systemd, or an exchange on the socket, may take.
    std::chrono::milliseconds callTimeout = std::chrono::seconds(10);
    std::chrono::milliseconds socketTimeout = std::chrono::seconds(8);
    // A service just started may need a moment before its socket is there.
    std::chrono::milliseconds socketWait = std::chrono::seconds(3);
    // No word from the helper this long after pkexec started: the password prompt is up.
    std::chrono::milliseconds approvalAfter = std::chrono::milliseconds(500);
};

// The filter service as a systemd system service: its state and its switching on and off
// over D-Bus (org.freedesktop.systemd1; polkit asks the user where systemd needs it), its
// installation and removal by a privileged helper run through pkexec, and its rules over
// its socket. Lives on a thread with an event loop; completions run there.
class SystemdFilterManager final : public QObject, public FilterManager {
    Q_OBJECT

public:
    explicit SystemdFilterManager(QDBusConnection bus = QDBusConnection::systemBus(),
                                  SystemdFilterOptions options = {}, QObject* parent = nullptr);

    void properties(Completion<std::vector<FilterServiceVersion>> done) override;
    void activate(std::function<void()> onNeedsApproval,
                  Completion<FilterActivation> done) override;
    void deactivate(Completion<FilterActivation> done) override;
    void loadConfiguration(Completion<FilterConfiguration> done) override;
    void switchOn(Completion<std::monostate> done) override;
    void switchOff(Completion<std::monostate> done) override;
    void saveRules(const FilterRules& rules, Completion<std::monostate> done) override;

    std::optional<std::string> bundledVersion() const override;
    std::optional<std::string> bundledIdentity() const override;
    std::string applicationPath() const override;
    bool runsFromInstalledPlace() const override;
    std::string serviceIdentifier() const override { return options_.unit.toStdString(); }
    std::string permission() const override;
    // Runs `done` once this build's version and identity have been read; the first call
    // reads them, on a worker thread, once per process.
    void whenBuildKnown(std::function<void()> done);

    // The unit's LoadState, ActiveState and UnitFileState.
    struct UnitState {
        QString load;
        QString active;
        QString file;
    };

private:
    using UnitDone = std::function<void(FilterResult<UnitState>)>;

    void unitState(UnitDone done);
    void unitVersions(Completion<std::vector<FilterServiceVersion>> done);
    void call(const QDBusMessage& message, std::function<void(const QDBusMessage& reply)> done);
    QDBusMessage managerCall(const QString& method) const;
    void runHelper(const QString& verb, std::function<void()> onNeedsApproval,
                   Completion<FilterActivation> done);
    // Runs `work` on a worker thread and hands its result back on this object's thread.
    template <typename T>
    void offThread(std::function<T()> work, std::function<void(T)> done);
    std::filesystem::path socketPath() const;

    struct Build {
        std::optional<std::string> version;
        std::optional<std::string> identity;
    };
    static Build readBuild(const std::filesystem::path& daemon);

    QDBusConnection bus_;
    SystemdFilterOptions options_;
    bool awaitingApproval_ = false;
    // Running the daemon and hashing it take time the window must not wait for.
    std::optional<Build> build_;
    std::vector<std::function<void()>> awaitingBuild_;
};

}  // namespace kestrova
