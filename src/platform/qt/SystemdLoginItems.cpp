/*
 * Keeps a program starting at login in two ways: an autostart entry for the mainApp item, and a
 * systemd user unit, managed over D-Bus, for other items. The constructor renders the unit text
 * for the running program once, and that text is later both compared with the file in the unit
 * folder and written there. Requests to the manager go through call(), which blocks and turns an
 * error reply into a sentence; an empty Error means success throughout. A change to the unit file
 * or its enablement is followed by Reload, since the manager otherwise keeps working from what it
 * loaded before.
 */
#include "platform/qt/SystemdLoginItems.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QStringList>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "core/BuildSettings.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/InstalledPaths.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/qt/BusNames.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view versionComment = "# kestrova-unit-version:";

// The session variables a graphical program needs, handed to units it starts.
constexpr const char* displayVariables[] = {"DISPLAY",          "WAYLAND_DISPLAY",
                                            "XAUTHORITY",       "XDG_CURRENT_DESKTOP",
                                            "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP"};

// Turns an error reply into text for the user. The bus errors meaning that nobody owns the
// manager's name share one sentence, which noManager() compares word for word, so the two strings
// must change together. Other errors give their own message, or the error name when the message is
// empty.
std::string describe(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Disconnected") ||
        // An old bus's activation stub for the name, which only fails.
        name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn.")))
        return "No user service manager is running (systemd --user).";
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
        name == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
        return "The user service manager did not answer.";
    const QString message = reply.errorMessage();
    return (message.isEmpty() ? name : message).toStdString();
}

bool noManager(const QDBusMessage& reply) {
    return describe(reply) == "No user service manager is running (systemd --user).";
}

// One argument of an ExecStart= line: specifiers and variables taken literally.
std::string unitArgument(const std::string& program) {
    std::string argument;
    // An empty program starts out quoted and comes out as a pair of quotes, because an unquoted
    // empty word would vanish from the command line.
    bool quote = program.empty();
    for (char c : program) {
        // These characters would split or alter the word if left bare, so one of them is enough to
        // quote the whole argument. For example, /opt/My App/50% becomes "/opt/My App/50%%": the
        // space brings the quotes, and the percent sign is doubled whether quoted or not.
        if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' || c == ';')
            quote = true;
        if (c == '"' || c == '\\')
            argument += '\\';
        if (c == '%' || c == '$')
            argument += c;
        argument += c;
    }
    return quote ? '"' + argument + '"' : argument;
}

// A path as a condition's value: specifiers taken literally.
std::string conditionPath(const std::string& program) {
    // No quotes or backslashes here, unlike unitArgument(): a condition's value is the rest of the
    // line, so quotes would become part of the path.
    std::string path;
    for (char c : program) {
        if (c == '%')
            path += c;
        path += c;
    }
    return path;
}

// The shipped unit with its ExecStart= and the condition that the program exists
// naming `program`.
std::string unitFor(const std::string& shipped, const std::string& program) {
    // Without a known program the shipped text stays byte for byte as it is, with the program it
    // already names.
    if (program.empty())
        return shipped;
    std::istringstream in(shipped);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("ExecStart="))
            line = "ExecStart=" + unitArgument(program) + " --background";
        else if (line.starts_with("ConditionFileIsExecutable="))
            line = "ConditionFileIsExecutable=" + conditionPath(program);
        // getline drops the line break, so each line gets one back; a last line that had none
        // gains it. Installed files are compared with this rendered form, not with the raw
        // resource.
        out += line + "\n";
    }
    return out;
}

// A resource that can't be opened reads as empty text, and an empty shipped unit makes
// installShippedUnit() and the unit half of adoptRegistered() do nothing.
std::string resource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

fs::path dataHome() {
    // A relative XDG_DATA_HOME is ignored, as the base directory specification asks.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return data;
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".local" / "share";
}

}  // namespace

// autostart_ is built from options_, not from the moved-from parameter, so options_ has to be
// declared before it in the class.
SystemdLoginItems::SystemdLoginItems(SystemdLoginItemsOptions options, QDBusConnection bus)
    : options_(std::move(options)),
      bus_(std::move(bus)),
      autostart_(options_.autostartFile, options_.autostartEntry, options_.program) {
    // The unrendered text has to be saved before the next line replaces it: adoptRegistered()
    // renders it again for the installed program to recognise that program's unit.
    shippedTemplate_ = options_.shippedUnit;
    options_.shippedUnit = unitFor(options_.shippedUnit, options_.program);
}

SystemdLoginItemsOptions SystemdLoginItems::defaultOptions() {
    SystemdLoginItemsOptions options;
    options.shippedUnit = resource(QStringLiteral(":/kestrova/kestrova.service"));
    options.autostartEntry = resource(QStringLiteral(":/kestrova/kestrova-autostart.desktop"));
    options.unitFolder = dataHome() / "systemd" / "user";
    std::error_code error;
    // On failure the link reads as an empty path, and unitFor() then keeps the shipped unit's own
    // program.
    options.program = fs::read_symlink("/proc/self/exe", error).string();
    options.installedProgram = InstalledPaths::application;
    options.ownsEntries = SqliteDefaultsStore::defaultFolderIsTheUsersOwn();
    options.autostartFile = AutostartEntry::defaultFolder() /
                            (std::string(BuildSettings::bundleIdentifier()) + ".desktop");
    return options;
}

// The first line with the version prefix decides, even if its number can't be read. stoi skips
// leading blanks and stops at the first non-digit, so "# kestrova-unit-version: 7" gives 7; text
// without a number, or one too large for an int, gives nullopt.
std::optional<int> SystemdLoginItems::unitVersion(const std::string& unit) {
    std::istringstream in(unit);
    for (std::string line; std::getline(in, line);) {
        if (!line.starts_with(versionComment))
            continue;
        try {
            return std::stoi(line.substr(versionComment.size()));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

LoginItemStatus SystemdLoginItems::status(LoginItem item) {
    if (item == LoginItem::mainApp)
        return autostart_.enabled() ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
    return unitStatus();
}

LoginItems::Error SystemdLoginItems::registerItem(LoginItem item) {
    return item == LoginItem::mainApp ? autostart_.enable() : registerUnit();
}

LoginItems::Error SystemdLoginItems::unregisterItem(LoginItem item) {
    return item == LoginItem::mainApp ? autostart_.disable() : unregisterUnit();
}

// Only asks the bus whether the manager's name has an owner, which doesn't start anything. A
// failed query counts as no manager.
bool SystemdLoginItems::hasServiceManager() {
    if (!bus_.isConnected() || bus_.interface() == nullptr)
        return false;
    const QDBusReply<bool> owned = bus_.interface()->isServiceRegistered(BusNames::systemd);
    return owned.isValid() && owned.value();
}

LoginItems::Error SystemdLoginItems::startWatchdog() {
    return runWatchdog(QStringLiteral("StartUnit"));
}

LoginItems::Error SystemdLoginItems::restartWatchdog() {
    return runWatchdog(QStringLiteral("RestartUnit"));
}

// The environment must reach the manager before the job is queued, because a unit gets its
// variables when it starts. Unset or empty variables are left out of the call, so whatever value
// the manager already holds for them stays. Success means that the manager accepted the job, not
// that the unit is up.
LoginItems::Error SystemdLoginItems::runWatchdog(const QString& method) {
    QStringList environment;
    for (const char* name : displayVariables)
        if (const char* value = std::getenv(name); value && *value)
            environment << QString::fromLocal8Bit(name) + u'=' + QString::fromLocal8Bit(value);
    if (!environment.isEmpty())
        if (auto error = call(QStringLiteral("SetEnvironment"), {environment}).error)
            return error;
    return call(method, {options_.unitName, QStringLiteral("replace")}).error;
}

// Any failed call ends as notFound, be it an unknown unit, a missing manager or a timeout. States
// not named below, such as disabled or static, count as notRegistered.
LoginItemStatus SystemdLoginItems::unitStatus() {
    const Reply reply = call(QStringLiteral("GetUnitFileState"), {options_.unitName});
    if (reply.error || reply.message.arguments().isEmpty())
        return LoginItemStatus::notFound;
    const QString state = reply.message.arguments().constFirst().toString();
    if (state == QLatin1String("enabled") || state == QLatin1String("enabled-runtime"))
        return LoginItemStatus::enabled;
    // Masking is how a user switches the unit off for good, whatever Kestrova asks.
    if (state == QLatin1String("masked") || state == QLatin1String("masked-runtime"))
        return LoginItemStatus::requiresApproval;
    return LoginItemStatus::notRegistered;
}

LoginItems::Error SystemdLoginItems::registerUnit() {
    if (auto error = installShippedUnit())
        return error;
    // The two flags are runtime and force: the enablement lasts across reboots, and links that
    // conflict with it are not overwritten.
    if (auto error =
            call(QStringLiteral("EnableUnitFiles"), {QStringList{options_.unitName}, false, false})
                .error)
        return error;
    // As `systemctl enable` does, so the manager sees the new dependency at once.
    if (auto error = call(QStringLiteral("Reload")).error)
        return error;
    // A successful reply is no proof: systemd also accepts a unit without install information and
    // then enables nothing, so the state is read back.
    if (unitStatus() != LoginItemStatus::enabled)
        return options_.unitName.toStdString() + " could not be enabled.";
    return std::nullopt;
}

LoginItems::Error SystemdLoginItems::unregisterUnit() {
    // A masked unit stays masked: that is the user's switch, not Kestrova's.
    if (unitStatus() != LoginItemStatus::enabled)
        return std::nullopt;
    // Only the enablement links go; the unit file stays in its folder.
    if (auto error =
            call(QStringLiteral("DisableUnitFiles"), {QStringList{options_.unitName}, false}).error)
        return error;
    return call(QStringLiteral("Reload")).error;
}

// Puts this build's unit where the user's manager finds it when it has none, or when
// the copy an earlier run put there is not this build's (another version or program).
// A unit the system's packages installed is left alone.
LoginItems::Error SystemdLoginItems::installShippedUnit() {
    if (options_.shippedUnit.empty() || options_.unitFolder.empty())
        return std::nullopt;
    // The user's unit is the user's own copy's to write.
    std::error_code same;
    // Compares the files themselves, so a symlink to the installed program counts as that program.
    // If either path can't be examined the result is false, and only ownsEntries can then allow
    // the write.
    if (!options_.ownsEntries &&
        !(!options_.installedProgram.empty() &&
          fs::equivalent(options_.program, options_.installedProgram, same)))
        return std::nullopt;
    const fs::path path = options_.unitFolder / options_.unitName.toStdString();
    if (const auto installed = readWholeFile(path)) {
        if (*installed == options_.shippedUnit)
            return std::nullopt;
    } else {
        // With no file in the user's folder, a unit the manager still knows comes from elsewhere
        // and is kept. A missing manager ends the attempt before anything is written; other
        // errors, such as an unknown unit, lead on to the write.
        const Reply known = call(QStringLiteral("GetUnitFileState"), {options_.unitName});
        if (!known.error)
            return std::nullopt;
        if (noManager(known.message))
            return known.error;
    }
    if (auto error = writeFileAtomically(path, options_.shippedUnit))
        return error;
    return call(QStringLiteral("Reload")).error;
}

// Repoints entries that already exist and creates none: a disabled autostart entry or a missing
// unit file is passed over. The autostart entry comes first, and a failure there returns before
// the unit is looked at.
LoginItems::Error SystemdLoginItems::adoptRegistered() {
    std::error_code error;
    const bool installedHere =
        !options_.installedProgram.empty() &&
        fs::equivalent(options_.program, options_.installedProgram, error);
    const bool installedThere =
        !options_.installedProgram.empty() && fs::exists(options_.installedProgram, error);
    // What an entry holds: ours, the installed program's, or something else.
    const auto claims = [&](const std::string& found, const std::string& ours,
                            const std::string& installed) {
        if (found == ours)
            return false;
        // The installed program claims any text that isn't its own. Another copy claims it too,
        // unless the installed program exists and the text is exactly that program's: a
        // development build leaves the installed entry alone but takes over one naming a deleted
        // build.
        return installedHere || !installedThere || found != installed;
    };
    // A copy serving another store than the user's own would point the user's entries at
    // itself, without that store: the next login would start it on the user's store.
    const std::string notOwn = "this copy serves another store than the user's own (KESTROVA_HOME)";
    if (autostart_.enabled()) {
        const auto found = readWholeFile(autostart_.file());
        // Built for its text(), to compare with what the file holds.
        const AutostartEntry installed(autostart_.file(), options_.autostartEntry,
                                       options_.installedProgram);
        if (found && claims(*found, autostart_.text(), installed.text())) {
            if (!options_.ownsEntries && !installedHere)
                return notOwn;
            if (auto failure = autostart_.enable())
                return failure;
        }
    }
    if (options_.shippedUnit.empty() || options_.unitFolder.empty())
        return std::nullopt;
    const fs::path unit = options_.unitFolder / options_.unitName.toStdString();
    const auto found = readWholeFile(unit);
    if (!found)
        return std::nullopt;  // the system's packages' unit, or none: not ours to point
    if (!claims(*found, options_.shippedUnit,
                unitFor(shippedTemplate_, options_.installedProgram)))
        return std::nullopt;
    if (!options_.ownsEntries && !installedHere)
        return notOwn;
    if (auto failure = writeFileAtomically(unit, options_.shippedUnit))
        return failure;
    return call(QStringLiteral("Reload")).error;
}

// Blocks the calling thread until the reply or the timeout. The raw message is returned beside the
// error text because callers need its arguments, or its error name for noManager().
SystemdLoginItems::Reply SystemdLoginItems::call(const QString& method,
                                                 const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(BusNames::systemd, BusNames::systemdPath,
                                                          BusNames::systemdManager, method);
    message.setArguments(arguments);
    QDBusMessage reply = bus_.call(message, QDBus::Block, options_.callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {reply, describe(reply)};
    return {reply, std::nullopt};
}

}  // namespace kestrova
