// What the windows cost while the desktop's animations are on: the main window over the
// previews' sample state, the help window and the settings sheet open, every ember wall
// free to move. After they settle, this process's CPU time over
// KESTROVA_ANIMATING_SECONDS (30 by default) is reported as a share of one core. Run it
// inside a desktop session (tests/desktop/session.sh) for X11's painting and exposure;
// without one it draws offscreen.
// HeroRunning: the main window alone over the sample with its set-up guide done, so the
// detail shows the hero of a target open now with its hourglass running; the same window
// with motion reduced (nothing moving) is measured right after it, as its floor. The
// sample's clock advances a second each second and the model ticks, as the application's
// does, so the window follows the running target's time as it would on a desk.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>

#include "WidgetBench.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuRoute.h"
#include "app/views/detail/RulesDetail.h"
#include "app/views/help/HelpWindow.h"
#include "app/views/hero/TargetHero.h"
#include "app/views/home/HomeToolbar.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/preview/PreviewModel.h"
#include "core/help/HelpRoute.h"
#include "ui/LivingHourglass.h"
#include "ui/ReduceMotion.h"

namespace {

using namespace kestrova;
using bench::runFor;

int secondsFrom(const char* name, int fallback) {
    const char* asked = std::getenv(name);
    return asked ? std::max(1, std::atoi(asked)) : fallback;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void WindowsAnimating(benchmark::State& run) {
    bench::startWidgets();
    ReduceMotion::instance().setOn(false);

    app::PreviewModel preview;
    HelpRoute helpRoute;
    app::MenuRoute menu;
    app::MainWindow window(menu, [&] { return preview.model().dropRefusal(); });
    auto* root = new app::RootView(preview.model(), preview.notifications(), &window);
    root->followMenu(menu);
    window.setContent(root);
    window.show();
    app::HelpWindow::show(helpRoute, std::nullopt, [] { return app::HelpWindow::buildFacts({}); });
    runFor(500);
    root->home()->toolbar()->settingsButton()->click();
    const int seconds = secondsFrom("KESTROVA_ANIMATING_SECONDS", 30);
    for (auto _ : run) {
        runFor(3000);  // everything drawn once, the sheet's first look taken
        const double before = cpuSeconds();
        runFor(seconds * 1000);
        run.counters["cpu % of a core"] = (cpuSeconds() - before) / seconds * 100;
    }
    run.counters["settings shown"] = root->home()->sheet() != nullptr ? 1 : 0;
    if (auto* help = app::HelpWindow::current()) {
        help->close();
    }
}

// The glass of a hero on screen with its glass running and ticking, if any.
const LivingHourglass* heroRunning(const QWidget& window) {
    // The hero declares no meta-object of its own, so qobject_cast cannot tell it.
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        const auto* hero = dynamic_cast<const app::TargetHero*>(widget);
        if (hero != nullptr && hero->isVisible() && hero->hourglass()->state().isRunning &&
            hero->hourglass()->ticking()) {
            return hero->hourglass();
        }
    }
    return nullptr;
}

void HeroRunning(benchmark::State& run) {
    bench::startWidgets();
    ReduceMotion::instance().setOn(false);

    app::PreviewModel preview;
    preview.model().finishGuide(Half::rules);
    app::MenuRoute menu;
    app::MainWindow window(menu, [&] { return preview.model().dropRefusal(); });
    auto* root = new app::RootView(preview.model(), preview.notifications(), &window);
    root->followMenu(menu);
    window.setContent(root);
    window.show();
    QTimer clock;
    clock.setTimerType(Qt::CoarseTimer);
    QObject::connect(&clock, &QTimer::timeout, [&preview] {
        preview.clock().advance(1);
        preview.model().tick();
    });
    clock.start(1000);
    const int seconds = secondsFrom("KESTROVA_ANIMATING_SECONDS", 30);
    for (auto _ : run) {
        runFor(3000);
        const QPointer<const LivingHourglass> glass = heroRunning(window);
        run.counters["hero running"] = glass.isNull() ? 0 : 1;
        const int painted = glass.isNull() ? 0 : glass->framesPainted();
        const int alone = glass.isNull() ? 0 : glass->framesOverBackdrop();
        double before = cpuSeconds();
        runFor(seconds * 1000);
        run.counters["cpu % of a core"] = (cpuSeconds() - before) / seconds * 100;
        // The glass's frames a second, and the share painted alone over what lies beneath.
        if (!glass.isNull()) {
            run.counters["glass frames/s"] = double(glass->framesPainted() - painted) / seconds;
            run.counters["alone %"] = 100.0 * (glass->framesOverBackdrop() - alone) /
                                      std::max(1, glass->framesPainted() - painted);
        }

        ReduceMotion::instance().setOn(true);
        runFor(3000);
        before = cpuSeconds();
        runFor(seconds * 1000);
        run.counters["still window cpu %"] = (cpuSeconds() - before) / seconds * 100;
        ReduceMotion::instance().setOn(false);
    }
}

}  // namespace

BENCHMARK(HeroRunning)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(WindowsAnimating)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
