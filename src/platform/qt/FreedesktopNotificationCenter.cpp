/*
 * Shows notifications through the desktop's notification server and keeps scheduled ones in memory
 * until their moment comes. A request with a trigger waits in held_ until fireDue() passes it to
 * show(); one without goes there directly. Sending runs one call per identifier at a time and
 * records the server's id, so a later notification can replace an earlier one. The server's
 * capabilities are fetched before the first send, and whether that query succeeds decides the
 * authorization. Methods that touch this state first move to the object's own thread, while
 * takeResponses() relies on a mutex.
 */
#include "platform/qt/FreedesktopNotificationCenter.h"

#include <QDBusError>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QMetaObject>
#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/BuildSettings.h"
#include "foundation/Calendar.h"
#include "ports/SystemClock.h"

namespace kestrova {
namespace {

const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString interfaceName = serviceName;

// A far moment still wakes the timer this often, so a clock change nobody reported is
// caught within the hour.
constexpr double longestWaitSeconds = 3600;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, method);
}

// Falls back to the error's name, so a failure without message text still says something.
std::string describe(const QDBusError& error) {
    return (error.message().isEmpty() ? error.name() : error.message()).toStdString();
}

// Runs `done` once the call has answered, failed or timed out; never before this
// function returns.
void whenFinished(const QDBusPendingCall& pending, QObject* context,
                  std::function<void(const QDBusPendingCall&)> done) {
    // If the context is destroyed first, the watcher goes with it and `done` is never called.
    auto* watcher = new QDBusPendingCallWatcher(pending, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         done(*finished);
                     });
}

}  // namespace

FreedesktopNotificationCenter::FreedesktopNotificationCenter(const SystemClock& clock,
                                                             QDBusConnection bus,
                                                             FreedesktopNotificationOptions options,
                                                             QObject* parent)
    : QObject(parent),
      clock_(clock),
      bus_(std::move(bus)),
      options_(std::move(options)),
      timer_(this),
      ownerWatcher_(new QDBusServiceWatcher(serviceName, bus_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this)) {
    const QString own = qt(std::string(BuildSettings::bundleIdentifier()));
    if (options_.desktopEntry.isEmpty())
        options_.desktopEntry = own;
    if (options_.icon.isEmpty())
        options_.icon = own;
    timer_.setSingleShot(true);
    // Qt's coarse timers may be off by 5 percent, which on a wait of 3600 s would be up to 180 s.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FreedesktopNotificationCenter::fireDue);
    connect(ownerWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                ownerChanged(newOwner);
            });
    // The server's signals are broadcasts anyone on the bus can send; the slots accept
    // only those from the name's current owner.
    bus_.connect(QString(), objectPath, interfaceName, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(QString(), objectPath, interfaceName, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
}

FreedesktopNotificationCenter::~FreedesktopNotificationCenter() = default;

// True means the caller may go on at once. Otherwise `later`, which calls the same method again,
// is queued to the object's thread, and the caller must return without touching any state. Calls
// queued from one thread keep their order, so an add followed by a removal is not turned around.
bool FreedesktopNotificationCenter::onOwnThread(std::function<void()> later) {
    if (QThread::currentThread() == thread())
        return true;
    QMetaObject::invokeMethod(this, std::move(later), Qt::QueuedConnection);
    return false;
}

void FreedesktopNotificationCenter::add(const NotificationRequest& request,
                                        AddCompletion completion) {
    if (!onOwnThread([this, request, completion] { add(request, completion); }))
        return;
    // Checked before anything is removed, so a refused request leaves an older one with the same
    // identifier in place.
    if (request.trigger && !dueMoment(*request.trigger)) {
        if (completion)
            completion("The trigger's date and time do not exist.");
        return;
    }
    // At most one request per identifier is held. The old one goes also when the new one is shown
    // at once, or its trigger would still fire later.
    std::erase_if(held_, [&](const auto& held) { return held.identifier == request.identifier; });
    if (request.trigger) {
        held_.push_back(request);
        // A trigger that is already due is shown by this very call. The completion only reports
        // that the request was accepted; errors from sending it are not passed on.
        fireDue();
        if (completion)
            completion(std::nullopt);
        return;
    }
    // The request just removed may have been the one the timer was set for.
    fireDue();
    show(request, std::move(completion));
}

void FreedesktopNotificationCenter::pendingIdentifiers(PendingCompletion completion) {
    if (!onOwnThread([this, completion] { pendingIdentifiers(completion); }))
        return;
    // Only held requests count: one passed to show() is no longer pending, even while its call
    // waits for an answer.
    std::vector<std::string> identifiers;
    for (const auto& held : held_)
        identifiers.push_back(held.identifier);
    completion(std::move(identifiers));
}

void FreedesktopNotificationCenter::removePending(const std::vector<std::string>& identifiers) {
    if (!onOwnThread([this, identifiers] { removePending(identifiers); }))
        return;
    // Removal comes before fireDue(), which could otherwise show a due request that is being
    // withdrawn.
    std::erase_if(held_, [&](const auto& held) {
        return std::ranges::find(identifiers, held.identifier) != identifiers.end();
    });
    fireDue();
}

void FreedesktopNotificationCenter::removeDelivered(const std::vector<std::string>& identifiers) {
    if (!onOwnThread([this, identifiers] { removeDelivered(identifiers); }))
        return;
    for (const auto& identifier : identifiers) {
        // A notification still on its way has no id to close yet, so it is marked and
        // finishFront() closes it once the id arrives. Both steps can apply at once, when a
        // replacement is under way for one already shown.
        if (auto on = outgoing_.find(identifier); on != outgoing_.end())
            for (auto& sending : on->second)
                sending.withdrawn = true;
        if (auto shown = shownByIdentifier_.find(identifier); shown != shownByIdentifier_.end())
            close(shown->second);
    }
}

void FreedesktopNotificationCenter::setCategories(
    const std::vector<NotificationCategory>& categories) {
    if (!onOwnThread([this, categories] { setCategories(categories); }))
        return;
    // Read when a notification is sent, not when it is added, so a change here also reaches
    // requests already held.
    categories_ = categories;
}

NotificationAuthorization FreedesktopNotificationCenter::authorization() const {
    return authorization_.load();
}

void FreedesktopNotificationCenter::requestAuthorization(AuthorizationCompletion completion) {
    if (!onOwnThread([this, completion] { requestAuthorization(completion); }))
        return;
    authorizationWaiters_.push_back(std::move(completion));
    // Always a fresh answer: the server may have come or gone since the last one.
    capabilities_.reset();
    // If a query is already under way, no second one starts and the new waiter gets that answer.
    queryCapabilities();
}

// Hands over each response once. The list is swapped for an empty one under the lock
// onActionInvoked() also takes, so a response arriving meanwhile lands either in this batch or in
// the next.
std::vector<NotificationResponse> FreedesktopNotificationCenter::takeResponses() {
    std::lock_guard lock(responsesMutex_);
    return std::exchange(responses_, {});
}

void FreedesktopNotificationCenter::rearm() {
    if (!onOwnThread([this] { rearm(); }))
        return;
    // Enough after a clock or zone change, because due moments are not stored but worked out anew
    // on each pass.
    fireDue();
}

// Trigger fields carry no zone: they are read in the zone the user has now.
std::optional<Date> FreedesktopNotificationCenter::dueMoment(
    const DateComponents& components) const {
    return Calendar(clock_.timeZoneIdentifier(), clock_.localeIdentifier()).date(components);
}

// Splits held_ into due and waiting requests, sets the timer for the earliest waiting one, then
// shows the due ones. A change to held_ has to be followed by a call here, or the timer keeps its
// old setting.
void FreedesktopNotificationCenter::fireDue() {
    const Date now = clock_.now();
    std::vector<std::pair<Date, NotificationRequest>> due;
    std::vector<NotificationRequest> waiting;
    std::optional<Date> next;
    for (auto& held : held_) {
        // A moment that can no longer be worked out counts as now, so its request is shown rather
        // than held forever.
        const Date moment = dueMoment(*held.trigger).value_or(now);
        if (moment <= now) {
            due.emplace_back(moment, std::move(held));
        } else {
            next = std::min(next.value_or(moment), moment);
            waiting.push_back(std::move(held));
        }
    }
    held_ = std::move(waiting);
    if (next) {
        // With the next moment 5400 s away, the timer runs 3600 s, finds nothing due and is set
        // again for the remaining 1800 s. Rounding up avoids waking just before the moment: 1.2344
        // s becomes 1235 ms, not 1234.
        const double wait = std::min(next->secondsSince(now), longestWaitSeconds);
        timer_.start(std::chrono::milliseconds(static_cast<long long>(std::ceil(wait * 1000))));
    } else {
        timer_.stop();
    }
    // A moment missed while asleep or skipped by a clock change shows once, now.
    std::ranges::stable_sort(due, {}, &std::pair<Date, NotificationRequest>::first);
    // The stable sort leaves requests with the same moment in the order they were held.
    for (auto& [moment, request] : due)
        show(std::move(request), nullptr);
}

// The front of the queue is the request being sent and stays there until finishFront() takes it. A
// size of 1 after the push therefore means nothing is under way; at size 2 the new request just
// waits its turn.
void FreedesktopNotificationCenter::show(NotificationRequest request, AddCompletion completion) {
    const std::string identifier = request.identifier;
    auto& queue = outgoing_[identifier];
    queue.push_back({std::move(request), std::move(completion)});
    // One call per identifier at a time, so each knows the id it replaces.
    if (queue.size() == 1)
        sendNext(identifier);
}

void FreedesktopNotificationCenter::sendNext(const std::string& identifier) {
    whenCapabilitiesKnown([this, identifier] {
        // Looked up inside the callback, since the capabilities may arrive much later and the map
        // can change until then.
        auto on = outgoing_.find(identifier);
        if (on == outgoing_.end() || on->second.empty())
            return;
        // Without a usable server the request ends here with the error kept from the capability
        // query. finishFront() calls sendNext() again, so the rest of this identifier's queue
        // drains the same way.
        if (authorization_ == NotificationAuthorization::denied) {
            finishFront(identifier, {}, std::nullopt, unavailable_);
            return;
        }
        // The keys travel with the call, so what gets recorded is what this notification offered,
        // even if the categories change before the reply.
        QStringList actionKeys;
        const QDBusMessage message = notifyMessage(on->second.front().request, actionKeys);
        whenFinished(send(message), this,
                     [this, identifier, actionKeys](const QDBusPendingCall& pending) {
                         const QDBusPendingReply<uint> reply = pending;
                         if (reply.isError())
                             finishFront(identifier, actionKeys, std::nullopt,
                                         describe(reply.error()));
                         else
                             finishFront(identifier, actionKeys, reply.value(), std::nullopt);
                     });
    });
}

void FreedesktopNotificationCenter::finishFront(const std::string& identifier,
                                                const QStringList& actionKeys,
                                                std::optional<uint> id,
                                                std::optional<std::string> error) {
    // The identifier must have a queue with an entry in it. That holds because entries leave
    // outgoing_ only here, once for each send that ended or was refused.
    auto on = outgoing_.find(identifier);
    Outgoing sent = std::move(on->second.front());
    on->second.pop_front();
    // Zero is no valid notification id, so it is not recorded.
    if (id && *id != 0) {
        // An answer with another id than the one on record retires the old id. If 7 was shown and
        // the answer is 9, 7 leaves shownById_ and 9 goes into both maps.
        if (auto old = shownByIdentifier_.find(identifier);
            old != shownByIdentifier_.end() && old->second != *id)
            shownById_.erase(old->second);
        shownByIdentifier_[identifier] = *id;
        shownById_[*id] = Shown{identifier, actionKeys};
        // Closed only after it is recorded, so close() finds the id in both maps and clears it
        // from them.
        if (sent.withdrawn)
            close(*id);
    }
    // The next one for this identifier goes only now that it knows what it replaces.
    if (on->second.empty())
        outgoing_.erase(on);
    else
        sendNext(identifier);
    // Runs last and from the local entry, because the completion may call add() and change
    // outgoing_.
    if (sent.completion)
        sent.completion(std::move(error));
}

QDBusMessage FreedesktopNotificationCenter::notifyMessage(const NotificationRequest& request,
                                                          QStringList& actionKeys) const {
    const QStringList capabilities = capabilities_.value_or(QStringList{});
    // Zero asks the server for a new notification; a recorded id asks it to replace that one.
    uint replaces = 0;
    if (auto shown = shownByIdentifier_.find(request.identifier); shown != shownByIdentifier_.end())
        replaces = shown->second;

    // The protocol takes actions as one flat list of alternating keys and titles, while actionKeys
    // keeps the keys alone for checking ActionInvoked. Two actions give four entries here and two
    // there. Without a known category or the server's support for actions, both stay empty.
    QStringList actions;
    const auto category = std::ranges::find(categories_, request.categoryIdentifier,
                                            &NotificationCategory::identifier);
    if (!request.categoryIdentifier.empty() && category != categories_.end() &&
        capabilities.contains(QStringLiteral("actions"))) {
        for (const auto& action : category->actions) {
            actions << qt(action.identifier) << qt(action.title);
            actionKeys << qt(action.identifier);
        }
    }

    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), options_.desktopEntry);
    if (!request.defaultSound)
        hints.insert(QStringLiteral("suppress-sound"), true);
    else if (capabilities.contains(QStringLiteral("sound")))
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // The urgency hint has to travel as a byte, hence the uchar; a plain int would go out as
    // another D-Bus type. 2 is the critical level.
    if (request.critical)
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));

    // Names and hosts in a body are plain text, also on a server that reads markup.
    QString body = qt(request.body);
    // Escaped only for a server that reads markup; any other would show the escape sequences as
    // text.
    if (capabilities.contains(QStringLiteral("body-markup")))
        body = body.toHtmlEscaped();

    QDBusMessage message = call(QStringLiteral("Notify"));
    // Order and types must match the signature of Notify: the replaced id is a uint, and the final
    // -1 is an int that leaves the time on screen to the server.
    message << options_.applicationName << replaces << options_.icon << qt(request.title) << body
            << actions << hints << -1;
    return message;
}

QDBusPendingCall FreedesktopNotificationCenter::send(const QDBusMessage& message) const {
    // Without a connection Qt hands back a call that never reports finishing.
    if (!bus_.isConnected())
        return QDBusPendingCall::fromError(
            QDBusError(QDBusError::Disconnected, QStringLiteral("There is no session bus.")));
    return bus_.asyncCall(message, options_.callTimeoutMs);
}

void FreedesktopNotificationCenter::close(uint id) {
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << id;
    send(message);
    // Forgotten without waiting for a reply, so the next notification with this identifier starts
    // anew instead of replacing one that is closing. The server's own closing signal then finds
    // nothing left to do.
    forget(id);
}

void FreedesktopNotificationCenter::forget(uint id) {
    auto shown = shownById_.find(id);
    if (shown == shownById_.end())
        return;
    // The identifier's entry goes only while it still points to this id, so a newer id would
    // survive. shownById_ is erased last because the identifier is read from it.
    if (auto mapped = shownByIdentifier_.find(shown->second.identifier);
        mapped != shownByIdentifier_.end() && mapped->second == id)
        shownByIdentifier_.erase(mapped);
    shownById_.erase(shown);
}

// `next` runs inside this call when the capabilities are known and otherwise after the answer, so
// callers must cope with both.
void FreedesktopNotificationCenter::whenCapabilitiesKnown(std::function<void()> next) {
    if (capabilities_) {
        next();
        return;
    }
    capabilityWaiters_.push_back(std::move(next));
    queryCapabilities();
}

void FreedesktopNotificationCenter::queryCapabilities() {
    if (querying_)
        return;
    querying_ = true;
    whenFinished(send(call(QStringLiteral("GetCapabilities"))),
                 this, [this](const QDBusPendingCall& pending) { capabilitiesAnswered(pending); });
}

void FreedesktopNotificationCenter::capabilitiesAnswered(const QDBusPendingCall& pending) {
    querying_ = false;
    const QDBusPendingReply<QStringList> reply = pending;
    const bool granted = !reply.isError();
    if (granted) {
        capabilities_ = reply.value();
        // The sender of the reply is the server's unique bus name, the same one its signals carry,
        // which is what fromServer() compares.
        owner_ = reply.reply().service();
        unavailable_.reset();
    } else {
        // An empty list rather than unknown, so waiting sends go on to the denied branch instead
        // of asking again. This lasts until authorization is requested anew or the server changes
        // hands.
        capabilities_ = QStringList{};
        unavailable_ = describe(reply.error());
    }
    // Set before the waiters run, because sendNext() reads it.
    authorization_ =
        granted ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
    // Both lists are swapped out before they are walked, so a waiter that asks again is appended
    // to a fresh list and not to the one in the loop.
    for (auto& next : std::exchange(capabilityWaiters_, {}))
        next();
    for (auto& asked : std::exchange(authorizationWaiters_, {}))
        if (asked)
            asked(granted);
}

void FreedesktopNotificationCenter::ownerChanged(const QString& newOwner) {
    // The capability reply may already have named this owner. Clearing the maps then would lose
    // ids it has just given out.
    if (newOwner == owner_)
        return;
    // Ids belong to the server that gave them; a new one starts afresh.
    owner_ = newOwner;
    shownById_.clear();
    shownByIdentifier_.clear();
    capabilities_.reset();
    // Also reached with an empty name when the server leaves; the outcome of the query then
    // settles the authorization.
    queryCapabilities();
}

bool FreedesktopNotificationCenter::fromServer(const QDBusMessage& message) const {
    // While no owner is known, nothing is accepted.
    return !owner_.isEmpty() && message.service() == owner_;
}

void FreedesktopNotificationCenter::onActionInvoked(uint id, const QString& actionKey,
                                                    const QDBusMessage& message) {
    if (!fromServer(message))
        return;
    // Signals about other applications' notifications arrive here too, so an unknown id, or a key
    // this notification did not offer, is dropped.
    const auto shown = shownById_.find(id);
    if (shown == shownById_.end() || !shown->second.actionKeys.contains(actionKey))
        return;
    {
        std::lock_guard lock(responsesMutex_);
        responses_.push_back({shown->second.identifier, actionKey.toStdString()});
    }
    // Emitted after the lock is released, because a directly connected slot may call
    // takeResponses(), which takes the same mutex.
    emit responsesArrived();
}

void FreedesktopNotificationCenter::onNotificationClosed(uint id, uint, const QDBusMessage& message) {
    // The reason for closing does not matter, since the id is finished either way. forget()
    // ignores ids it does not know.
    if (fromServer(message))
        forget(id);
}

}  // namespace kestrova
