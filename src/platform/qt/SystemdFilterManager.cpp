/*
 * Controls the filter service's systemd unit, exchanges rules with the running service and has it
 * installed or removed. Unit state, starting and stopping go to systemd over D-Bus; rules go
 * through blocking socket exchanges on worker threads; installing and removing run a helper under
 * pkexec. Results reach the caller through completions that carry either a value or a FilterError.
 * Two pieces of state are shared: runHelper() sets awaitingApproval_, which unitVersions()
 * reports, and whenBuildKnown() fills build_ once, before properties() uses it.
 */
#include "platform/qt/SystemdFilterManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <thread>
#include <utility>

#include "core/filter/FilterConfigurationMessage.h"
#include "core/filter/FilterProtocol.h"
#include "platform/qt/BusNames.h"

namespace kestrova {

namespace {

namespace Configuration = FilterConfigurationMessage;

// Sorts a D-Bus error by its name into the kinds callers act on. The message falls back to the
// name when the sender gave no text, so it is not left blank, and a name not listed here becomes
// `failed`.
FilterError dbusError(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    const std::string message =
        (reply.errorMessage().isEmpty() ? name : reply.errorMessage()).toStdString();
    const auto named = [&name](std::initializer_list<const char*> names) {
        return std::any_of(names.begin(), names.end(),
                           [&name](const char* one) { return name == QLatin1String(one); });
    };
    if (named({"org.freedesktop.DBus.Error.AccessDenied"})) {
        return {FilterError::Kind::refused, message};
    }
    // polkit wanted to ask, and no agent of this session could put the question up.
    if (named({"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired"})) {
        return {FilterError::Kind::noPrompt, message};
    }
    // With these names nothing was there to take the call, as opposed to a call that was taken and
    // turned down.
    if (named({"org.freedesktop.DBus.Error.Disconnected", "org.freedesktop.DBus.Error.NoServer",
               "org.freedesktop.DBus.Error.ServiceUnknown",
               "org.freedesktop.DBus.Error.NameHasNoOwner"})) {
        return {FilterError::Kind::noServiceManager, message};
    }
    // A timeout says only that no answer came in time; the request may still have been carried
    // out.
    if (named({"org.freedesktop.DBus.Error.NoReply", "org.freedesktop.DBus.Error.Timeout",
               "org.freedesktop.DBus.Error.TimedOut"})) {
        return {FilterError::Kind::timedOut, message};
    }
    // Callers single this kind out: unitVersions() takes it for "not installed" and switchOff()
    // for success.
    if (name == QLatin1String("org.freedesktop.systemd1.NoSuchUnit")) {
        return {FilterError::Kind::notFound, message};
    }
    return {FilterError::Kind::failed, message};
}

// The prefixes also take in "enabled-runtime" and "linked-runtime". A static unit has nothing to
// enable, so it counts as enabled; otherwise switchOn() would ask for it each time. "disabled",
// "masked" and an empty state give false.
bool enabledState(const QString& file) {
    return file.startsWith(QLatin1String("enabled")) || file == QLatin1String("static") ||
           file.startsWith(QLatin1String("linked")) || file == QLatin1String("alias");
}

// Points into `result`, or is null on success, so it must not outlive the result.
template <typename T>
const FilterError* failure(const FilterResult<T>& result) {
    return std::get_if<FilterError>(&result);
}

}  // namespace

SystemdFilterManager::SystemdFilterManager(QDBusConnection bus, SystemdFilterOptions options,
                                           QObject* parent)
    : QObject(parent), bus_(std::move(bus)), options_(std::move(options)) {}

std::filesystem::path SystemdFilterManager::socketPath() const {
    if (!options_.socket.empty()) {
        return options_.socket;
    }
    return FilterSocket::defaultPath();
}

// Runs `work` on a thread of its own and hands the result to `done` on the application's thread.
// `work` may still be running when the manager is destroyed, so callers give it copies of the
// options and never `this`. The result is posted to the application object for the same reason,
// and `self` is checked on arrival: with the manager gone, `done` is dropped uncalled.
template <typename T>
void SystemdFilterManager::offThread(std::function<T()> work, std::function<void(T)> done) {
    std::thread([work = std::move(work), done = std::move(done),
                 self = QPointer<SystemdFilterManager>(this)]() mutable {
        T result = work();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, done = std::move(done), result = std::move(result)]() mutable {
                if (self) {
                    done(std::move(result));
                }
            },
            Qt::QueuedConnection);
    }).detach();
}

// --- systemd over D-Bus

QDBusMessage SystemdFilterManager::managerCall(const QString& method) const {
    return QDBusMessage::createMethodCall(BusNames::systemd, BusNames::systemdPath,
                                          BusNames::systemdManager, method);
}

void SystemdFilterManager::call(const QDBusMessage& message,
                                std::function<void(const QDBusMessage& reply)> done) {
    if (!bus_.isConnected()) {
        // No system bus: said as an answer, after the call has returned.
        QTimer::singleShot(0, this, [message, done = std::move(done)] {
            done(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
                                          QStringLiteral("There is no system bus to ask.")));
        });
        return;
    }
    QDBusMessage asking = message;
    // Starting a system service may need the user's password: systemd asks through polkit.
    asking.setInteractiveAuthorizationAllowed(true);
    // The timeout also runs while a password prompt is open, as systemd replies only once polkit
    // has decided.
    const QDBusPendingCall pending =
        bus_.asyncCall(asking, static_cast<int>(options_.callTimeout.count()));
    // Being a child of the manager, the watcher dies with it, and `done` is then never called.
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, this,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

// Takes two round trips: the unit's object path, then its properties. LoadUnit also reads units
// that are not in memory, so a stopped one has a path too, and a missing one usually shows up as
// LoadState "not-found" rather than as an error. GetAll fetches the three states in one reply.
void SystemdFilterManager::unitState(UnitDone done) {
    QDBusMessage load = managerCall(QStringLiteral("LoadUnit"));
    load << options_.unit;
    call(load, [this, done](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ErrorMessage) {
            done(dbusError(reply));
            return;
        }
        const auto path = reply.arguments().value(0).value<QDBusObjectPath>().path();
        QDBusMessage get = QDBusMessage::createMethodCall(
            BusNames::systemd, path, BusNames::properties, QStringLiteral("GetAll"));
        get << BusNames::systemdUnit;
        call(get, [done](const QDBusMessage& properties) {
            if (properties.type() == QDBusMessage::ErrorMessage) {
                done(dbusError(properties));
                return;
            }
            // A property missing from the reply becomes an empty string, which later counts as
            // neither active nor enabled.
            const QVariantMap map = qdbus_cast<QVariantMap>(properties.arguments().value(0));
            done(UnitState{map.value(QStringLiteral("LoadState")).toString(),
                           map.value(QStringLiteral("ActiveState")).toString(),
                           map.value(QStringLiteral("UnitFileState")).toString()});
        });
    });
}

void SystemdFilterManager::properties(Completion<std::vector<FilterServiceVersion>> done) {
    // The versions name this build's, read off the main thread the first time.
    whenBuildKnown([this, done] { unitVersions(done); });
}

// Answers with up to two entries: one for an installation waiting for approval and one for the
// unit systemd knows. An empty list means not installed. awaitingApproval_ is read when systemd's
// reply arrives, not when the question is asked.
void SystemdFilterManager::unitVersions(Completion<std::vector<FilterServiceVersion>> done) {
    unitState([this, done](FilterResult<UnitState> result) {
        std::vector<FilterServiceVersion> versions;
        // Both entries carry the version of the bundled executable, or "?" if it could not be
        // read; the running service is not asked for its own.
        const std::string version = bundledVersion().value_or("?");
        if (awaitingApproval_) {
            versions.push_back({false, true, version});
        }
        if (const auto* error = failure(result)) {
            // A missing unit is an ordinary answer here; only other errors are passed on.
            if (error->kind != FilterError::Kind::notFound) {
                done(*error);
                return;
            }
            done(versions);
            return;
        }
        const auto& unit = std::get<UnitState>(result);
        // A masked unit is still listed, but as not enabled, because systemd refuses to start it.
        if (unit.load != QLatin1String("not-found")) {
            const bool masked = unit.load == QLatin1String("masked");
            versions.push_back({!masked && enabledState(unit.file), false, version});
        }
        done(versions);
    });
}

// Joins two sources: isEnabled comes from systemd alone, hasConfiguration and the rules from the
// socket alone. A unit that is active but silent therefore gives isEnabled true and
// hasConfiguration false.
void SystemdFilterManager::loadConfiguration(Completion<FilterConfiguration> done) {
    unitState([this, done](FilterResult<UnitState> result) {
        if (const auto* error = failure(result)) {
            done(*error);
            return;
        }
        const auto unit = std::get<UnitState>(result);
        FilterConfiguration configuration;
        configuration.isEnabled = unit.active == QLatin1String("active");
        // A unit can be started before its socket takes connections, so it is given socketWait to
        // answer. Otherwise the wait is 0 and the socket is tried exactly once.
        const bool starting = configuration.isEnabled || unit.active == QLatin1String("activating");
        const auto socket = socketPath();
        const auto daemon = options_.daemon;
        const auto timeout = options_.socketTimeout;
        const auto wait = starting ? options_.socketWait : std::chrono::milliseconds(0);
        offThread<FilterResult<std::string>>(
            [socket, daemon, timeout, wait] {
                const auto until = std::chrono::steady_clock::now() + wait;
                const auto ask = Configuration::payload(Configuration::ReadRules{});
                // At least one exchange is made, and only `gone` is tried again; a refusal or a
                // timeout returns at once. If each try fails immediately, a wait of 1000 ms allows
                // roughly ten tries. The deadline is checked between exchanges, so the whole may
                // overrun it by a pause and one exchange.
                for (;;) {
                    auto answer = FilterSocket::exchange(socket, daemon, ask, timeout);
                    const auto* error = failure(answer);
                    if (!error || error->kind != FilterError::Kind::gone ||
                        std::chrono::steady_clock::now() >= until) {
                        return answer;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            },
            [configuration, daemon, done](FilterResult<std::string> answer) mutable {
                if (const auto* error = failure(answer)) {
                    if (error->kind != FilterError::Kind::gone) {
                        done(*error);
                        return;
                    }
                    done(configuration);  // nobody answers: no configuration
                    return;
                }
                // An undecodable answer and a readable message of the wrong kind both leave
                // `stored` null and are reported alike.
                const auto message = Configuration::decode(std::get<std::string>(answer));
                const auto* stored =
                    message ? std::get_if<Configuration::StoredRules>(&*message) : nullptr;
                if (!stored) {
                    done(FilterError{FilterError::Kind::failed,
                                     "the filter service gave an answer that cannot be read"});
                    return;
                }
                configuration.hasConfiguration = true;
                // This is the executable the exchange was told to expect, not something the
                // service said about itself.
                configuration.provider = daemon.executable.string();
                configuration.filtersSockets = true;
                configuration.rules = stored->rules;
                done(configuration);
            });
    });
}

void SystemdFilterManager::switchOn(Completion<std::monostate> done) {
    // Only what is not so already is asked for: each request may put up a password prompt,
    // and right after an installation the unit is enabled and running.
    unitState([this, done](FilterResult<UnitState> state) {
        if (const auto* error = failure(state)) {
            done(*error);
            return;
        }
        const auto unit = std::get<UnitState>(state);
        // Shared by both ways on: called at once if the unit is enabled, or after EnableUnitFiles
        // has succeeded. `active` is still good then, since enabling does not start a unit.
        const auto start = [this, done, active = unit.active] {
            if (active == QLatin1String("active")) {
                done(std::monostate{});
                return;
            }
            QDBusMessage starting = managerCall(QStringLiteral("StartUnit"));
            // "replace" lets this job displace a conflicting one in the queue, such as a pending
            // stop.
            starting << options_.unit << QStringLiteral("replace");
            call(starting, [done](const QDBusMessage& started) {
                if (started.type() == QDBusMessage::ErrorMessage) {
                    done(dbusError(started));
                    return;
                }
                // systemd replies once the job is queued, so success means the start was accepted,
                // not that the service already answers. loadConfiguration() allows for that gap.
                done(std::monostate{});
            });
        };
        if (enabledState(unit.file)) {
            start();
            return;
        }
        // The `false` makes the enabling last across restarts instead of for this boot only; the
        // `true` lets systemd replace links that stand in the way. If this fails, the unit is not
        // started either.
        QDBusMessage enable = managerCall(QStringLiteral("EnableUnitFiles"));
        enable << QStringList{options_.unit} << false << true;
        call(enable, [done, start](const QDBusMessage& enabled) {
            if (enabled.type() == QDBusMessage::ErrorMessage) {
                done(dbusError(enabled));
                return;
            }
            start();
        });
    });
}

// Only stops the unit. Its enabled state is left alone, so properties() goes on reporting it as
// before.
void SystemdFilterManager::switchOff(Completion<std::monostate> done) {
    QDBusMessage stop = managerCall(QStringLiteral("StopUnit"));
    stop << options_.unit << QStringLiteral("replace");
    call(stop, [done](const QDBusMessage& stopped) {
        if (stopped.type() == QDBusMessage::ErrorMessage) {
            const auto error = dbusError(stopped);
            // Nothing to stop is what stopping wanted.
            if (error.kind == FilterError::Kind::notFound) {
                done(std::monostate{});
                return;
            }
            done(error);
            return;
        }
        done(std::monostate{});
    });
}

// --- rules over the socket

void SystemdFilterManager::saveRules(const FilterRules& rules, Completion<std::monostate> done) {
    const auto socket = socketPath();
    const auto daemon = options_.daemon;
    const auto timeout = options_.socketTimeout;
    // Encoded before the thread starts, so `rules` need not outlive this call.
    const auto payload = Configuration::payload(Configuration::SetRules{rules});
    offThread<FilterResult<std::string>>(
        [socket, daemon, timeout, payload] {
            return FilterSocket::exchange(socket, daemon, payload, timeout);
        },
        [done](FilterResult<std::string> answer) {
            if (const auto* error = failure(answer)) {
                done(*error);
                return;
            }
            const auto message = Configuration::decode(std::get<std::string>(answer));
            const auto* reply =
                message ? std::get_if<Configuration::RulesReply>(&*message) : nullptr;
            // Unreadable bytes, another kind of message and an explicit no are all given to the
            // caller as one failure.
            if (!reply || !reply->value) {
                done(
                    FilterError{FilterError::Kind::failed, "the filter service refused the rules"});
                return;
            }
            done(std::monostate{});
        });
}

// --- installing and removing through the helper

void SystemdFilterManager::activate(std::function<void()> onNeedsApproval,
                                    Completion<FilterActivation> done) {
    runHelper(QStringLiteral("install"), std::move(onNeedsApproval), std::move(done));
}

void SystemdFilterManager::deactivate(Completion<FilterActivation> done) {
    // The callback is an empty lambda rather than an empty std::function because runHelper() calls
    // it without checking, and calling an empty one throws.
    runHelper(
        QStringLiteral("remove"), [] {}, std::move(done));
}

void SystemdFilterManager::runHelper(const QString& verb, std::function<void()> onNeedsApproval,
                                     Completion<FilterActivation> done) {
    // Without a system bus neither polkit nor systemd can be reached: pkexec would only say
    // it could not get an authority.
    if (!bus_.isConnected()) {
        // Posted, so that `done` does not run before activate() or deactivate() has returned.
        QTimer::singleShot(0, this, [done = std::move(done)] {
            done(
                FilterError{FilterError::Kind::noServiceManager, "There is no system bus to ask."});
        });
        return;
    }
    auto* process = new QProcess(this);
    // Both flags are shared by handlers that run after this function has returned, hence the heap.
    // `finished` makes the first result the only one, as a process can report more than one
    // ending.
    auto finished = std::make_shared<bool>(false);
    auto authorized = std::make_shared<bool>(false);
    const auto finish = [this, process, finished, done](FilterResult<FilterActivation> result) {
        if (*finished) {
            return;
        }
        *finished = true;
        // Cleared before `done` runs, so a caller that asks for properties() from there no longer
        // sees a pending approval.
        awaitingApproval_ = false;
        // Deleted later because this runs inside one of the process's own signals.
        process->deleteLater();
        done(std::move(result));
    };
    // The helper's first word, once pkexec has let it run, is "authorized".
    QObject::connect(process, &QProcess::readyReadStandardOutput, this,
                     [this, process, authorized] {
                         if (process->readAllStandardOutput().contains("authorized")) {
                             *authorized = true;
                             // The timer below may already have fired; from here on the helper is
                             // working and nobody is being waited for.
                             awaitingApproval_ = false;
                         }
                     });
    // pkexec gives no sign that its prompt is up, so silence for approvalAfter is taken for one.
    // With a delay of 1 s, a helper that reports "authorized" after 0.3 s never triggers
    // onNeedsApproval. The process is the timer's context, so the timer cannot fire once the
    // process is deleted.
    QTimer::singleShot(options_.approvalAfter, process,
                       [this, finished, authorized, onNeedsApproval] {
                           if (!*finished && !*authorized) {
                               awaitingApproval_ = true;
                               onNeedsApproval();
                           }
                       });
    QObject::connect(
        process, &QProcess::errorOccurred, this, [process, finish](QProcess::ProcessError error) {
            // A process that never started emits no finished(), so it must be answered here. A
            // crash does emit it and is left to the handler below.
            if (error == QProcess::FailedToStart) {
                finish(FilterError{
                    FilterError::Kind::failed,
                    "pkexec could not be started: " + process->errorString().toStdString()});
            }
        });
    QObject::connect(
        process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
        [process, finish](int code, QProcess::ExitStatus status) {
            const QString said = QString::fromUtf8(process->readAllStandardError()).trimmed();
            // Splitting an empty text still yields one empty element, so last() is valid even when
            // nothing was written.
            const std::string last = said.split(QLatin1Char('\n')).last().toStdString();
            // pkexec passes on the helper's own exit code but keeps 126 for a dismissed prompt and
            // 127 for no authorization, so the helper must not use those two for its own failures.
            if (status == QProcess::NormalExit && code == 0) {
                finish(FilterActivation::completed);
            } else if (status == QProcess::NormalExit && code == 126) {
                finish(
                    FilterError{FilterError::Kind::dismissed, "The password prompt was closed."});
            } else if (status == QProcess::NormalExit && code == 127) {
                // pkexec's first line says why ("Error executing command as another user:
                // Not authorized"); a line about the incident being reported follows. Without
                // polkit it cannot get an authority, and without an agent (none in the
                // session, and no terminal for its own) it cannot ask: neither is a refusal.
                QString why = said.section(QLatin1Char('\n'), 0, 0).trimmed();
                // Decided on the whole line, before the next step cuts off its beginning.
                const bool cannotAsk = why.startsWith(QLatin1String("Error getting authority")) ||
                                       why.contains(QLatin1String("authentication agent"));
                // Keeps what follows the last separator: "Error executing command as another user:
                // Not authorized" becomes "Not authorized". A line without the separator stays
                // whole.
                why = why.section(QStringLiteral("as another user: "), -1);
                finish(FilterError{
                    cannotAsk ? FilterError::Kind::noPrompt : FilterError::Kind::refused,
                    why.isEmpty() ? "Not authorized." : why.toStdString()});
            } else {
                // Crashes land here as well as other codes. The helper's last line of error output
                // is the message; without one, code 3 gives "The installer stopped with code 3."
                finish(FilterError{
                    FilterError::Kind::failed,
                    last.empty() ? "The installer stopped with code " + std::to_string(code) + "."
                                 : last});
            }
        });
    // Started only after the handlers are connected, so that an early failure is not missed. The
    // arguments go as a list without a shell, so spaces in the paths need no quoting.
    process->start(QString::fromStdString(options_.pkexec.string()),
                   {QString::fromStdString(options_.helper.string()), verb});
}

// --- this build

void SystemdFilterManager::whenBuildKnown(std::function<void()> done) {
    // Once the build is known `done` runs inside this call; before that it runs later, from the
    // event loop.
    if (build_) {
        done();
        return;
    }
    // The first caller starts the read and the rest only queue: three calls before the result
    // cause one readBuild() and three callbacks, in the order they came.
    awaitingBuild_.push_back(std::move(done));
    if (awaitingBuild_.size() > 1) {
        return;  // already being read
    }
    offThread<Build>([daemon = options_.daemon.executable] { return readBuild(daemon); },
                     [this](Build build) {
                         build_ = std::move(build);
                         // The list is emptied before the callbacks run, so one that calls back in
                         // here cannot disturb the loop; it finds build_ set and is served
                         // directly.
                         for (auto& waiting : std::exchange(awaitingBuild_, {})) {
                             waiting();
                         }
                     });
}

// Blocks for up to about two and a half seconds on the process, plus the hashing, so it belongs on
// a worker thread. Whatever cannot be read is left unset, and the result is kept even so: there is
// no second try.
SystemdFilterManager::Build SystemdFilterManager::readBuild(const std::filesystem::path& daemon) {
    Build build;
    QProcess process;
    process.start(QString::fromStdString(daemon.string()), {QStringLiteral("--version")});
    if (process.waitForFinished(2000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0) {
        const QString version = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        if (!version.isEmpty()) {
            build.version = version.toStdString();
        }
    } else {
        // Also reached when the program never started or ended with an error; killing is then
        // without effect.
        process.kill();
        process.waitForFinished(500);
    }
    QFile binary(QString::fromStdString(daemon.string()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Six bytes of the hash give twelve hex digits, as in "1.2+0a1b2c3d4e5f", which tells apart
    // two builds of the same version. An unreadable version still gives "?+" and the digits; an
    // unreadable file gives no identity.
    if (binary.open(QIODevice::ReadOnly) && hash.addData(&binary)) {
        build.identity =
            build.version.value_or("?") + "+" + hash.result().left(6).toHex().toStdString();
    }
    return build;
}

// Both are read once, off the main thread (whenBuildKnown); none until then.
std::optional<std::string> SystemdFilterManager::bundledVersion() const {
    return build_ ? build_->version : std::nullopt;
}

std::optional<std::string> SystemdFilterManager::bundledIdentity() const {
    return build_ ? build_->identity : std::nullopt;
}

// Resolves symbolic links; if that fails, for example because the file is gone, the configured
// path is returned as it stands.
std::string SystemdFilterManager::applicationPath() const {
    std::error_code error;
    const auto path = std::filesystem::canonical(options_.application, error);
    return error ? options_.application.string() : path.string();
}

// Compares the files themselves, not the spelling of their paths, so a link to the installed
// application counts. If they cannot be compared the answer is false.
bool SystemdFilterManager::runsFromInstalledPlace() const {
    std::error_code error;
    return std::filesystem::equivalent(applicationPath(), options_.installedApplication, error) &&
           !error;
}

// The error code keeps exists() from throwing; a policy path that cannot be examined is reported
// as missing.
std::string SystemdFilterManager::permission() const {
    std::error_code error;
    return options_.action + (std::filesystem::exists(options_.policy, error)
                                  ? " (polkit policy installed)"
                                  : " (polkit policy missing)");
}

}  // namespace kestrova
