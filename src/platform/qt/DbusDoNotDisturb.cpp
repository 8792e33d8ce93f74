/*
 * Finds one source for the do-not-disturb state and then follows that source's change signals.
 * start() asks the notification server first; a failed or non-boolean answer leads on to the
 * portal, and a failure there too leaves no reading. Replies and signals both end in take(), which
 * records the source and calls the handler only when the value changed. The recorded source
 * decides which signals count, and a round number ties each reply to the latest question.
 */
#include "platform/qt/DbusDoNotDisturb.h"

#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <functional>
#include <utility>

#include "platform/qt/BusNames.h"

namespace kestrova {
namespace {

const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");
const QString inhibited = QStringLiteral("Inhibited");

const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString notificationsGroup = QStringLiteral("org.gnome.desktop.notifications");
const QString showBanners = QStringLiteral("show-banners");

// A hung service would otherwise hold the answer for D-Bus's default 25 s.
constexpr int callTimeoutMs = 2000;

// The portal's Read wraps the value in one variant more than its SettingChanged does.
QVariant unwrapped(QVariant value) {
    // A loop rather than a single step, so a value wrapped once or twice comes out the same and a
    // plain one passes through.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value;
}

// Only a real bool counts. toBool() alone would also convert numbers and strings, so other types
// and an invalid variant give nullopt instead of a made-up state.
std::optional<bool> boolean(const QVariant& value) {
    const QVariant plain = unwrapped(value);
    if (plain.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return plain.toBool();
}

void whenFinished(const QDBusPendingCall& pending, QObject* context,
                  std::function<void(const QDBusMessage&)> done) {
    // The context owns the watcher and is also the receiver, so destroying it drops the callback.
    auto* watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         // Deleted later because the watcher is still emitting its signal while
                         // this runs.
                         finished->deleteLater();
                         done(finished->reply());
                     });
}

}  // namespace

DbusDoNotDisturb::DbusDoNotDisturb(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

DbusDoNotDisturb::~DbusDoNotDisturb() = default;

void DbusDoNotDisturb::start() {
    if (!bus_.isConnected()) {
        return;
    }
    // The watcher doubles as the mark that the subscriptions exist, so a second start() only asks
    // again and adds no second watcher.
    if (!serverWatcher_) {
        serverWatcher_ = new QDBusServiceWatcher(serverName, bus_,
                                                 QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(serverWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this] { askServer(); });
        // Bound to the names, so only their owners' signals arrive.
        bus_.connect(serverName, serverPath, BusNames::properties,
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(onServerProperties(QString, QVariantMap, QStringList)));
        bus_.connect(portalName, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                     this, SLOT(onPortalSetting(QString, QString, QDBusVariant)));
    }
    askServer();
}

void DbusDoNotDisturb::askServer() {
    // A new round makes earlier replies stale, including a portal read that grew out of them. If
    // the server changes hands while round 1 waits, this starts round 2, and the late reply finds
    // 1 != 2 and stops.
    const unsigned round = ++round_;
    QDBusMessage get = QDBusMessage::createMethodCall(serverName, serverPath, BusNames::properties,
                                                      QStringLiteral("Get"));
    get.setArguments({serverName, inhibited});
    whenFinished(bus_.asyncCall(get, callTimeoutMs), this,
                 [this, round](const QDBusMessage& reply) {
                     if (round != round_) {
                         return;
                     }
                     // Errors, timeouts and replies without arguments all become nullopt, and
                     // constFirst() is reached only on a list that has an element.
                     const auto on =
                         reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                             ? boolean(reply.arguments().constFirst())
                             : std::nullopt;
                     if (on) {
                         take(Source::notificationServer, on);
                     } else {
                         askPortal();
                     }
                 });
}

void DbusDoNotDisturb::askPortal() {
    // Keeps the current round, since this is the second half of the question askServer() began.
    const unsigned round = round_;
    QDBusMessage read = QDBusMessage::createMethodCall(portalName, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read.setArguments({notificationsGroup, showBanners});
    whenFinished(bus_.asyncCall(read, callTimeoutMs), this,
                 [this, round](const QDBusMessage& reply) {
                     if (round != round_) {
                         return;
                     }
                     const auto banners =
                         reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                             ? boolean(reply.arguments().constFirst())
                             : std::nullopt;
                     if (banners) {
                         take(Source::portal, !*banners);
                     } else {
                         // Neither source answered, so an earlier reading is cleared and the
                         // handler hears of it.
                         take(Source::none, std::nullopt);
                     }
                 });
}

void DbusDoNotDisturb::onServerProperties(const QString& interface, const QVariantMap& changed,
                                          const QStringList& invalidated) {
    // While the portal is the source, or no answer has come yet, server signals are ignored, so
    // the two sources never overwrite each other through signals.
    if (source_ != Source::notificationServer || interface != serverName) {
        return;
    }
    // The signal carries either the new value or just the property's name as invalidated. Only the
    // bare name costs another question; a value of the wrong type leaves the reading as it was.
    if (const auto value = changed.find(inhibited); value != changed.end()) {
        if (const auto on = boolean(*value)) {
            take(Source::notificationServer, on);
        }
    } else if (invalidated.contains(inhibited)) {
        askServer();
    }
}

void DbusDoNotDisturb::onPortalSetting(const QString& group, const QString& key,
                                       const QDBusVariant& value) {
    if (source_ != Source::portal || group != notificationsGroup || key != showBanners) {
        return;
    }
    if (const auto banners = boolean(value.variant())) {
        take(Source::portal, !*banners);
    }
}

// The source is recorded even when the value stays the same, because the signal slots depend on
// it. on_ is set before the handler runs, so isOn() called from there gives the new value. Going
// from nullopt to false counts as a change.
void DbusDoNotDisturb::take(Source source, std::optional<bool> on) {
    source_ = source;
    if (on == on_) {
        return;
    }
    on_ = on;
    if (handler_) {
        handler_(on_);
    }
}

}  // namespace kestrova
