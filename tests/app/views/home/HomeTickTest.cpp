// The model's once-a-second tick on the main window as the program builds it, over many
// targets: a second in which only the countdowns move lays nothing out and repaints no
// row; what a tick does change still shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "../../model/ModelFixture.h"
#include "app/shell/MainWindow.h"
#include "app/shell/MenuRoute.h"
#include "app/views/detail/HeroPager.h"
#include "app/views/detail/RulesDetail.h"
#include "app/views/hero/TargetHero.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/home/SidebarHeader.h"
#include "app/views/list/RulesList.h"
#include "app/views/list/RulesRow.h"
#include "core/policy/TimeFormat.h"
#include "ui/StatusChip.h"

namespace kestrova::app {
namespace {
namespace hometicktest {

using testing::app;
using testing::rule;
using testing::uuid;

constexpr int targetCount = 60;

// While it lives: the layout passes asked of `window` or of anything in it, and the
// paints of the Rules rows and what they hold.
class TickWatch : public QObject {
public:
    explicit TickWatch(QWidget& window) : window_(window) { qApp->installEventFilter(this); }
    ~TickWatch() override { qApp->removeEventFilter(this); }

    std::vector<std::string> laidOut;  // the widgets asked, by type
    std::vector<std::string> paintedRows;  // the names of the rows repainted

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget == nullptr || (widget != &window_ && !window_.isAncestorOf(widget))) {
            return false;
        }
        // A widget without a layout places its children itself: nothing lays out.
        if (event->type() == QEvent::LayoutRequest && widget->layout() != nullptr) {
            laidOut.push_back(typeid(*widget).name());
        }
        if (event->type() == QEvent::Paint) {
            if (const RulesRow* row = rowOf(widget)) {
                paintedRows.push_back(row->row().name);
            }
        }
        return false;
    }

private:
    static const RulesRow* rowOf(QWidget* widget) {
        for (; widget != nullptr; widget = widget->parentWidget()) {
            if (auto* row = dynamic_cast<RulesRow*>(widget)) {
                return row;
            }
        }
        return nullptr;
    }

    QWidget& window_;
};

class HomeTickTest : public testing::ModelTest {
protected:
    // Monday 10:00:20. Target 1 open 9:00 to 17:00, target 2 opens at 10:01, target 3
    // closes at `closes`; the rest open this evening.
    static SharedState manyTargets(std::int64_t closes) {
        SharedState state;
        state.config.targets = {app(1, rule(60)), app(2, rule(30, 10 * 60 + 1, 11 * 60)),
                                app(3, rule(30, 9 * 60, closes))};
        for (int n = 4; n <= targetCount; ++n) {
            state.config.targets.push_back(app(n, rule(30, 18 * 60 + (n % 4) * 15, 21 * 60)));
        }
        return state;
    }

    // The window as the program makes it: onboarded, the Rules guide finished.
    void openWindow(const SharedState& state) {
        clock.advance(20);
        defaults.set(AppModel::onboardedKey, true);
        defaults.set(AppModel::finishedGuidesKey, std::vector<std::string>{"rules"});
        make(state);
        window = std::make_unique<MainWindow>(route, [] { return std::nullopt; });
        root = new RootView(*model, notifications, window.get());
        root->followMenu(route);
        window->setContent(root);
        window->resize(1100, 720);
        window->show();
        QApplication::processEvents();
        ASSERT_NE(root->home(), nullptr);
    }
    HomeView& home() const { return *root->home(); }
    RulesList& list() const { return *home().rulesList(); }
    TargetHero& hero() const {
        return *dynamic_cast<RulesDetail*>(home().detail()->widget(0))->pager()->hero();
    }
    // The model's tick after `seconds`, and what it posted.
    void tick(int seconds = 1) {
        clock.advance(seconds);
        model->tick();
        settle();
    }
    // Until a pass of the events asks no layout: a layout pass asks its parent's in an
    // event of its own.
    void settle() {
        for (int pass = 0; pass < 100; ++pass) {
            TickWatch watch(*window);
            QApplication::processEvents();
            if (watch.laidOut.empty()) {
                return;
            }
        }
    }

    ~HomeTickTest() override { window.reset(); }

    MenuRoute route;
    std::unique_ptr<MainWindow> window;
    RootView* root = nullptr;
};

// A glass about to run out moves every second; none does here.
TEST_F(HomeTickTest, SecondsThatMoveOnlyTheCountdownsLayNothingOutAndRepaintNoRow) {
    openWindow(manyTargets(12 * 60));
    tick();  // the first tick may settle sizes
    std::map<Uuid, RulesRow*> rows;
    for (const Target& target : model->state().config.targets) {
        rows[target.id] = list().row(target.id);
        ASSERT_NE(rows[target.id], nullptr);
    }
    const QString headline = home().header()->headline()->text();
    const QString countdown = hero().big()->text();

    TickWatch watch(*window);
    for (int second = 0; second < 10; ++second) {
        tick();
    }
    EXPECT_TRUE(watch.laidOut.empty()) << ::testing::PrintToString(watch.laidOut);
    EXPECT_TRUE(watch.paintedRows.empty()) << ::testing::PrintToString(watch.paintedRows);
    for (const auto& [id, row] : rows) {
        EXPECT_EQ(list().row(id), row);
    }
    // The seconds did pass on screen.
    EXPECT_NE(home().header()->headline()->text(), headline);
    EXPECT_NE(hero().big()->text(), countdown);
}

// Each change a tick brings shows on that tick: a window opening and one closing, the
// headline's countdown passing to another target, the hero's countdown passing a minute
// and its target's first minute used.
TEST_F(HomeTickTest, WhatATickChangesShowsOnThatTick) {
    openWindow(manyTargets(10 * 60 + 2));
    // The hero on target 1, as a click on its glass in the pager's strip.
    dynamic_cast<RulesDetail*>(home().detail()->widget(0))->pager()->feature(uuid(1));
    const auto minute = [this](std::int64_t of) {
        return QString::fromStdString(TimeFormat::minute(of, calendar));
    };
    const struct Case {
        const char* what;
        int at;  // the tick's seconds after 10:00
        std::function<QString()> shown;
        QString before;
        QString after;
        std::function<void()> meanwhile = [] {};
    } cases[] = {
        {"the opening window's chip", 60, [&] { return list().row(uuid(2))->chip()->text(); },
         minute(10 * 60 + 1), minute(11 * 60)},
        {"the hero's countdown", 61, [&] { return hero().big()->text(); }, "6:59:00", "6:58:59"},
        {"the hero's used minutes", 62, [&] { return hero().sub()->text(); },
         "0 of 60 min used today", "1 of 60 min used today",
         [&] { enforcer.used[uuid(1)] = 61; }},
        {"the closing window's chip", 120, [&] { return list().row(uuid(3))->chip()->text(); },
         minute(10 * 60 + 2), minute(9 * 60)},
        {"the headline's countdown", 120, [&] { return home().header()->headline()->text(); },
         QStringLiteral(u"App 1 +2 open ·\u00A00:01"), QStringLiteral(u"App 1 +1 open ·\u00A058:00")},
    };
    int now = 20;
    for (auto first = std::begin(cases); first != std::end(cases);) {
        const int at = first->at;
        const auto last = std::find_if(first, std::end(cases),
                                       [at](const Case& each) { return each.at != at; });
        tick(at - 1 - now);
        for (auto each = first; each != last; ++each) {
            EXPECT_EQ(each->shown(), each->before) << each->what;
            each->meanwhile();
        }
        tick();
        now = at;
        for (auto each = first; each != last; ++each) {
            EXPECT_EQ(each->shown(), each->after) << each->what;
        }
        first = last;
    }
    EXPECT_EQ(list().row(uuid(2))->row().status.kind(), TargetStatus::Kind::open);
    EXPECT_EQ(list().row(uuid(3))->row().status.kind(), TargetStatus::Kind::closed);
    // The shorter headline still shows whole in the room it is given.
    QLabel& headline = *home().header()->headline();
    EXPECT_GE(headline.height(), headline.heightForWidth(headline.width()));
}

}  // namespace hometicktest
}  // namespace
}  // namespace kestrova::app
