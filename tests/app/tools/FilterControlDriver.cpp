// The application's side of the web filter, for the daemon's integration test: the real
// WebFilter and socket link, a filter manager that speaks only to the daemon's socket (the
// test's namespace runs no systemd), and a stand-in enforcer that prints what reaches it.
//   kestrova_filter_control_driver SOCKET DAEMON-EXECUTABLE HOST SECONDS
// Publishes HOST as blocked every 200 ms for SECONDS, then exits. Prints, a line each:
//   log: <a line of the diagnostic log>
//   blocked <host> <app> <"main" when on the main thread, else "worker">
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "PrintedLines.h"
#include "app/filtercontrol/WebFilter.h"
#include "core/filter/FilterConfigurationMessage.h"
#include "core/store/SharedStore.h"
#include "platform/linux/FilterSocket.h"
#include "platform/linux/LinuxSystemClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/qt/SocketFilterLink.h"

namespace {

using namespace kestrova;
namespace Configuration = FilterConfigurationMessage;

// The service is installed and enabled; its configuration is whatever its socket says.
class DaemonSocketManager final : public FilterManager {
public:
    DaemonSocketManager(std::filesystem::path socket, FilterSocket::DaemonPeer daemon)
        : socket_(std::move(socket)), daemon_(std::move(daemon)) {}

    void properties(Completion<std::vector<FilterServiceVersion>> done) override {
        later([done] { done(std::vector<FilterServiceVersion>{{true, false, "test"}}); });
    }
    void activate(std::function<void()>, Completion<FilterActivation> done) override {
        later([done] { done(FilterActivation::completed); });
    }
    void deactivate(Completion<FilterActivation> done) override {
        later([done] { done(FilterActivation::completed); });
    }
    void loadConfiguration(Completion<FilterConfiguration> done) override {
        later([this, done] {
            const auto answer = ask(Configuration::ReadRules{});
            FilterConfiguration configuration;
            if (const auto* text = std::get_if<std::string>(&answer)) {
                const auto message = Configuration::decode(*text);
                if (const auto* stored =
                        message ? std::get_if<Configuration::StoredRules>(&*message) : nullptr) {
                    configuration = {true, true, daemon_.executable.string(), true, stored->rules};
                }
            }
            done(configuration);
        });
    }
    void switchOn(Completion<std::monostate> done) override {
        later([done] { done(std::monostate{}); });
    }
    void switchOff(Completion<std::monostate> done) override {
        later([done] { done(std::monostate{}); });
    }
    void saveRules(const FilterRules& rules, Completion<std::monostate> done) override {
        later([this, rules, done] {
            const auto answer = ask(Configuration::SetRules{rules});
            if (const auto* error = std::get_if<FilterError>(&answer)) {
                done(*error);
                return;
            }
            const auto message = Configuration::decode(std::get<std::string>(answer));
            const auto* reply =
                message ? std::get_if<Configuration::RulesReply>(&*message) : nullptr;
            if (reply && reply->value) {
                done(std::monostate{});
            } else {
                done(
                    FilterError{FilterError::Kind::failed, "the filter service refused the rules"});
            }
        });
    }

    std::optional<std::string> bundledVersion() const override { return "test"; }
    std::optional<std::string> bundledIdentity() const override { return "test+000000000000"; }
    std::string applicationPath() const override { return "/proc/self/exe"; }
    bool runsFromInstalledPlace() const override { return true; }
    std::string serviceIdentifier() const override { return "kestrova-filter.service"; }
    std::string permission() const override { return "none"; }

private:
    static void later(std::function<void()> work) { QTimer::singleShot(0, std::move(work)); }
    FilterResult<std::string> ask(const Configuration::Message& message) const {
        return FilterSocket::exchange(socket_, daemon_, Configuration::payload(message),
                                      std::chrono::seconds(8));
    }

    std::filesystem::path socket_;
    FilterSocket::DaemonPeer daemon_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SOCKET DAEMON-EXECUTABLE HOST SECONDS\n", argv[0]);
        return 2;
    }
    const std::filesystem::path socket = argv[1];
    const FilterSocket::DaemonPeer daemon{0, argv[2]};
    const std::string host = argv[3];
    const int seconds = std::stoi(argv[4]);

    MemoryDefaultsStore defaults;
    LinuxSystemClock clock;
    PrintedLog log;
    SharedStore store(defaults, clock, log, std::string("org.kestrova.Kestrova"));
    DaemonSocketManager manager(socket, daemon);
    SocketFilterLink link(
        socket, daemon, [&store](const std::string& line) { store.log(line); },
        std::chrono::milliseconds(500));
    app::WebFilter filter(manager, link, store, clock);

    filter.setOnBlocked(printBlocked);
    filter.start();
    // As the enforcer does: the moment the decision can next change, the same every pass.
    const Date until = clock.now().adding(600);
    QTimer pass;
    QObject::connect(&pass, &QTimer::timeout, [&] { filter.sync({host}, until); });
    pass.start(200);
    QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    return application.exec();
}
