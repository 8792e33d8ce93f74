// Start-up to the tray item: `kestrova --background` started in a fresh home over 200
// targets of 4 windows each, and timed until the session's StatusNotifierWatcher lists
// a new item; a bare Qt tray program is timed the same way, turn about, as the floor.
// KESTROVA_STARTUP_RUNS (5 by default) starts of each; min and median in milliseconds.
// Run it inside a desktop session (tests/desktop/session.sh), which has the watcher.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

#include "ProgramAtRest.h"
#include "TwoHundredTargets.h"

namespace {

using namespace kestrova;
using Clock = std::chrono::steady_clock;

QStringList registeredItems() {
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({watcher, QStringLiteral("RegisteredStatusNotifierItems")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toStringList();
}

// Milliseconds from the start of `command` until the watcher lists an item it did not
// list before (the programs start one at a time; Qt names the item by its well-known
// name or by the connection's own); none after a minute.
std::optional<double> toTrayItem(const std::vector<std::string>& command) {
    const QStringList before = registeredItems();
    const auto start = Clock::now();
    const bench::Program program(command);
    while (Clock::now() - start < std::chrono::seconds(60)) {
        for (const QString& item : registeredItems()) {
            if (!before.contains(item))
                return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return std::nullopt;
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void TrayStartup(benchmark::State& run) {
    if (!getenv("DISPLAY") || !getenv("DBUS_SESSION_BUS_ADDRESS")) {
        run.SkipWithError("no desktop session: run inside tests/desktop/session.sh");
        return;
    }
    static int argc = 1;
    static char name[] = "kestrova_bench";
    static char* argv[] = {name, nullptr};
    static auto* application = new QCoreApplication(argc, argv);
    (void)application;
    const int runs = bench::secondsFrom("KESTROVA_STARTUP_RUNS", 5);
    for (auto _ : run) {
        std::vector<double> ours;
        std::vector<double> bare;
        for (int turn = 0; turn < runs; ++turn) {
            const std::filesystem::path home = bench::freshHome();
            bench::seed(bench::twoHundredTargets());
            const auto mine = toTrayItem({KESTROVA_APP_PROGRAM, "--background"});
            const auto floor = toTrayItem({KESTROVA_BARE_TRAY_PROGRAM});
            std::filesystem::remove_all(home);
            if (!mine || !floor) {
                run.SkipWithError("a tray item never showed");
                return;
            }
            ours.push_back(*mine);
            bare.push_back(*floor);
        }
        run.counters["ms min"] = std::ranges::min(ours);
        run.counters["ms median"] = median(ours);
        run.counters["bare tray ms min"] = std::ranges::min(bare);
        run.counters["bare tray ms median"] = median(bare);
        run.counters["x bare tray by median"] = median(ours) / median(bare);
    }
}

}  // namespace

BENCHMARK(TrayStartup)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
