#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../QtApplication.h"
#include "app/catalogue/AppCatalog.h"
#include "app/catalogue/AppInfo.h"
#include "app/enforcer/EnforcerControl.h"
#include "app/model/AppModel.h"
#include "app/watchdog/Watchdog.h"
#include "foundation/Calendar.h"
#include "core/store/DiagnosticLog.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryAppCatalogue.h"
#include "platform/memory/MemoryCloud.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemoryFileSource.h"
#include "platform/memory/MemoryLoginItems.h"
#include "platform/memory/MemoryNotificationCenter.h"
#include "platform/memory/MemorySystemLog.h"
#include "platform/memory/MemoryWorkspace.h"

namespace kestrova::app::testing {

// Records what the model asks of the enforcer; a reconcile calls the change handler
// as the real one does.
class RecordingEnforcer final : public EnforcerControl {
public:
    void start() override {
        ++starts;
        calls.push_back("start");
    }
    Decision reconcile(std::optional<Date> now, const std::string& reason) override {
        reasons.push_back(reason);
        calls.push_back("reconcile " + reason);
        nows.push_back(now);
        if (onChange) {
            onChange();
        }
        return {};
    }
    void setOnChange(ChangeHandler handler) override {
        onChange = std::move(handler);
        calls.push_back("onChange");
    }
    void setOnDayRollover(DayRolloverHandler handler) override {
        onDayRollover = std::move(handler);
        calls.push_back("onDayRollover");
    }
    std::int64_t usedSeconds(const Uuid& target) const override {
        const auto found = used.find(target);
        return found == used.end() ? 0 : found->second;
    }

    int starts = 0;
    std::vector<std::string> reasons;
    std::vector<std::string> calls;
    std::vector<std::optional<Date>> nows;
    ChangeHandler onChange;
    DayRolloverHandler onDayRollover;
    std::map<Uuid, std::int64_t> used;  // today's seconds of use, by target
};

// The installed applications; `onRead` runs at each listing, as another process
// writing meanwhile would.
class ListingCatalogue final : public AppCatalogue {
public:
    explicit ListingCatalogue(AppCatalogue& inner) : inner_(inner) {}
    std::vector<CatalogueEntry> applications() override {
        if (onRead) {
            onRead();
        }
        return inner_.applications();
    }
    std::optional<CatalogueEntry> application(std::string_view id) override {
        return inner_.application(id);
    }
    KnownApplications known() override {
        if (onRead) {
            onRead();
        }
        return inner_.known();
    }
    std::function<void()> onRead;

private:
    AppCatalogue& inner_;
};

inline Uuid uuid(int n) {
    Uuid::Bytes bytes{};
    bytes[0] = 0xAB;
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

// A website target numbered n.
inline Target site(int n, std::string host) {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::host(std::move(host));
    return target;
}

// A rule open 9:00 to 17:00 on workdays with a daily budget.
inline Rule rule(std::int64_t budget, std::int64_t start = 540, std::int64_t end = 1020) {
    return Rule{{{start, end, Weekdays::workdays}}, budget, std::nullopt};
}

inline Target app(int n, std::optional<Rule> rule = std::nullopt,
                  std::optional<Utility> tier = std::nullopt) {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::macApp("app" + std::to_string(n));
    target.nickname = "App " + std::to_string(n);
    target.rule = std::move(rule);
    target.utilityLevel = tier;
    return target;
}

// The model on memory backends; the clock at 10:00 on Monday 14 December 2026 in
// New York.
class ModelTest : public ::testing::Test {
protected:
    static constexpr const char* zone = "America/New_York";
    static constexpr double hour = 3600;

    ~ModelTest() override {
        model.reset();
        // The login items' statuses are read on the pool; let it finish before the
        // memory backends go.
        QThreadPool::globalInstance()->waitForDone();
    }

    // Stores the state as the application would, then makes the model.
    void make(const SharedState& state) {
        store.save(state);
        makeOnly();
    }
    void makeOnly() {
        AppModelHooks hooks{[this] { return fontsLoaded; }, [this] { ++widgetReloads; },
                            [] { return std::vector<BrowserAccess>{}; }};
        hooks.webFilterStatus = [this] { return filterStatus; };
        hooks.moveCloudFolder = moveCloudFolder;
        // The program's start reads the catalogue before it makes the model.
        if (readsCatalogueFirst) {
            appInfo.refresh();
            appInfo.settle();
        }
        model = std::make_unique<AppModel>(
            AppModelPorts{store, clock, *cloudDevice, notifications, loginItems, watchdog, link,
                          enforcer, catalog, appInfo, files},
            std::move(hooks));
    }
    // Runs posted answers (the login items, the notification permission, the catalogue's
    // read, which has a thread of its own).
    void settle() {
        appInfo.settle();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    SharedState stored() const { return store.load(); }
    // The trusted now the stored document gives at this moment.
    Date trustedNow() const { return Clock::read(stored(), clock.now(), clock.uptime()).now; }

    std::vector<std::string> messages() const {
        std::vector<std::string> found;
        for (const std::string& line :
             defaults.stringList(DiagnosticLog::key).value_or(std::vector<std::string>{})) {
            const auto end = line.find("] ");
            found.push_back(end == std::string::npos ? line : line.substr(end + 2));
        }
        return found;
    }
    void clearLog() { defaults.remove(DiagnosticLog::key); }
    Date local(int month, int day, int hourOfDay, int minute) const {
        return *calendar.date({2026, month, day, hourOfDay, minute, 0, 0});
    }

    bool application_ = (ensureApplication(), true);

    Calendar calendar{zone, "en_US"};
    ManualClock clock{*Calendar(zone).date({2026, 12, 14, 10, 0, 0, 0}), 50000, zone, "en_US"};
    MemoryDefaultsStore defaults;
    MemorySystemLog systemLog;
    SharedStore store{defaults, clock, systemLog, SharedStore::applicationIdentifier()};
    MemoryCloud cloud;
    std::unique_ptr<CloudKeyValueStore> cloudDevice = cloud.device();
    MemoryNotificationCenter notifications;
    MemoryLoginItems loginItems;
    // Re-registers inline, so a test sees the outcome once the pool is done.
    Watchdog watchdog{loginItems, store,
                      Watchdog::Hooks{[](std::function<void()> work) { work(); }, [](double) {}}};
    LinkContext link{defaults, *cloudDevice, [this](std::string_view line) { store.log(line); },
                     "desk"};
    RecordingEnforcer enforcer;
    MemoryAppCatalogue catalogue;
    ListingCatalogue listing{catalogue};
    MemoryWorkspace workspace;
    AppCatalog catalog{listing, workspace, clock};
    AppInfo appInfo{listing};
    // Whether the catalogue's read has landed when the model is made.
    bool readsCatalogueFirst = true;
    MemoryFileSource files;
    WebFilterStatus filterStatus;
    bool fontsLoaded = true;
    int widgetReloads = 0;
    // The shell's move of the cloud store to a chosen folder; none by default.
    std::function<bool(const std::string&)> moveCloudFolder;
    std::unique_ptr<AppModel> model;
};

}  // namespace kestrova::app::testing
