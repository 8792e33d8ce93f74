// The freedesktop notification backend against a stand-in server, each test on a
// session bus of its own (tests/desktop/private-bus.sh).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../TestSupport.h"
#include "core/BuildSettings.h"
#include "foundation/Calendar.h"
#include "core/policy/NotificationKind.h"
#include "platform/memory/ManualClock.h"
#include "platform/qt/FreedesktopNotificationCenter.h"
#include "Settle.h"
#include "StandInService.h"

namespace kestrova {

// GoogleTest finds this through the namespace of the argument type, so it has to stay in kestrova
// and outside the unnamed namespace. Without it a failed comparison would print raw bytes.
void PrintTo(const NotificationResponse& response, std::ostream* out) {
    *out << response.requestIdentifier << " -> " << response.actionIdentifier;
}

namespace {
namespace freedesktopnotificationcentertest {

using json = nlohmann::json;
using Strings = std::vector<std::string>;

const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const QString serverPath = QStringLiteral("/org/freedesktop/Notifications");
const std::string newYork = "America/New_York";
const std::string berlin = "Europe/Berlin";

using test::settle;

bool nameOwned() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(serverName).value();
}

// The stand-in server, started with its options and ended by its PID.
class FakeServer : public test::StandInService {
public:
    // The record is a file to which the server writes the calls it receives; calls() reads it
    // back. The test's own options, such as --capabilities, are passed separately from the fixed
    // command.
    FakeServer(const std::filesystem::path& record, const Strings& options)
        : StandInService("server", nameOwned,
                         {"/usr/bin/python3", KESTROVA_NOTIFICATION_SERVER, "--record",
                          record.string()},
                         options) {}

    // What a user does on the server's side, sent as the server's own signals.
    static void invokeAction(uint id, const std::string& key) {
        control(QStringLiteral("InvokeAction"), {id, QString::fromStdString(key)});
    }
    // Both values are unsigned so that they travel as D-Bus type u. In the notification
    // specification, reason 2 means the user dismissed the notice.
    static void close(uint id) { control(QStringLiteral("Close"), {id, 2U}); }

private:
    static void control(const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            serverName, serverPath, QStringLiteral("org.kestrova.test.NotificationsControl"),
            method);
        message.setArguments(arguments);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }
};

// The empty string is the category, so such a request offers no actions, and the true after it
// asks for the default sound. Without a trigger the request is due at once.
NotificationRequest request(std::string identifier, std::string title,
                            std::optional<DateComponents> trigger = std::nullopt) {
    return {std::move(identifier), std::move(title), "body", "", true, trigger};
}

// The category is what ties this request to the action registered in makeCenter(); the request
// itself names no action.
NotificationRequest moment(std::string identifier) {
    return {std::move(identifier), "Time's up", "Mail is blocked",
            NotificationKinds::momentCategoryIdentifier(), true, std::nullopt};
}

// The day is fixed in mid-December, when New York is six hours behind Berlin. The zone cases rely
// on that distance.
DateComponents wall(int hour, int minute, int second) {
    return {2026, 12, 14, hour, minute, second, 0};
}

// The result is dereferenced unchecked, so the components must name a real moment in the zone.
// Impossible dates have to go to add() directly.
Date at(const std::string& zone, const DateComponents& components) {
    return *Calendar(zone).date(components);
}

// The centre reads the clock, so it is declared after it and destroyed before it. SetUp() creates
// neither a server nor a centre: each test does that itself, because some need a special server or
// none.
struct Notifications : ::testing::Test {
    test::TemporaryFolder folder;
    std::filesystem::path record = folder.path() / "calls.jsonl";
    ManualClock clock{at(newYork, wall(8, 0, 0)), 0, newYork};
    std::unique_ptr<FreedesktopNotificationCenter> center;

    void SetUp() override {
        // Never the desktop's own bus: that would put notices on a real screen.
        if (qEnvironmentVariableIsEmpty("KESTROVA_PRIVATE_BUS"))
            GTEST_SKIP() << "runs on a bus of its own: tests/desktop/private-bus.sh";
    }

    std::unique_ptr<FakeServer> startServer(Strings options = {}) {
        return std::make_unique<FakeServer>(record, std::move(options));
    }

    // Categories are registered before any request is added, since a moment notice finds its
    // action through them. The timeout can be cut for tests in which no answer will come.
    void makeCenter(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 2000) {
        FreedesktopNotificationOptions options;
        options.callTimeoutMs = timeoutMs;
        center = std::make_unique<FreedesktopNotificationCenter>(clock, bus, options);
        center->setCategories({NotificationKinds::momentCategory()});
    }

    // Opens the file anew on each call and so sees whatever the server has written since. Each
    // line is one JSON object. While the server has recorded nothing, a missing file simply gives
    // an empty list.
    std::vector<json> calls(const std::string& method) const {
        std::vector<json> found;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) {
            json call = json::parse(line);
            if (call["method"] == method)
                found.push_back(call);
        }
        return found;
    }

    // Waits for at least this many notices, so the result can hold more and callers that need an
    // exact number check the size. After a timeout the failure is recorded and the shorter list is
    // still returned.
    std::vector<json> shownUntil(std::size_t count) const {
        EXPECT_TRUE(settle([&] { return calls("Notify").size() >= count; }));
        return calls("Notify");
    }

    // The outer optional tells whether the callback ran, the inner one whether it carried an
    // error. A callback that never ran comes back as "no answer", which cannot be mistaken for
    // success, as nullopt would be.
    std::optional<std::string> add(const NotificationRequest& added) {
        std::optional<std::optional<std::string>> answer;
        center->add(added, [&](std::optional<std::string> error) { answer = std::move(error); });
        EXPECT_TRUE(settle([&] { return answer.has_value(); }));
        return answer.value_or("no answer");
    }

    // There is no settling here: on the centre's own thread the callback is expected to run before
    // pendingIdentifiers() returns. A later answer would miss the returned list.
    Strings pending() {
        Strings identifiers;
        center->pendingIdentifiers([&](Strings held) { identifiers = std::move(held); });
        return identifiers;
    }
};

TEST_F(Notifications, ImmediateRequestsCarryWhatTheServerCanShow) {
    const std::string drop = NotificationKinds::dropAnchorActionIdentifier();
    const std::string entry(BuildSettings::bundleIdentifier());
    NotificationRequest silent = request("quiet", "t");
    silent.defaultSound = false;
    NotificationRequest markup = request("marked", "t");
    markup.body = "Tom & Jerry <b>tv</b>";
    NotificationRequest critical = request("urgent", "t");
    critical.critical = true;
    struct Case {
        const char* name;
        const char* capabilities;
        NotificationRequest request;
        json actions;
        json hints;
        std::string body;
    };
    // The same request is sent to servers with different capabilities, because those decide what
    // may be passed on. The moment notice loses its action where "actions" is missing, and a sound
    // hint is expected only where "sound" is listed. The body is escaped only for "body-markup":
    // "Tom & Jerry" becomes "Tom &amp; Jerry" there and stays as it is elsewhere.
    const std::vector<Case> cases{
        {"a moment notice offers its action", "body,actions", moment("m"),
         json::array({drop, "Drop anchor"}), {{"desktop-entry", entry}}, "Mail is blocked"},
        {"no actions where the server has none", "body", moment("m"), json::array(),
         {{"desktop-entry", entry}}, "Mail is blocked"},
        {"no category, no actions", "body,actions", request("plain", "t"), json::array(),
         {{"desktop-entry", entry}}, "body"},
        {"a silent request suppresses the sound", "body,sound", silent, json::array(),
         {{"desktop-entry", entry}, {"suppress-sound", true}}, "body"},
        {"the default sound where the server plays sounds", "body,sound", request("loud", "t"),
         json::array(), {{"desktop-entry", entry}, {"sound-name", "message-new-instant"}}, "body"},
        {"a markup server gets the body as plain text", "body,body-markup", markup,
         json::array(), {{"desktop-entry", entry}}, "Tom &amp; Jerry &lt;b&gt;tv&lt;/b&gt;"},
        {"a critical request asks for critical urgency", "body", critical, json::array(),
         {{"desktop-entry", entry}, {"urgency", 2}}, "body"},
        {"a plain server gets the body as it is", "body", markup, json::array(),
         {{"desktop-entry", entry}}, "Tom & Jerry <b>tv</b>"},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty record, otherwise shown[0] would be the notice of the
        // case before.
        std::filesystem::remove(record);
        auto server = startServer({"--capabilities", c.capabilities});
        makeCenter();
        EXPECT_EQ(add(c.request), std::nullopt) << c.name;
        const auto shown = shownUntil(1);
        ASSERT_EQ(shown.size(), 1U) << c.name;
        EXPECT_EQ(shown[0]["app_name"], "Kestrova") << c.name;
        EXPECT_EQ(shown[0]["app_icon"], entry) << c.name;
        EXPECT_EQ(shown[0]["replaces_id"], 0) << c.name;
        EXPECT_EQ(shown[0]["summary"], c.request.title) << c.name;
        EXPECT_EQ(shown[0]["body"], c.body) << c.name;
        EXPECT_EQ(shown[0]["actions"], c.actions) << c.name;
        // The whole object is compared, so a hint too many fails as well as one missing.
        EXPECT_EQ(shown[0]["hints"], c.hints) << c.name;
        // In the notification specification -1 leaves the expiry to the server.
        EXPECT_EQ(shown[0]["expire_timeout"], -1) << c.name;
        EXPECT_TRUE(pending().empty()) << c.name;
        // The centre goes first; its server ends with the loop body.
        center.reset();
    }
}

TEST_F(Notifications, AShownIdentifierIsReplacedAndRemovedByIdentifier) {
    auto server = startServer();
    makeCenter();
    // Sent back to back: the second must still learn the id it replaces.
    std::vector<std::optional<std::string>> answers;
    // Collects the answers of all three adds, so the test can wait for them together without a
    // pause between the calls.
    const auto answer = [&](std::optional<std::string> error) { answers.push_back(error); };
    center->add(request("a", "first"), answer);
    center->add(request("a", "second"), answer);
    center->add(request("b", "other"), answer);
    ASSERT_TRUE(settle([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, std::vector<std::optional<std::string>>(3, std::nullopt));
    auto shown = shownUntil(3);
    // Looks notices up by title, so the checks do not depend on their place in the record. It
    // captures the list by reference and therefore searches the newer one once shown is assigned
    // again. The fallback's replaces_id of -1 matches no expected value, so a missing notice also
    // fails the check that asked for it.
    const auto titled = [&](const std::string& title) {
        for (const json& call : shown)
            if (call["summary"] == title)
                return call;
        ADD_FAILURE() << "no notice titled " << title;
        return json::object({{"id", 0}, {"replaces_id", -1}});
    };
    const uint first = titled("first")["id"];
    EXPECT_EQ(titled("second")["replaces_id"], first);
    // A replacement keeps the id of the notice it replaced.
    EXPECT_EQ(titled("second")["id"], first);
    EXPECT_EQ(titled("other")["replaces_id"], 0);

    // Only "a" has a notice to close. The unknown identifier must send nothing, which the count of
    // one close call at the end confirms.
    center->removeDelivered({"a", "never.shown"});
    ASSERT_TRUE(settle([&] { return !calls("CloseNotification").empty(); }));
    EXPECT_EQ(calls("CloseNotification")[0]["id"], first);

    // Closed, so the next one with that identifier is a new notice.
    EXPECT_EQ(add(request("a", "third")), std::nullopt);
    shown = shownUntil(4);
    EXPECT_EQ(titled("third")["replaces_id"], 0);
    EXPECT_EQ(calls("CloseNotification").size(), 1U);
}

TEST_F(Notifications, ACalendarRequestIsShownWhenTheWallClockReachesIt) {
    auto server = startServer();
    makeCenter();
    const Date due = at(newYork, wall(9, 0, 0));
    // The clock stands still a fifth of a second before the moment, so the request is held, yet
    // the real timer has only a short wait.
    clock.setNow(due.adding(-0.2));
    EXPECT_EQ(add(request("soon", "Change landed", wall(9, 0, 0))), std::nullopt);
    EXPECT_EQ(pending(), Strings{"soon"});
    EXPECT_TRUE(calls("Notify").empty());

    // Only the timer runs from here.
    clock.setNow(due);
    const auto shown = shownUntil(1);
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0]["summary"], "Change landed");
    EXPECT_TRUE(pending().empty());
}

TEST_F(Notifications, HeldRequestsAreThePendingListAndMissedOnesShowOnce) {
    auto server = startServer();
    makeCenter();
    EXPECT_EQ(add(request("digest", "Weekly digest", wall(12, 0, 0))), std::nullopt);
    EXPECT_EQ(add(request("warning", "old text", wall(8, 1, 0))), std::nullopt);
    EXPECT_EQ(add(request("landed", "Change landed", wall(8, 2, 0))), std::nullopt);
    // The same identifier replaces the held request, moving it from 8:01:00 to 8:01:30. The list
    // must therefore name "warning" once, and "old text" must never be shown.
    EXPECT_EQ(add(request("warning", "Loosening lands in an hour", wall(8, 1, 30))), std::nullopt);
    EXPECT_EQ(pending(), (Strings{"digest", "landed", "warning"}));
    // Fields no calendar has are refused and hold nothing.
    const DateComponents nowhen{2026, 13, 40, 25, 0, 0, 0};
    EXPECT_NE(add(request("nowhen", "t", nowhen)), std::nullopt);
    EXPECT_EQ(pending(), (Strings{"digest", "landed", "warning"}));
    center->removePending({"digest", "not.held"});
    EXPECT_EQ(pending(), (Strings{"landed", "warning"}));

    // The machine slept through both moments.
    clock.setNow(at(newYork, wall(10, 0, 0)));
    // Both moments have passed by 10:00, so one rearm shows both and empties the list. The second
    // rearm has nothing left to show; a repeat would turn up among the titles below.
    center->rearm();
    EXPECT_TRUE(pending().empty());
    center->rearm();
    // A moment already past when added shows at once, after the two.
    EXPECT_EQ(add(request("late", "late", wall(9, 0, 0))), std::nullopt);
    const auto shown = shownUntil(3);
    // Gives a surplus notice one more chance to go out before the record is read again.
    QCoreApplication::processEvents();
    Strings titles;
    for (const json& call : calls("Notify"))
        titles.push_back(call["summary"]);
    // The two missed notices come in the order of their moments, 8:01:30 before 8:02:00, although
    // "landed" was added before the warning got its final time.
    EXPECT_EQ(titles, (Strings{"Loosening lands in an hour", "Change landed", "late"}));
    EXPECT_TRUE(calls("CloseNotification").empty());
}

TEST_F(Notifications, RearmingReadsTheTriggerInTheZoneAndClockOfNow) {
    struct Case {
        const char* name;
        std::string zoneBefore;
        std::string zoneAfter;
        DateComponents wallAfter;  // in the zone after
        bool shown;
    };
    // The trigger is 9:00 on the wall clock, not a fixed instant. From New York to Berlin, 8:00
    // becomes 14:00 without any time passing, and 9:00 is behind. From Berlin to New York, 4:00 is
    // the same instant as 10:00 in Berlin, yet 9:00 in New York is still to come, so the request
    // stays held.
    const std::vector<Case> cases{
        {"the clock moved onto the moment", newYork, newYork, wall(9, 0, 0), true},
        {"the clock stopped a second short", newYork, newYork, wall(8, 59, 59), false},
        {"a zone to the east reads later", newYork, berlin, wall(14, 0, 0), true},
        {"a zone to the west reads earlier", berlin, newYork, wall(4, 0, 0), false},
    };
    auto server = startServer();
    // One server serves all cases and its record keeps growing, so the expected number of notices
    // is carried along and the newest one is compared.
    std::size_t shownSoFar = 0;
    for (const Case& c : cases) {
        clock.setTimeZoneIdentifier(c.zoneBefore);
        clock.setNow(at(c.zoneBefore, wall(8, 0, 0)));
        makeCenter();
        EXPECT_EQ(add(request("t", c.name, wall(9, 0, 0))), std::nullopt);
        clock.setTimeZoneIdentifier(c.zoneAfter);
        clock.setNow(at(c.zoneAfter, c.wallAfter));
        // Changing the clock or the zone moves nothing by itself in this test; rearm() is what
        // makes the centre compare again.
        center->rearm();
        EXPECT_EQ(pending(), c.shown ? Strings{} : Strings{"t"}) << c.name;
        if (c.shown) {
            const auto shown = shownUntil(++shownSoFar);
            EXPECT_EQ(shown.back()["summary"], c.name);
        }
        center.reset();
    }
}

TEST_F(Notifications, ActionAnswersComeOnlyFromTheServerForOurOwnNotices) {
    auto server = startServer();
    makeCenter();
    int arrivals = 0;
    QObject::connect(center.get(), &FreedesktopNotificationCenter::responsesArrived,
                     [&] { ++arrivals; });
    std::vector<NotificationResponse> answered;
    // Takes responses on each round and keeps them, because taking removes them from the centre.
    // It stops at the first one, so callers let the loop run once more before they compare the
    // list.
    const auto answersArrive = [&] {
        return settle([&] {
            for (auto& response : center->takeResponses())
                answered.push_back(std::move(response));
            return !answered.empty();
        });
    };
    const std::string drop = NotificationKinds::dropAnchorActionIdentifier();
    // A second connection has a unique bus name of its own, so its signal looks like the server's
    // in every field but the sender.
    QDBusConnection intruder =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intruder"));

    EXPECT_EQ(add(moment("moment.one")), std::nullopt);
    const uint ours = shownUntil(1)[0]["id"];
    struct Noise {
        const char* name;
        std::function<void()> send;
    };
    // Each entry breaks one condition an answer has to meet: a known id, a key that was offered,
    // and the right sender.
    const std::vector<Noise> noise{
        {"an id this process was not given", [&] { FakeServer::invokeAction(ours + 100, drop); }},
        {"a key the notice did not offer", [&] { FakeServer::invokeAction(ours, "default"); }},
        {"another sender",
         [&] {
             QDBusMessage forged = QDBusMessage::createSignal(
                 serverPath, serverName, QStringLiteral("ActionInvoked"));
             forged << ours << QString::fromStdString(drop);
             EXPECT_TRUE(intruder.send(forged));
             // A call after the signal: the bus has routed the signal once it answers.
             intruder.call(QDBusMessage::createMethodCall(
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
         }},
    };
    for (const Noise& n : noise)
        n.send();
    // The one real answer comes after the noise, so the noise has been seen by then.
    FakeServer::invokeAction(ours, drop);
    ASSERT_TRUE(answersArrive());
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, (std::vector<NotificationResponse>{{"moment.one", drop}}));
    // The signal is counted too: ignored noise must not even announce a response.
    EXPECT_EQ(arrivals, 1);

    // Once the server closed it, the id is no longer ours.
    FakeServer::close(ours);
    // This answer goes out before the second notice exists. If the closed id were still known,
    // "moment.one" would appear in the list compared below.
    FakeServer::invokeAction(ours, drop);
    EXPECT_EQ(add(moment("moment.two")), std::nullopt);
    const uint next = shownUntil(2)[1]["id"];
    FakeServer::invokeAction(next, drop);
    answered.clear();
    ASSERT_TRUE(answersArrive());
    QCoreApplication::processEvents();
    EXPECT_EQ(answered, (std::vector<NotificationResponse>{{"moment.two", drop}}));
    EXPECT_TRUE(center->takeResponses().empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
}

TEST_F(Notifications, CallsFromAnotherThreadAreAnsweredOnTheCentresOwn) {
    auto server = startServer();
    makeCenter();
    const auto main = std::this_thread::get_id();
    std::vector<std::thread::id> answeredOn;
    // The worker is joined before the main event loop runs again, so none of the three calls may
    // wait for its answer; one that did would hang here.
    std::thread worker([&] {
        center->add(request("held", "t", wall(9, 0, 0)), [&](std::optional<std::string> error) {
            EXPECT_EQ(error, std::nullopt);
            answeredOn.push_back(std::this_thread::get_id());
        });
        center->add(request("now", "from a worker"), [&](std::optional<std::string> error) {
            EXPECT_EQ(error, std::nullopt);
            answeredOn.push_back(std::this_thread::get_id());
        });
        // Asked after both adds, so the answer also shows that calls from a thread keep their
        // order: "held" is already in the list, and "now" does not wait there.
        center->pendingIdentifiers([&](Strings identifiers) {
            EXPECT_EQ(identifiers, Strings{"held"});
            answeredOn.push_back(std::this_thread::get_id());
        });
    });
    worker.join();
    ASSERT_TRUE(settle([&] { return answeredOn.size() == 3; }));
    // All three callbacks ran on the main thread, which owns the centre. That is also why the
    // vector they fill needs no lock.
    EXPECT_EQ(answeredOn, std::vector<std::thread::id>(3, main));
    EXPECT_EQ(shownUntil(1)[0]["summary"], "from a worker");
}

TEST_F(Notifications, WithoutAnAnsweringServerNotificationsAreRefused) {
    enum class Setup { server, nobody, silentServer, noBus };
    struct Case {
        const char* name;
        Setup setup;
        bool granted;
    };
    // A missing name, an owner that does not reply and a missing bus fail in different ways, but
    // all three must end in a refusal and not in a request left open.
    const std::vector<Case> cases{
        {"a server answers", Setup::server, true},
        {"nobody owns the name", Setup::nobody, false},
        {"the owner never answers", Setup::silentServer, false},
        {"no bus at all", Setup::noBus, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<FakeServer> server;
        if (c.setup == Setup::server)
            server = startServer();
        if (c.setup == Setup::silentServer)
            server = startServer({"--silent"});
        // Nothing listens at this path, so the connection comes back unconnected and the centre
        // has to cope with that.
        QDBusConnection bus = c.setup == Setup::noBus
                                  ? QDBusConnection::connectToBus(
                                        QStringLiteral("unix:path=/nonexistent/kestrova-bus"),
                                        QStringLiteral("nowhere"))
                                  : QDBusConnection::sessionBus();
        // The short timeout matters for the silent server, where only its expiry brings the
        // answer.
        makeCenter(bus, 300);
        // Before anyone asks, the state is open, even without a bus; only requestAuthorization()
        // settles it.
        EXPECT_EQ(center->authorization(), NotificationAuthorization::notDetermined) << c.name;
        std::optional<bool> granted;
        center->requestAuthorization([&](bool answer) { granted = answer; });
        ASSERT_TRUE(settle([&] { return granted.has_value(); })) << c.name;
        EXPECT_EQ(*granted, c.granted) << c.name;
        EXPECT_EQ(center->authorization(), c.granted ? NotificationAuthorization::authorized
                                                     : NotificationAuthorization::denied)
            << c.name;
        // A refused add says why, for the log.
        const auto error = add(request("notice", "t"));
        EXPECT_EQ(error.has_value(), !c.granted) << c.name;
        if (error) {
            EXPECT_FALSE(error->empty()) << c.name;
        }
        center.reset();
    }
    // The named connection stays registered with Qt until it is dropped by name, which happens
    // once the centre that used it is gone.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

}  // namespace freedesktopnotificationcentertest
}  // namespace
}  // namespace kestrova
