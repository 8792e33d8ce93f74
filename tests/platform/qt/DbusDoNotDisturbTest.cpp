// Do-not-disturb read from a stand-in notification server, each test on a session bus
// of its own (tests/desktop/private-bus.sh).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "platform/qt/DbusDoNotDisturb.h"
#include "Settle.h"

namespace kestrova {
namespace {
namespace dbusdonotdisturbtest {

const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const QString portalName = QStringLiteral("org.freedesktop.portal.Desktop");

using test::settle;

// Asks the bus daemon itself. A failed query gives the default value, false, and so reads as not
// owned.
bool owned(const QString& name) {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

bool serverOwned() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(serverName).value();
}

void setInhibited(bool on) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        serverName, QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.kestrova.test.NotificationsControl"), QStringLiteral("SetInhibited"));
    message.setArguments({on});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
    EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
}

struct DoNotDisturbOnTheBus : ::testing::Test {
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test touches the notification
        // server of a real desktop.
        if (qEnvironmentVariableIsEmpty("KESTROVA_PRIVATE_BUS"))
            GTEST_SKIP() << "runs on a bus of its own: tests/desktop/private-bus.sh";
        // Keeps each reported value in order, so a test can also catch a repeated or a missing
        // report.
        dnd.setOnChange([this](std::optional<bool> on) { readings.push_back(on); });
    }
    void TearDown() override {
        for (QProcess* process : {&server, &portal}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished();
            }
        }
        // The bus daemon drops a name in its own time after the process has ended, so the names
        // are waited for separately.
        settle([] { return !serverOwned() && !owned(portalName); });
    }
    void startServer() {
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(KESTROVA_NOTIFICATION_SERVER)});
        // start() returns before the script has claimed its name. Going on at once would let the
        // reader find no server.
        ASSERT_TRUE(settle(serverOwned)) << "the stand-in server did not start";
    }

    void startPortal() {
        portal.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(KESTROVA_PORTAL_SETTINGS)});
        ASSERT_TRUE(settle([] { return owned(portalName); }))
            << "the stand-in portal did not start";
    }

    QProcess server;
    QProcess portal;
    DbusDoNotDisturb dnd;
    std::vector<std::optional<bool>> readings;
};

TEST_F(DoNotDisturbOnTheBus, FollowsTheServersInhibitedProperty) {
    startServer();
    dnd.start();
    // The first value arrives through the event loop, so start() alone does not make isOn() ready.
    ASSERT_TRUE(settle([&] { return dnd.isOn().has_value(); }));
    EXPECT_EQ(dnd.source(), DbusDoNotDisturb::Source::notificationServer);
    EXPECT_EQ(dnd.isOn(), false);

    setInhibited(true);
    ASSERT_TRUE(settle([&] { return dnd.isOn() == true; }));
    setInhibited(false);
    ASSERT_TRUE(settle([&] { return dnd.isOn() == false; }));
    // The first false is the initial reading, the other two are the changes. A report for an
    // unchanged value would make the list longer.
    EXPECT_EQ(readings, (std::vector<std::optional<bool>>{false, true, false}));
}

// GNOME's server has no such property: its "show banners" setting, read through the
// portal, is the switch, and banners off means do-not-disturb is on.
TEST_F(DoNotDisturbOnTheBus, ElseFollowsGnomesShowBannersThroughThePortal) {
    startServer();
    startPortal();
    QDBusMessage withoutProperty = QDBusMessage::createMethodCall(
        serverName, QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.kestrova.test.NotificationsControl"), QStringLiteral("DropInhibited"));
    // The property has to be gone before dnd.start(), so that the very first reading finds the
    // server without it and turns to the portal.
    ASSERT_NE(QDBusConnection::sessionBus().call(withoutProperty).type(),
              QDBusMessage::ErrorMessage);
    dnd.start();
    ASSERT_TRUE(settle([&] { return dnd.isOn().has_value(); }));
    EXPECT_EQ(dnd.source(), DbusDoNotDisturb::Source::portal);
    EXPECT_EQ(dnd.isOn(), false);

    QDBusMessage banners = QDBusMessage::createMethodCall(
        portalName, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.kestrova.test.PortalControl"), QStringLiteral("SetShowBanners"));
    // The setting is the inverse of the reading: show banners false must come out as
    // do-not-disturb true.
    banners.setArguments({false});
    ASSERT_NE(QDBusConnection::sessionBus().call(banners).type(), QDBusMessage::ErrorMessage);
    ASSERT_TRUE(settle([&] { return dnd.isOn() == true; }));
    EXPECT_EQ(readings, (std::vector<std::optional<bool>>{false, true}));
}

// With no server and no portal there is nothing to read; a server that comes later is used.
TEST_F(DoNotDisturbOnTheBus, UnavailableUntilAServerComes) {
    dnd.start();
    // An unknown state is nullopt, not false, so a caller can tell "off" from "cannot be read".
    EXPECT_EQ(dnd.isOn(), std::nullopt);
    EXPECT_EQ(dnd.source(), DbusDoNotDisturb::Source::none);

    startServer();
    ASSERT_TRUE(settle([&] { return dnd.isOn().has_value(); }));
    EXPECT_EQ(dnd.source(), DbusDoNotDisturb::Source::notificationServer);
    // Having nothing to read at the start was not reported as a change: the list begins with the
    // server's first false, not with nullopt.
    EXPECT_EQ(readings, (std::vector<std::optional<bool>>{false}));
}

}  // namespace dbusdonotdisturbtest
}  // namespace
}  // namespace kestrova
