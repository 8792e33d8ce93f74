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

namespace kestrova {
namespace {

const QString serverName = QStringLiteral("org.freedesktop.Notifications");

// Turns the event loop until `done` holds; the bound only keeps a broken build from hanging.
bool settle(const std::function<bool()>& done) {
    const QDeadlineTimer bound(10000);
    while (!done() && !bound.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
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
        if (qEnvironmentVariableIsEmpty("KESTROVA_PRIVATE_BUS"))
            GTEST_SKIP() << "runs on a bus of its own: tests/desktop/private-bus.sh";
        dnd.setOnChange([this](std::optional<bool> on) { readings.push_back(on); });
    }
    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished();
            settle([] { return !serverOwned(); });
        }
    }
    void startServer() {
        server.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(KESTROVA_NOTIFICATION_SERVER)});
        ASSERT_TRUE(settle(serverOwned)) << "the stand-in server did not start";
    }

    QProcess server;
    DbusDoNotDisturb dnd;
    std::vector<std::optional<bool>> readings;
};

TEST_F(DoNotDisturbOnTheBus, FollowsTheServersInhibitedProperty) {
    startServer();
    dnd.start();
    ASSERT_TRUE(settle([&] { return dnd.isOn().has_value(); }));
    EXPECT_EQ(dnd.source(), DbusDoNotDisturb::Source::notificationServer);
    EXPECT_EQ(dnd.isOn(), false);

    setInhibited(true);
    ASSERT_TRUE(settle([&] { return dnd.isOn() == true; }));
    setInhibited(false);
    ASSERT_TRUE(settle([&] { return dnd.isOn() == false; }));
    EXPECT_EQ(readings, (std::vector<std::optional<bool>>{false, true, false}));
}

// With no server and no portal there is nothing to read; a server that comes later is used.
TEST_F(DoNotDisturbOnTheBus, UnavailableUntilAServerComes) {
    dnd.start();
    EXPECT_EQ(dnd.isOn(), std::nullopt);
    EXPECT_EQ(dnd.source(), DbusDoNotDisturb::Source::none);

    startServer();
    ASSERT_TRUE(settle([&] { return dnd.isOn().has_value(); }));
    EXPECT_EQ(dnd.source(), DbusDoNotDisturb::Source::notificationServer);
    EXPECT_EQ(readings, (std::vector<std::optional<bool>>{false}));
}

}  // namespace
}  // namespace kestrova
