// The timer's pass with the real workspace over a stand-in /proc: the launches it looks
// for and every step's questions share one listing of the processes.
#include <sys/inotify.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "../../platform/TestSupport.h"
#include "../QtApplication.h"
#include "EnforcerFixture.h"
#include "app/catalogue/AppInfo.h"
#include "app/enforcer/AppQuitter.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/memory/MemoryAppCatalogue.h"

namespace kestrova::app::testing {
namespace {
namespace passlooktest {

namespace fs = std::filesystem;

class SilentShield final : public Shield {
public:
    void show(const ShieldCardContent&) override {}
    void hide() override {}
};

// Counts the listings of a folder: each opens it, and only a listing opens the folder
// itself (reading a process's files opens files below it). Its closes are watched too:
// the kernel folds an event into an unread one just like it.
class Listings {
public:
    explicit Listings(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
    }
    ~Listings() { ::close(fd_); }
    Listings(const Listings&) = delete;
    Listings& operator=(const Listings&) = delete;

    int take() {
        int count = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len == 0 && (event->mask & IN_ISDIR) && (event->mask & IN_OPEN))
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int fd_;
};

class PassLook : public EnforcerTest {
protected:
    void SetUp() override {
        ensureApplication();
        // One process of this user's, of an application: stat, status and program.
        const fs::path dir = proc / "10";
        fs::create_directories(dir);
        std::ofstream(folder.path() / "editor") << "an editor";
        fs::create_symlink(folder.path() / "editor", dir / "exe");
        std::ofstream(dir / "stat") << "10 (editor) S 1 1 1 0 0 0 0 0 0 0 0 0 0 20 0 1 0 100 0 0\n";
        std::ofstream(dir / "status") << "Name:\teditor\nUid:\t" << ::geteuid() << '\t' << ::geteuid() << "\n";
    }

    test::TemporaryFolder folder;
    fs::path proc = folder.path() / "proc";
    LinuxWorkspace desktop{AppIdentifier({}, {}), nullptr, nullptr, ProcFs(proc)};
    SilentShield shield;
    ShieldGate gate;
    MemoryAppCatalogue catalogue;
    AppInfo info{catalogue};
    AppQuitter quitter{desktop, store, clock, shield, gate, info};
};

TEST_F(PassLook, ATimerPassListsTheProcessesOnce) {
    SharedState state;
    state.config.targets = {app(1, rule({{0, 1440, Weekdays::everyDay}}))};
    store.save(state);
    enforcer = std::make_unique<Enforcer>(
        EnforcerPorts{store, clock, desktop, idle, systemEvents, notifications, link}, quitter, browser, filter);
    Listings listings(proc);
    QEventLoop loop;
    std::vector<int> perPass;
    enforcer->setHeartbeat([&] {
        perPass.push_back(listings.take());
        if (perPass.size() == 2)
            loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    enforcer->start();
    loop.exec();
    enforcer.reset();
    EXPECT_EQ(perPass, (std::vector<int>{1, 1}));
}

}  // namespace passlooktest
}  // namespace
}  // namespace kestrova::app::testing
