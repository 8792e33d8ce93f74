#include <poll.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/browser/Browsers.h"
#include "app/browser/TabShield.h"
#include "app/enforcer/Front.h"
#include "foundation/Calendar.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/linux/NativeHostManifests.h"
#include "platform/linux/UnixBrowserLink.h"
#include "platform/memory/MemoryDefaultsStore.h"

// Stands in for the application in the browser integration test: listens where the host
// connects, runs Browsers and the redirect step once a second for a fixed configuration
// (blocked.test blocked all day, allowed.test and second.test open), and prints its log
// lines. The browser is always in front: each pass gives its second to the front tab's
// target and prints that target's seconds so far ("seconds: allowed.test 3"). With
// --install it first writes the host manifests and offers the packed add-on to the browsers
// that have run under $HOME and $XDG_CONFIG_HOME, as the application does at launch.
//   kestrova_browser_driver <socket path> [browser's desktop-entry id, chromium by default]
//                           [--install <host program> <packed add-on>]
namespace {

using namespace kestrova;

// Every process named like the browser's desktop-entry id is that browser, and it is in front.
class BrowserProcesses final : public Workspace {
public:
    explicit BrowserProcesses(std::string appId) : appId_(std::move(appId)) {}

    std::vector<RunningApplication> runningApplications() override {
        std::vector<RunningApplication> result;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            std::ifstream comm(entry.path() / "comm");
            std::string command;
            if (std::getline(comm, command) && command == appId_) {
                RunningApplication app;
                app.bundleIdentifier = appId_;
                app.processIdentifier = std::stoi(name);
                result.push_back(app);
            }
        }
        return result;
    }
    std::optional<RunningApplication> frontApplication() override {
        const auto running = runningApplications();
        return running.empty() ? std::nullopt : std::optional(running.front());
    }
    QuitResult requestQuit(ProcessId) override { return QuitResult::failed; }
    QuitResult terminate(ProcessId) override { return QuitResult::failed; }
    QuitResult forceQuit(ProcessId) override { return QuitResult::failed; }
    bool isProtected(ProcessId) override { return false; }
    void setRuledApplications(const std::set<std::string>&) override {}
    std::vector<Recognition> takeRecognitions() override { return {}; }
    int eventDescriptor() const override { return -1; }
    std::vector<WorkspaceEvent> takeEvents() override { return {}; }

private:
    std::string appId_;
};

class PrintedLog final : public SystemLog {
public:
    void write(LogLevel, std::string_view message) override {
        std::cout << "log: " << message << std::endl;
    }
};

Target site(int n, const std::string& host) {
    Target target;
    Uuid::Bytes bytes{};
    bytes[15] = static_cast<std::uint8_t>(n);
    target.id = Uuid(bytes);
    target.kind = TargetKind::host(host);
    return target;
}

// What the application does at launch; false when something was not written.
bool install(const std::filesystem::path& host, const std::filesystem::path& package) {
    namespace Manifests = NativeHostManifests;
    const auto placements = Manifests::placements(Manifests::homeFolder(), Manifests::configFolder());
    bool written = true;
    for (const auto& outcome : {Manifests::install(placements, host), Manifests::installAddOn(placements, package)}) {
        for (const auto& path : outcome.written) {
            std::cout << "installed: " << path.string() << std::endl;
        }
        for (const auto& failure : outcome.failures) {
            std::cerr << failure << "\n";
            written = false;
        }
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[args.size() - 3] == "--install") {
        if (!install(args[args.size() - 2], args.back())) {
            return 1;
        }
        args.resize(args.size() - 3);
    }
    if (args.size() != 1 && args.size() != 2) {
        std::cerr << "usage: kestrova_browser_driver <socket path> [browser id] [--install <host> <package>]\n";
        return 2;
    }
    UnixBrowserLink link(args[0]);
    if (!link.listening()) {
        std::cerr << "cannot listen at " << args[0] << "\n";
        return 1;
    }
    BrowserProcesses workspace(args.size() == 2 ? args[1] : "chromium");
    LinuxSystemClock clock;
    MemoryDefaultsStore defaults;
    PrintedLog log;
    SharedStore store(defaults, clock, log, std::nullopt);
    app::Browsers browsers({link, workspace, clock, store, {}, {}});

    Config config;
    config.targets = {site(1, "blocked.test"), site(2, "allowed.test"), site(3, "second.test")};
    Decision decision;
    decision.statuses = {{config.targets[0].id, TargetStatus::blockedAllDay()},
                         {config.targets[1].id, TargetStatus::open(1440)},
                         {config.targets[2].id, TargetStatus::open(1440)}};
    decision.blockedHosts = {"blocked.test"};
    const Calendar calendar(clock.timeZoneIdentifier(), clock.localeIdentifier());
    const auto expected = app::TabShields::shield("http://blocked.test/", decision, config, RuntimeState{},
                                                  clock.now(), clock.now(), calendar);
    std::cout << "shield: " << expected->title << "\t" << expected->subtitle << std::endl;
    std::cout << "ready" << std::endl;

    // A pass once a second; in between, the link's answers are taken as they arrive.
    std::map<std::string, int> seconds;
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        if (std::chrono::steady_clock::now() >= next) {
            if (auto target = app::Front::current(workspace, browsers, true).target(config);
                target && decision.statuses.at(target->id).isOpen()) {
                const std::string host = target->kind.text();
                std::cout << "seconds: " << host << " " << ++seconds[host] << std::endl;
            }
            browsers.enforceBrowser(decision, config, RuntimeState{}, clock.now());
            next += std::chrono::seconds(1);
        }
        pollfd ready{link.eventDescriptor(), POLLIN, 0};
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
        ::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(0, wait.count())));
        browsers.pump();
    }
}
