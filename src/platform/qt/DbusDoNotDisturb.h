#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "ports/DoNotDisturb.h"

class QDBusPendingCall;
class QDBusServiceWatcher;

namespace kestrova {

// Do-not-disturb as the session bus tells it: the notification server's `Inhibited`
// property where it has one (Plasma, and servers of version 1.3 of the notifications
// protocol), else GNOME's `show-banners` setting read through the desktop portal (off means
// do-not-disturb is on). With neither, the reading stays unavailable. Nothing is asked
// before start(), and every call is answered later, so a launch never waits on the bus.
class DbusDoNotDisturb final : public QObject, public DoNotDisturb {
    Q_OBJECT

public:
    enum class Source { none, notificationServer, portal };

    explicit DbusDoNotDisturb(QDBusConnection bus = QDBusConnection::sessionBus(),
                              QObject* parent = nullptr);
    ~DbusDoNotDisturb() override;

    std::optional<bool> isOn() const override { return on_; }
    void setOnChange(ChangeHandler handler) override { handler_ = std::move(handler); }

    // Looks for a source; asked again whenever the notification server changes hands.
    void start();
    // Where the reading comes from; none also while the first answers are awaited.
    Source source() const { return source_; }

private slots:
    void onServerProperties(const QString& interface, const QVariantMap& changed,
                            const QStringList& invalidated);
    void onPortalSetting(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void askServer();
    void askPortal();
    void take(Source source, std::optional<bool> on);

    QDBusConnection bus_;
    QDBusServiceWatcher* serverWatcher_ = nullptr;
    Source source_ = Source::none;
    std::optional<bool> on_;
    ChangeHandler handler_;
    // Answers to an older round of questions are dropped.
    unsigned round_ = 0;
};

}  // namespace kestrova
