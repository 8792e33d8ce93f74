#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <filesystem>
#include <optional>
#include <string>

#include "ports/LoginItems.h"
#include "platform/linux/AutostartEntry.h"

namespace kestrova {

struct SystemdLoginItemsOptions {
    // The watchdog: a unit of the user's service manager, and the text this build
    // ships for it (empty: never install one, use what the manager has).
    QString unitName = QStringLiteral("kestrova.service");
    std::string shippedUnit;
    // Where the shipped unit is installed when the manager has none, or an older one
    // that was installed there: $XDG_DATA_HOME/systemd/user.
    std::filesystem::path unitFolder;
    // The program the installed unit and the autostart entry start.
    std::string program;
    // Where an installation puts the program: entries naming it are left to it by a copy
    // run from elsewhere.
    std::string installedProgram;
    // Whether this copy serves the user's own store (no KESTROVA_HOME, or the usual
    // folder): only such a copy, or the installed one, points the entries at itself.
    bool ownsEntries = true;
    // Launch at login: the entry in the user's autostart folder, and its text.
    std::filesystem::path autostartFile;
    std::string autostartEntry;
    // How long a call may wait for the manager.
    int callTimeoutMs = 10000;
};

// Launch at login through an XDG autostart entry; the watchdog through a unit of the
// user's systemd (org.freedesktop.systemd1 on the session bus): registered is enabled,
// a masked unit requires the user's approval, no manager or no unit file is not found.
// Every call blocks until the manager answers: call from a worker thread.
class SystemdLoginItems final : public LoginItems {
public:
    explicit SystemdLoginItems(SystemdLoginItemsOptions options,
                               QDBusConnection bus = QDBusConnection::sessionBus());

    // The shipped unit and autostart entry, this program, and the user's folders.
    static SystemdLoginItemsOptions defaultOptions();
    // The number in a unit's "# kestrova-unit-version: N" comment.
    static std::optional<int> unitVersion(const std::string& unit);

    LoginItemStatus status(LoginItem item) override;
    Error registerItem(LoginItem item) override;
    Error unregisterItem(LoginItem item) override;
    // Hands the caller's display to the manager's environment (a session that never
    // told the manager would leave the unit without one), then starts the unit.
    Error startWatchdog() override;
    // The user's systemd answers on the session bus.
    bool hasServiceManager() override;
    // The same, stopping first what the unit runs: a copy of another program it still ran.
    Error restartWatchdog();
    // Points the autostart entry and the watchdog's unit, where they are there, at this
    // program when they name another, so the next login starts this copy. A copy run from
    // elsewhere leaves entries that name the installed program, while it is installed.
    Error adoptRegistered();

private:
    struct Reply {
        QDBusMessage message;
        Error error;
    };

    LoginItemStatus unitStatus();
    Error registerUnit();
    Error unregisterUnit();
    Error installShippedUnit();
    Error runWatchdog(const QString& method);
    Reply call(const QString& method, const QVariantList& arguments = {});

    SystemdLoginItemsOptions options_;
    std::string shippedTemplate_;  // the shipped unit before it names a program
    QDBusConnection bus_;
    AutostartEntry autostart_;
};

}  // namespace kestrova
