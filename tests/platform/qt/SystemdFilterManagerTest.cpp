// The systemd backend of the filter service against a stand-in systemd on a session bus of
// its own (tests/desktop/private-bus.sh), and against stand-ins for pkexec's helper.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../TestSupport.h"
#include "core/filter/FilterConfigurationMessage.h"
#include "core/filter/FilterProtocol.h"
#include "platform/qt/SystemdFilterManager.h"
#include "Settle.h"
#include "StandInService.h"

namespace kestrova {
namespace {
namespace systemdfiltermanagertest {

using json = nlohmann::json;
using Strings = std::vector<std::string>;
using Versions = std::vector<FilterServiceVersion>;

const QString systemdName = QStringLiteral("org.freedesktop.systemd1");
const std::string unit = "kestrova-filter.service";

using test::settle;

bool nameOwned() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(systemdName).value();
}

class FakeSystemd : public test::StandInService {
public:
    // The interpreter is given by its full path because posix_spawn does not search PATH. The
    // script writes the calls it gets to `record`, where the fixture's calls() reads them back.
    FakeSystemd(const std::filesystem::path& record, const Strings& options)
        : StandInService("systemd", nameOwned,
                         {"/usr/bin/python3", KESTROVA_FAKE_SYSTEMD_SYSTEM, "--unit", unit,
                          "--record", record.string()},
                         options) {}
};

// The service's socket: answers each connection's one request with the next reply given,
// and keeps what was asked.
class SocketStandIn {
public:
    // Bound and listening before the constructor returns, so a client may connect at once, even
    // before the thread has reached its poll. The thread starts in the body, not in the
    // initialiser list: mutex_ and asked_ are declared after thread_ and must exist before serve()
    // uses them.
    SocketStandIn(const std::filesystem::path& path, std::vector<std::string> replies)
        : replies_(std::move(replies)) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, 4), 0);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: shutdown wakes a thread waiting in poll, whose accept then fails and ends
    // serve(); the join follows; and the descriptor is closed last, so that its number cannot be
    // reused while the thread still holds it.
    ~SocketStandIn() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    // Gives a copy taken under the lock, as the serving thread may still be appending.
    std::vector<std::string> asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    // Runs on thread_. Each reply is spent on one connection, in the order given, so a test lists
    // its replies in the order it will make its requests. The thread ends after the last one.
    void serve() {
        for (const auto& reply : replies_) {
            pollfd waiting{listener_, POLLIN, 0};
            // The bound ends the thread when a test makes fewer requests than it has replies.
            if (poll(&waiting, 1, 5000) <= 0) {
                return;
            }
            const int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) {
                return;
            }
            FilterProtocol::FrameDecoder decoder;
            std::vector<std::string> payloads;
            char chunk[4096];
            // A stream may deliver a frame in pieces, so this reads until the decoder yields a
            // whole payload. A peer that closes first leaves nothing to record, yet still uses up
            // its reply.
            while (payloads.empty()) {
                const ssize_t n = recv(peer, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    break;
                }
                payloads = decoder.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
            }
            {
                // Recorded before the reply goes out: once a client has its answer, asked() is
                // sure to hold the request that led to it.
                std::lock_guard lock(mutex_);
                asked_.insert(asked_.end(), payloads.begin(), payloads.end());
            }
            const auto frame = *FilterProtocol::frame(reply);
            // MSG_NOSIGNAL because a peer that has already hung up would otherwise raise SIGPIPE
            // and end the whole test program. A failed send shows in the client's outcome, so the
            // result is dropped here.
            [[maybe_unused]] auto sent = send(peer, frame.data(), frame.size(), MSG_NOSIGNAL);
            close(peer);
        }
    }

    std::vector<std::string> replies_;
    int listener_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> asked_;
};

// Makes a callback request read like a plain call: passes `ask` a completion that stores the
// answer, then turns the event loop until it is there. An empty optional means no answer came
// within settle's bound, which is not the same as an answer holding a FilterError. T has to be
// named by the caller, since it cannot be deduced from a lambda.
template <typename T>
std::optional<FilterResult<T>> await(const std::function<void(FilterManager::Completion<T>)>& ask) {
    std::optional<FilterResult<T>> result;
    ask([&result](FilterResult<T> answer) { result = std::move(answer); });
    settle([&] { return result.has_value(); });
    return result;
}

void writeScript(const std::filesystem::path& path, const std::string& body) {
    // The stream is a temporary, so the script is flushed and closed by the end of this statement.
    // Linux refuses to execute a file that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

struct SystemdBackend : ::testing::Test {
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("KESTROVA_PRIVATE_BUS")) {
            GTEST_SKIP() << "runs on a bus of its own: tests/desktop/private-bus.sh";
        }
        // Nothing listens here unless a test puts a SocketStandIn at this path, so by default the
        // service counts as running but silent.
        options.socket = folder.path() / "absent.sock";
        // Short, so that the test with a hanging systemd ends quickly; its lower time limit of 350
        // ms depends on this value.
        options.callTimeout = std::chrono::milliseconds(400);
        options.socketWait = std::chrono::milliseconds(50);
        options.daemon = {getuid(), folder.path() / "daemon"};
        // The source of every "1.2" expected below: the backend learns the version from what the
        // daemon's executable prints.
        writeScript(options.daemon.executable, "echo 1.2");
    }

    // Returned as a temporary, which C++17 builds directly in the caller's variable, so the
    // manager need not be movable.
    SystemdFilterManager manager(SystemdFilterOptions settings) {
        return SystemdFilterManager(QDBusConnection::sessionBus(), std::move(settings));
    }

    // One JSON object per line, read afresh from the file each time, so a later call also sees
    // what was asked since. With no file yet the list is empty.
    std::vector<json> calls() const {
        std::vector<json> lines;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(json::parse(line));
        }
        return lines;
    }

    // Has to stay the first member: record's initialiser calls folder.path().
    test::TemporaryFolder folder;
    std::filesystem::path record = folder.path() / "calls.jsonl";
    SystemdFilterOptions options;
};

TEST_F(SystemdBackend, ReadsTheUnitsStateAsTheInstalledVersions) {
    struct Case {
        Strings state;
        Versions versions;
    };
    // The first flag of a version follows the unit file's state, not whether the unit is active:
    // "enabled-runtime" gives true, "disabled" and "masked" give false. A unit that is not found
    // gives an empty list rather than a version switched off.
    const Case cases[] = {
        {{"--load", "not-found", "--file", ""}, {}},
        {{"--file", "disabled"}, {{false, false, "1.2"}}},
        {{"--file", "enabled", "--active", "active"}, {{true, false, "1.2"}}},
        {{"--file", "enabled-runtime"}, {{true, false, "1.2"}}},
        {{"--load", "masked", "--file", "masked"}, {{false, false, "1.2"}}},
    };
    for (const auto& testCase : cases) {
        // The value after the first option, such as "not-found" or "masked", names the case.
        SCOPED_TRACE(testCase.state[1]);
        FakeSystemd systemd(record, testCase.state);
        auto backend = manager(options);
        const auto result =
            await<Versions>([&](auto done) { backend.properties(std::move(done)); });
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(std::holds_alternative<Versions>(*result));
        EXPECT_EQ(std::get<Versions>(*result), testCase.versions);
    }
    // The state is asked for with LoadUnit, with the unit's name as its one argument.
    EXPECT_EQ(calls().front(), (json{{"method", "LoadUnit"}, {"arguments", {unit}}}));
}

TEST_F(SystemdBackend, SwitchingOnEnablesAndStartsTheUnitAndSwitchingOffStopsIt) {
    FakeSystemd systemd(record, {"--file", "disabled", "--active", "inactive"});
    auto backend = manager(options);
    auto before = await<FilterConfiguration>([&](auto done) { backend.loadConfiguration(done); });
    ASSERT_TRUE(before && std::holds_alternative<FilterConfiguration>(*before));
    EXPECT_FALSE(std::get<FilterConfiguration>(*before).isEnabled);

    const auto on = await<std::monostate>([&](auto done) { backend.switchOn(done); });
    ASSERT_TRUE(on && std::holds_alternative<std::monostate>(*on));
    const auto running =
        await<FilterConfiguration>([&](auto done) { backend.loadConfiguration(done); });
    ASSERT_TRUE(running && std::holds_alternative<FilterConfiguration>(*running));
    // Running, but nobody answers on the socket: no configuration to speak of.
    EXPECT_EQ(std::get<FilterConfiguration>(*running),
              (FilterConfiguration{true, false, std::nullopt, false, std::nullopt}));

    const auto off = await<std::monostate>([&](auto done) { backend.switchOff(done); });
    ASSERT_TRUE(off && std::holds_alternative<std::monostate>(*off));
    Strings asked;
    // LoadUnit is how the state is read, and how often that happens is not under test; what is
    // left are the calls that change something.
    for (const auto& call : calls()) {
        if (call["method"] != "LoadUnit") {
            asked.push_back(call.dump());
        }
    }
    // Enabling comes before starting, and switching off asks for a stop but not for the unit file
    // to be disabled. In EnableUnitFiles, false means enabled for good rather than until reboot,
    // and true lets conflicting links be replaced. The JSON library sorts keys, hence "arguments"
    // before "method".
    EXPECT_EQ(
        asked,
        (Strings{
            R"({"arguments":[["kestrova-filter.service"],false,true],"method":"EnableUnitFiles"})",
            R"({"arguments":["kestrova-filter.service","replace"],"method":"StartUnit"})",
            R"({"arguments":["kestrova-filter.service","replace"],"method":"StopUnit"})",
        }));
}

TEST_F(SystemdBackend, ReadsAndWritesTheRulesOnTheServicesSocket) {
    namespace Configuration = FilterConfigurationMessage;
    FakeSystemd systemd(record, {"--file", "enabled", "--active", "active"});
    auto settings = options;
    // The socket is served by a thread of this very process, so the program expected behind it has
    // to be this test's own executable.
    settings.daemon.executable = std::filesystem::canonical("/proc/self/exe");
    const FilterRules stored{{"a.example"}, Date::fromSeconds(1'797'254'059), 4};
    // Three replies for three requests, in order: the read gets the stored rules, the first save
    // is taken, the second is refused.
    SocketStandIn service(settings.socket,
                          {Configuration::payload(Configuration::StoredRules{stored}),
                           Configuration::payload(Configuration::RulesReply{true}),
                           Configuration::payload(Configuration::RulesReply{false})});
    auto backend = manager(settings);
    const auto loaded =
        await<FilterConfiguration>([&](auto done) { backend.loadConfiguration(done); });
    ASSERT_TRUE(loaded && std::holds_alternative<FilterConfiguration>(*loaded));
    EXPECT_EQ(std::get<FilterConfiguration>(*loaded),
              (FilterConfiguration{true, true, settings.daemon.executable.string(), true, stored}));
    FilterRules next = stored;
    next.version = 5;
    const auto taken = await<std::monostate>([&](auto done) { backend.saveRules(next, done); });
    ASSERT_TRUE(taken && std::holds_alternative<std::monostate>(*taken));
    // The same rules as just before: what turns this into an error is the service's reply of false
    // alone.
    const auto refused = await<std::monostate>([&](auto done) { backend.saveRules(next, done); });
    ASSERT_TRUE(refused && std::holds_alternative<FilterError>(*refused));
    EXPECT_EQ(std::get<FilterError>(*refused).message, "the filter service refused the rules");
    EXPECT_EQ(service.asked(), (Strings{Configuration::payload(Configuration::ReadRules{}),
                                        Configuration::payload(Configuration::SetRules{next}),
                                        Configuration::payload(Configuration::SetRules{next})}));

    // A listener that is not the service is never asked.
    auto wrong = options;  // expects the daemon script, not this program
    auto other = manager(wrong);
    const auto stranger = await<std::monostate>([&](auto done) { other.saveRules(next, done); });
    ASSERT_TRUE(stranger && std::holds_alternative<FilterError>(*stranger));
    EXPECT_EQ(std::get<FilterError>(*stranger).kind, FilterError::Kind::failed);
    EXPECT_EQ(service.asked().size(), 3u);
}

TEST_F(SystemdBackend, SwitchingOnAsksNothingOfAUnitAlreadyEnabledAndRunning) {
    FakeSystemd systemd(record, {"--file", "enabled", "--active", "active"});
    auto backend = manager(options);
    const auto on = await<std::monostate>([&](auto done) { backend.switchOn(done); });
    ASSERT_TRUE(on && std::holds_alternative<std::monostate>(*on));
    for (const auto& call : calls()) {
        // Any other method here would mean that a unit already in the wanted state was enabled or
        // started again, which could bring up a needless password prompt.
        EXPECT_EQ(call["method"], "LoadUnit");
    }
}

TEST_F(SystemdBackend, APolkitRefusalIsARefusalAndASilentSystemdRunsOutOfTime) {
    {
        FakeSystemd systemd(record, {"--deny", "StartUnit"});
        auto backend = manager(options);
        const auto on = await<std::monostate>([&](auto done) { backend.switchOn(done); });
        ASSERT_TRUE(on && std::holds_alternative<FilterError>(*on));
        EXPECT_EQ(std::get<FilterError>(*on).kind, FilterError::Kind::refused);
        EXPECT_EQ(std::get<FilterError>(*on).message, "Interactive authentication required.");
    }
    FakeSystemd systemd(record, {"--hang", "LoadUnit"});
    auto backend = manager(options);
    QElapsedTimer clock;
    clock.start();
    const auto result = await<Versions>([&](auto done) { backend.properties(done); });
    ASSERT_TRUE(result && std::holds_alternative<FilterError>(*result));
    EXPECT_EQ(std::get<FilterError>(*result).kind, FilterError::Kind::timedOut);
    // The limits bracket the 400 ms call timeout: 350 leaves room for a timer that fires a little
    // early, and 5000 is well under D-Bus's usual 25 seconds, so a call made without the
    // configured timeout would fail here.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_LT(clock.elapsed(), 5000);
}

// No systemd on the bus, or no bus at all: nobody to ask, which no wait mends.
TEST_F(SystemdBackend, WithNoServiceManagerThereIsNobodyToAsk) {
    auto settings = options;
    settings.pkexec = "/bin/sh";
    settings.helper = folder.path() / "helper";
    // Would report success if it were run, so an installer started without a bus would show up as
    // completed instead of as the error expected below.
    writeScript(settings.helper, "echo authorized; exit 0");
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + QString::fromStdString((folder.path() / "no-bus").string()),
        QStringLiteral("kestrova-no-bus"));
    ASSERT_FALSE(nowhere.isConnected());
    SystemdFilterManager withoutSystemd(QDBusConnection::sessionBus(), settings);
    SystemdFilterManager withoutBus(nowhere, settings);
    for (SystemdFilterManager* backend : {&withoutSystemd, &withoutBus}) {
        const auto versions = await<Versions>([&](auto done) { backend->properties(done); });
        ASSERT_TRUE(versions && std::holds_alternative<FilterError>(*versions));
        EXPECT_EQ(std::get<FilterError>(*versions).kind, FilterError::Kind::noServiceManager);
        const auto on = await<std::monostate>([&](auto done) { backend->switchOn(done); });
        ASSERT_TRUE(on && std::holds_alternative<FilterError>(*on));
        EXPECT_EQ(std::get<FilterError>(*on).kind, FilterError::Kind::noServiceManager);
    }
    // The installer is not even tried without a bus: pkexec could reach nobody.
    const auto installed =
        await<FilterActivation>([&](auto done) { withoutBus.activate([] {}, done); });
    EXPECT_EQ(installed,
              (FilterResult<FilterActivation>{FilterError{FilterError::Kind::noServiceManager,
                                                          "There is no system bus to ask."}}));
    // Qt keeps named connections in a table for the whole process; this takes the name out of it
    // again.
    QDBusConnection::disconnectFromBus(QStringLiteral("kestrova-no-bus"));
}

TEST_F(SystemdBackend, TheHelperRunsThroughPkexecAndItsEndIsTheActivationsOutcome) {
    FakeSystemd systemd(record, {"--load", "not-found"});
    struct Case {
        const char* name;
        std::string helper;
        bool approval;
        FilterResult<FilterActivation> outcome;
    };
    // The exit status and the error output together decide the outcome. 126 is a closed prompt.
    // 127 is pkexec's own failure, and its text tells a refusal from a missing prompt: "Error
    // executing command as another user: Not authorized" comes back as just "Not authorized",
    // without the paragraph after it, while the other two texts are kept whole. A status of 1
    // after "authorized" is the helper's own failure, told in its own words.
    const Case cases[] = {
        {"installed", "echo authorized; exit 0", false, FilterActivation::completed},
        // Those that ask for a password end only once the prompt was said to be up and the
        // service's state was read while it was.
        {"prompt dismissed", "until [ -e @asked@ ]; do sleep 0.05; done; exit 126", true,
         FilterError{FilterError::Kind::dismissed, "The password prompt was closed."}},
        {"refused without a prompt",
         "printf 'Error executing command as another user: Not authorized\\n\\nThis incident "
         "has been reported.\\n' >&2; exit 127",
         false, FilterError{FilterError::Kind::refused, "Not authorized"}},
        // With no agent in the session pkexec tries a terminal of its own, and has none.
        {"no password prompt",
         "printf 'Error creating textual authentication agent: Error opening current "
         "controlling terminal for the process (`/dev/tty'\\''): No such device or address\n' "
         ">&2; exit 127",
         false,
         FilterError{FilterError::Kind::noPrompt,
                     "Error creating textual authentication agent: Error opening current "
                     "controlling terminal for the process (`/dev/tty'): No such device or "
                     "address"}},
        {"no polkit",
         "printf 'Error getting authority: Error initializing authority: Could not connect: "
         "No such file or directory\n' >&2; exit 127",
         false,
         FilterError{FilterError::Kind::noPrompt,
                     "Error getting authority: Error initializing authority: Could not connect: "
                     "No such file or directory"}},
        {"helper failed", "echo authorized; echo 'systemd would not start it.' >&2; exit 1", false,
         FilterError{FilterError::Kind::failed, "systemd would not start it."}},
        {"password typed late",
         "until [ -e @asked@ ]; do sleep 0.05; done; echo authorized; exit 0", true,
         FilterActivation::completed},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // pkexec's stand-in runs the helper's stand-in with the verb it was given.
        auto settings = options;
        // The shell takes the helper's path as the script to run and passes on the verb as $1, as
        // pkexec would run the program it is given.
        settings.pkexec = "/bin/sh";
        settings.helper = folder.path() / "helper";
        // Those that never ask end before a busy machine could reach the prompt's moment.
        settings.approvalAfter = testCase.approval ? std::chrono::milliseconds(200)
                                                   : std::chrono::milliseconds(60000);
        // One marker file per case: a shared one left by an earlier case would let a later helper
        // end before its prompt was announced.
        const std::filesystem::path asked = folder.path() / (std::string("asked-") + testCase.name);
        std::string helper = testCase.helper;
        // 7 is the length of "@asked@". The path is put in quotes because case names, and so the
        // file names, contain spaces. Scripts without the mark stay as they are.
        if (const auto at = helper.find("@asked@"); at != std::string::npos)
            helper.replace(at, 7, "'" + asked.string() + "'");
        // Exits with 9 on any verb but `install`, an ending that none of the cases expects.
        writeScript(settings.helper, "[ \"$1\" = install ] || exit 9\n" + helper);
        auto backend = manager(settings);
        bool approval = false;
        std::optional<Versions> whileAsking;
        std::optional<FilterResult<FilterActivation>> outcome;
        backend.activate(
            [&] {
                approval = true;
                // The helper ends once what the service says while the prompt is up is read.
                backend.properties([&](auto versions) {
                    if (std::holds_alternative<Versions>(versions)) {
                        whileAsking = std::get<Versions>(versions);
                    }
                    // Creates the empty marker file the helper polls for. It comes after
                    // whileAsking is set, so the helper cannot end before the state was read, and
                    // it is made even when the read failed, as the helper would otherwise wait on.
                    std::ofstream{asked};
                });
            },
            [&](auto result) { outcome = result; });
        ASSERT_TRUE(settle([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, testCase.outcome);
        EXPECT_EQ(approval, testCase.approval);
        if (testCase.approval) {
            ASSERT_TRUE(settle([&] { return whileAsking.has_value(); }));
            // The unit is still not found here, which without a prompt gives an empty list. While
            // the prompt is up it gives one version instead, not enabled but with the second flag
            // set.
            EXPECT_EQ(*whileAsking, (Versions{{false, true, "1.2"}}));
        }
    }
}

TEST_F(SystemdBackend, KnowsThisBuildAndWhetherItRunsFromTheInstalledPlace) {
    auto settings = options;
    // This test's own executable stands as the installed application, so the backend finds itself
    // running from the installed place.
    settings.installedApplication = std::filesystem::canonical("/proc/self/exe");
    auto backend = manager(settings);
    QFile daemon(QString::fromStdString(settings.daemon.executable.string()));
    ASSERT_TRUE(daemon.open(QIODevice::ReadOnly));
    const auto hash = QCryptographicHash::hash(daemon.readAll(), QCryptographicHash::Sha256);
    bool known = false;
    // The version and identity are read only after this callback has run, as they are worked out
    // in the meantime.
    backend.whenBuildKnown([&] { known = true; });
    ASSERT_TRUE(settle([&] { return known; }));
    EXPECT_EQ(backend.bundledVersion(), "1.2");
    // The identity is the version, a plus sign and the first 6 bytes of the file's SHA-256 in hex:
    // 4 characters for "1.2+" and 12 digits, 16 in all.
    EXPECT_EQ(backend.bundledIdentity(), "1.2+" + hash.left(6).toHex().toStdString());
    EXPECT_EQ(backend.bundledIdentity()->size(), 4u + 12u);
    EXPECT_TRUE(backend.runsFromInstalledPlace());
    EXPECT_EQ(backend.applicationPath(), settings.installedApplication.string());

    settings.installedApplication = "/usr/bin/kestrova";
    // With no daemon to run or hash the callback still has to come, so that nobody waits for good;
    // the version and identity are then empty.
    settings.daemon.executable = folder.path() / "missing";
    auto elsewhere = manager(settings);
    // Reset first, or the wait below would end at once on the first backend's answer.
    known = false;
    elsewhere.whenBuildKnown([&] { known = true; });
    ASSERT_TRUE(settle([&] { return known; }));
    EXPECT_FALSE(elsewhere.runsFromInstalledPlace());
    EXPECT_EQ(elsewhere.bundledVersion(), std::nullopt);
    EXPECT_EQ(elsewhere.bundledIdentity(), std::nullopt);
}

}  // namespace systemdfiltermanagertest
}  // namespace
}  // namespace kestrova
