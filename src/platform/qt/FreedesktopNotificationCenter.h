#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "ports/NotificationCenter.h"

class QDBusServiceWatcher;

namespace kestrova {

class SystemClock;

struct FreedesktopNotificationOptions {
    QString applicationName = QStringLiteral("Kestrova");
    // The desktop entry the server files notices under, and the icon shown with them
    // (an icon-theme name); empty: the application's own identifier, which names both.
    QString desktopEntry;
    QString icon;
    // How long a call may wait for the server: a name owned by a hung process would
    // otherwise keep an answer away for D-Bus's default 25 s.
    int callTimeoutMs = 2000;
};

// Notices through the desktop's org.freedesktop.Notifications service. The service only
// shows at once, so requests with a calendar trigger are held here and shown when the
// wall clock reaches their moment. Lives on one thread with an event loop: calls from
// other threads are posted to it, and completions run there.
class FreedesktopNotificationCenter final : public QObject, public NotificationCenter {
    Q_OBJECT

public:
    explicit FreedesktopNotificationCenter(const SystemClock& clock,
                                           QDBusConnection bus = QDBusConnection::sessionBus(),
                                           FreedesktopNotificationOptions options = {},
                                           QObject* parent = nullptr);
    ~FreedesktopNotificationCenter() override;

    void add(const NotificationRequest& request, AddCompletion completion) override;
    void pendingIdentifiers(PendingCompletion completion) override;
    void removePending(const std::vector<std::string>& identifiers) override;
    void removeDelivered(const std::vector<std::string>& identifiers) override;
    void setCategories(const std::vector<NotificationCategory>& categories) override;
    NotificationAuthorization authorization() const override;
    // Granted when a server answers for org.freedesktop.Notifications; there is no
    // prompt on this platform, so reading the permission and asking are one call.
    void requestAuthorization(AuthorizationCompletion completion) override;
    std::vector<NotificationResponse> takeResponses() override;

    // The wall clock or the time zone moved, or the machine woke: held requests are
    // measured again, and those whose moment has passed are shown at once.
    void rearm();

signals:
    // takeResponses() has something.
    void responsesArrived();

private slots:
    void onActionInvoked(uint id, const QString& actionKey, const QDBusMessage& message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage& message);

private:
    struct Outgoing {
        NotificationRequest request;
        AddCompletion completion;
        bool withdrawn = false;  // removed while its call was on the way: close once shown
    };
    struct Shown {
        std::string identifier;
        QStringList actionKeys;
    };

    bool onOwnThread(std::function<void()> call);
    std::optional<Date> dueMoment(const DateComponents& components) const;
    void fireDue();
    void show(NotificationRequest request, AddCompletion completion);
    void sendNext(const std::string& identifier);
    void finishFront(const std::string& identifier, const QStringList& actionKeys,
                     std::optional<uint> id, std::optional<std::string> error);
    QDBusMessage notifyMessage(const NotificationRequest& request, QStringList& actionKeys) const;
    QDBusPendingCall send(const QDBusMessage& message) const;
    void close(uint id);
    void whenCapabilitiesKnown(std::function<void()> next);
    void queryCapabilities();
    void capabilitiesAnswered(const QDBusPendingCall& call);
    void ownerChanged(const QString& newOwner);
    bool fromServer(const QDBusMessage& message) const;
    void forget(uint id);

    const SystemClock& clock_;
    QDBusConnection bus_;
    FreedesktopNotificationOptions options_;
    QTimer timer_;
    QDBusServiceWatcher* ownerWatcher_;

    std::vector<NotificationRequest> held_;  // in the order added
    std::vector<NotificationCategory> categories_;
    std::map<std::string, std::deque<Outgoing>> outgoing_;  // per identifier, front on the way
    std::map<std::string, uint> shownByIdentifier_;
    std::map<uint, Shown> shownById_;

    std::optional<QStringList> capabilities_;
    QString owner_;  // the unique name answering for the service
    std::optional<std::string> unavailable_;  // why the service did not answer
    bool querying_ = false;
    std::vector<std::function<void()>> capabilityWaiters_;
    std::vector<AuthorizationCompletion> authorizationWaiters_;
    std::atomic<NotificationAuthorization> authorization_{NotificationAuthorization::notDetermined};

    mutable std::mutex responsesMutex_;
    std::vector<NotificationResponse> responses_;
};

}  // namespace kestrova
