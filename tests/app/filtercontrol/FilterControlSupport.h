#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/filtercontrol/WebFilter.h"
#include "core/store/SharedStore.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "../QtApplication.h"
#include "platform/memory/MemoryFilterLink.h"
#include "platform/memory/MemorySystemLog.h"
#include "platform/memory/ScriptedFilterManager.h"

namespace kestrova::app::testing {

// Turns the event loop for about `ms` milliseconds.
inline void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Turns the event loop until `done` holds (at most 5 s); gives `done()`.
inline bool settle(const std::function<bool()>& done) {
    const QDeadlineTimer bound(5000);
    while (!done() && !bound.hasExpired()) {
        spin(2);
    }
    return done();
}

inline FilterConfiguration running(std::optional<FilterRules> rules) {
    return {true, true, "/usr/sbin/kestrova-filter", true, std::move(rules)};
}

// A WebFilter over a scripted service and a hand-driven link, with question bounds short
// enough for a test to let them run out.
struct FilterFixture {
    FilterFixture() { ensureApplication(); }

    std::vector<std::string> logs() const {
        std::vector<std::string> lines;
        for (const auto& line : systemLog.lines()) {
            lines.push_back(line.message);
        }
        return lines;
    }
    bool logged(const std::string& line) const {
        const auto lines = logs();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Answers the questions of a refresh that finds the service running and answering.
    void answerRunning(std::optional<FilterRules> rules = FilterRules::empty()) {
        manager.answerProperties(std::vector<FilterServiceVersion>{{true, false, "1.0"}});
        manager.answerLoad(running(std::move(rules)));
    }
    // Brings the filter to "on" through a refresh.
    void turnOn() {
        filter.refresh();
        answerRunning();
    }

    MemoryDefaultsStore defaults;
    ManualClock clock{Date::fromSeconds(1'797'254'059), 5000, "America/New_York", "en_US"};
    MemorySystemLog systemLog;
    SharedStore store{defaults, clock, systemLog, std::string("org.example.kestrova")};
    ScriptedFilterManager manager;
    MemoryFilterLink link;
    WebFilter filter{manager, link, store, clock, WebFilterSettings{0.2, 0.15, 30, 1.5}};
};

}  // namespace kestrova::app::testing
