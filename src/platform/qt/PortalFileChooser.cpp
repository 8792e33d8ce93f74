/*
 * Puts one question to the desktop portal over D-Bus and turns whatever comes back into a single
 * answer. start() probes the chooser's version, ask() subscribes to the request's Response signal
 * and only then sends the question, and onResponse() reads the chosen URI. These paths end in
 * finish(), where finished_ lets just the first outcome through. handle_ is the request path being
 * listened to; listen(), the destructor and the timeout in ask() all rely on it to know what to
 * unsubscribe from or close.
 */
#include "platform/qt/PortalFileChooser.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTimer>
#include <QUrl>
#include <utility>

#include "platform/qt/BusNames.h"

namespace kestrova {

namespace {

const QString chooserService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString chooserPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString chooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

// The chooser itself stays up as long as its user likes, but the portal hands back its
// request at once: a portal that has not done so in a few seconds is taken for one that
// will not, and the caller shows a chooser of its own.
constexpr int chooserProbeTimeoutMs = 3000;
constexpr int chooserRequestTimeoutMs = 5000;
// Choosing folders came with the chooser's third version.
constexpr uint chooserFolderVersion = 3;

}  // namespace

// The portal's file filter: a name and its glob patterns, a(sa(us)) on the wire.
struct PortalFilterPattern {
    uint type = 0;  // 0: a glob
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalFilterPattern> patterns;
};

// The order of members here is the wire signature: uint, then string, gives (us). The reading
// operator below has to keep the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilterPattern& pattern) {
    argument.beginStructure();
    argument << pattern.type << pattern.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilterPattern& pattern) {
    argument.beginStructure();
    argument >> pattern.type >> pattern.pattern;
    argument.endStructure();
    return argument;
}

// A string followed by an array of the structures above gives (sa(us)); the list is streamed
// element by element through the pattern's own operator.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter) {
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter) {
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

}  // namespace kestrova

// Has to stand outside the namespace and before the first QVariant::fromValue or
// qDBusRegisterMetaType on these types.
Q_DECLARE_METATYPE(kestrova::PortalFilterPattern)
Q_DECLARE_METATYPE(kestrova::PortalFilter)

namespace kestrova {

namespace {

// Without this QtDBus cannot marshal the filters inside the options map. The static initialiser
// makes repeated calls free, and the list types need registering as well as their elements.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalFilterPattern>();
        qDBusRegisterMetaType<QList<PortalFilterPattern>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
        return true;
    }();
    (void)registered;
}

// The watcher is a child of `context`, so once that object is destroyed `done` is never called;
// that is what lets callers capture `this` in it.
template <typename Done>
void whenAnswered(const QDBusPendingCall& pending, QObject* context, Done done) {
    auto* watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         done(answered->reply());
                     });
}

// The request's object is named after our connection and a token we choose, so its
// Response can be heard before the call that makes it returns.
QString expectedHandle(const QDBusConnection& bus, const QString& token) {
    // For example ":1.42" and the token "kestrova1" give
    // /org/freedesktop/portal/desktop/request/1_42/kestrova1.
    QString sender = bus.baseService();
    sender.remove(0, sender.startsWith(QLatin1Char(':')) ? 1 : 0);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return chooserPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

// The count is shared by all choosers of the process, so two on one connection never listen to the
// same request path.
QString nextToken() {
    static uint count = 0;
    return QStringLiteral("kestrova%1").arg(++count);
}

}  // namespace

PortalFileChooser::PortalFileChooser(QDBusConnection bus, Question question, Answer answer,
                                     QObject* parent)
    : QObject(parent), bus_(std::move(bus)), question_(std::move(question)),
      answer_(std::move(answer)) {}

PortalFileChooser::~PortalFileChooser() {
    // After finish() there is nothing left to close. Before ask() has run the handle is empty, and
    // no chooser has been asked for.
    if (!finished_ && !handle_.isEmpty()) {
        bus_.disconnect(chooserService, handle_, requestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
        close(handle_);  // gone before its answer: the chooser goes too
    }
}

void PortalFileChooser::start() {
    if (!bus_.isConnected()) {
        finish(Outcome::unavailable);
        return;
    }
    // Reading the version is also the test for whether a portal with a file chooser exists at all:
    // an error reply, a timeout included, means there is none to use.
    QDBusMessage get = QDBusMessage::createMethodCall(chooserService, chooserPath, BusNames::properties,
                                                      QStringLiteral("Get"));
    get.setArguments({chooserInterface, QStringLiteral("version")});
    whenAnswered(bus_.asyncCall(get, chooserProbeTimeoutMs), this, [this](const QDBusMessage& reply) {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            finish(Outcome::unavailable);
            return;
        }
        // Get wraps its value in a variant, hence the double unpacking. A folder question needs at
        // least 3, so version 2 gives `unavailable` for it, while the file modes accept any
        // number.
        const QVariant version = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant();
        bool number = false;
        const uint value = version.toUInt(&number);
        if (!number || (question_.mode == Mode::folder && value < chooserFolderVersion)) {
            finish(Outcome::unavailable);
            return;
        }
        ask();
    });
}

void PortalFileChooser::ask() {
    registerTypes();
    const QString token = nextToken();
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    if (!question_.patterns.isEmpty()) {
        // The name "JSON" with the pattern "*.json" becomes ("JSON", [(0, "*.json")]), offered as
        // the one filter and also as the one selected.
        PortalFilter filter{question_.filterName, {}};
        for (const QString& pattern : question_.patterns) {
            filter.patterns.append({0, pattern});
        }
        options.insert(QStringLiteral("filters"), QVariant::fromValue(QList<PortalFilter>{filter}));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filter));
    }
    QString method = QStringLiteral("OpenFile");
    // Folders have no method of their own: they go through OpenFile with `directory` set.
    switch (question_.mode) {
        case Mode::saveFile:
            method = QStringLiteral("SaveFile");
            options.insert(QStringLiteral("current_name"), question_.proposedName);
            break;
        case Mode::openFile:
            options.insert(QStringLiteral("multiple"), false);
            break;
        case Mode::folder:
            options.insert(QStringLiteral("directory"), true);
            break;
    }
    // From here handle_ is set, so the destructor and the timeout have a request to close even
    // before the portal has replied.
    listen(expectedHandle(bus_, token));
    QDBusMessage call = QDBusMessage::createMethodCall(chooserService, chooserPath, chooserInterface, method);
    call.setArguments({question_.parentWindow, question_.title, options});
    // Bounded here rather than by the call, so a request handed back too late is closed.
    auto* overdue = new QTimer(this);
    overdue->setSingleShot(true);
    // finish() comes last because the answer may destroy this object.
    connect(overdue, &QTimer::timeout, this, [this] {
        close(handle_);
        finish(Outcome::unavailable);
    });
    overdue->start(chooserRequestTimeoutMs);
    // With -1 the bus library's own, longer timeout applies, so a reply that comes after our five
    // seconds can still be seen and its request closed.
    whenAnswered(bus_.asyncCall(call, -1), this, [this, overdue](const QDBusMessage& reply) {
        // Must be read before stop(), after which the timer is inactive in either case.
        const bool late = !overdue->isActive();
        overdue->stop();
        const bool made = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
        const QString handle =
            made ? qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path() : QString();
        if (finished_) {
            // Finished but not late means the Response overtook this reply: the chooser is already
            // gone and there is nothing to close.
            if (late) {
                close(handle);  // given up on: its chooser must not come up beside ours
            }
            return;
        }
        if (!made) {
            finish(Outcome::unavailable);
            return;
        }
        if (!handle.isEmpty() && handle != handle_) {
            listen(handle);  // an older portal names the request its own way
        }
    });
}

// Nobody waits for the reply, so this is usable from the destructor.
void PortalFileChooser::close(const QString& handle) {
    if (!handle.isEmpty()) {
        bus_.asyncCall(QDBusMessage::createMethodCall(chooserService, handle, requestInterface,
                                                      QStringLiteral("Close")));
    }
}

// One request is listened to at a time: the old subscription goes before handle_ is overwritten,
// since disconnecting needs the old path.
void PortalFileChooser::listen(const QString& handle) {
    if (!handle_.isEmpty()) {
        bus_.disconnect(chooserService, handle_, requestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
    }
    handle_ = handle;
    bus_.connect(chooserService, handle_, requestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(uint, QVariantMap)));
}

void PortalFileChooser::onResponse(uint response, const QVariantMap& results) {
    if (finished_) {
        return;
    }
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    const QString path = uris.isEmpty() ? QString() : QUrl(uris.constFirst()).toLocalFile();
    if (response == 0 && !path.isEmpty()) {
        finish(Outcome::chosen, path);
    } else if (response == 0 && !uris.isEmpty()) {
        finish(Outcome::notAFile, uris.constFirst());
    } else {
        finish(Outcome::cancelled);
    }
}

void PortalFileChooser::finish(Outcome outcome, const QString& path) {
    if (finished_) {
        return;
    }
    // Set before the answer runs, so a destructor called from within the answer finds the question
    // settled and sends no Close.
    finished_ = true;
    if (!handle_.isEmpty()) {
        bus_.disconnect(chooserService, handle_, requestInterface, QStringLiteral("Response"), this,
                        SLOT(onResponse(uint, QVariantMap)));
    }
    if (answer_) {
        // The caller may destroy this from its answer.
        auto answer = std::move(answer_);
        answer(outcome, path);
    }
}

}  // namespace kestrova
