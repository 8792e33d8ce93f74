// The Rules half's detail pane on the model: the choice follows the selection, the
// guide's controls act, the hero ticks in place on the trusted now and pages; the record
// and usage sections follow the model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "../../../ui/TestSupport.h"
#include "../../model/ModelFixture.h"
#include "app/views/detail/HeroPager.h"
#include "app/views/detail/RecordSection.h"
#include "app/views/detail/RulesDetail.h"
#include "app/views/detail/UsageSection.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/guide/GuideCard.h"
#include "app/views/hero/TargetHero.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "ui/AddChoicePopover.h"
#include "ui/GhostButton.h"
#include "ui/HeroIndicator.h"
#include "ui/AppIcons.h"
#include "ui/EmberWall.h"
#include "ui/KindTile.h"

namespace kestrova::app {
namespace {
namespace rulesdetailtest {

using testing::app;
using testing::rule;
using testing::uuid;
using Pane = DetailRows::Pane;

class RulesDetailTest : public testing::ModelTest {
protected:
    void makeDetail(const SharedState& state, bool finished = true) {
        if (finished) {
            defaults.set(AppModel::finishedGuidesKey, std::vector<std::string>{"rules"});
        }
        make(state);
        model->tick();
        detail = std::make_unique<RulesDetail>(
            *model, RulesDetail::Home{[this] { return selection; },
                                      [this](const Uuid& id) {
                                          selection = id;
                                          detail->refresh();
                                      },
                                      [this](AddChoice choice) { added.push_back(choice); }});
        detail->resize(760, 660);
        detail->show();
        // The pager's shortcuts answer in the active window.
        QApplication::setActiveWindow(detail.get());
        QApplication::processEvents();
    }
    // One tick of the model's clock.
    void second() {
        clock.advance(1);
        model->tick();
        QApplication::processEvents();
    }

    // The whole home, onboarded with the Rules guide finished; its Rules detail pane.
    RulesDetail* makeHome(const SharedState& state) {
        defaults.set(AppModel::onboardedKey, true);
        defaults.set(AppModel::finishedGuidesKey, std::vector<std::string>{"rules"});
        make(state);
        root = std::make_unique<RootView>(*model, notifications);
        root->resize(1100, 720);
        root->show();
        QApplication::processEvents();
        return dynamic_cast<RulesDetail*>(root->home()->detail()->widget(0));
    }

    ~RulesDetailTest() override {
        detail.reset();
        root.reset();
    }

    std::unique_ptr<RootView> root;
    std::optional<Uuid> selection;
    std::vector<AddChoice> added;
    std::unique_ptr<RulesDetail> detail;
};

// Open until 17:00 (two of them), closed until 18:00.
SharedState threeTargets() {
    SharedState state;
    state.config.targets = {app(1, rule(60, 18 * 60, 20 * 60)), app(2, rule(60)),
                            app(3, rule(60, 9 * 60, 12 * 60))};
    return state;
}

// How far the nearest point of `area` lies from the glow's centre, in its lit radii: under
// 1 the glow lights it.
double fromGlow(const Glow& glow, const QRectF& area) {
    const QPointF c = glow.centre;
    const QPointF nearest(std::clamp(c.x(), area.left(), area.right()),
                          std::clamp(c.y(), area.top(), area.bottom()));
    return std::hypot((nearest.x() - c.x()) / (glow.radiusX * glow.fade),
                      (nearest.y() - c.y()) / (glow.radiusY * glow.fade));
}

// The glows on a wall of `size` from `start` to `end`.
std::vector<Glow> glowsBetween(QSizeF size, double start, double end) {
    std::vector<Glow> glows;
    for (double t = start; t <= end; t += 0.01) {
        glows.push_back(EmberWall::movingGlow(size, t, false));
    }
    return glows;
}

// What a glow moving through `glows` does to `area`: lights it, leaves it clear (by more
// than the antialiased rim, the gradient's table and the rows a repaint is cut in), or
// leaves it clear while the rectangle round its lit ellipse reaches it.
enum class Reach { lit, clear, clearInItsRectangle, between };
Reach reach(const std::vector<Glow>& glows, const QRectF& area) {
    if (std::any_of(glows.begin(), glows.end(), [&](const Glow& g) { return fromGlow(g, area) < 0.9; })) {
        return Reach::lit;
    }
    const QRectF wider = area.adjusted(-12, -12, 12, 12);
    if (std::any_of(glows.begin(), glows.end(), [&](const Glow& g) { return fromGlow(g, wider) <= 1; })) {
        return Reach::between;
    }
    const bool inRectangle = std::any_of(glows.begin(), glows.end(), [&](const Glow& g) {
        return g.litArea().intersects(area);
    });
    return inRectangle ? Reach::clearInItsRectangle : Reach::clear;
}

// Counts a widget's paints.
class PaintCount : public QObject {
public:
    static PaintCount& on(QWidget& widget) {
        auto* count = new PaintCount(&widget);
        widget.installEventFilter(count);
        return *count;
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }

private:
    using QObject::QObject;
};

// The longest while from `start` on that `area` placed on the wall stays as `wanted`.
double staysFor(QSizeF wall, const QRectF& area, double start, Reach wanted) {
    double held = 0;
    for (double t = start; t < start + 8; t += 0.1) {
        const Glow g = EmberWall::movingGlow(wall, t, false);
        const Reach now = reach({g}, area);
        const bool ok = wanted == Reach::lit ? fromGlow(g, area) < 0.7
                                             : now == Reach::clearInItsRectangle;
        if (!ok) {
            break;
        }
        held = t + 0.1 - start;
    }
    return held;
}

// The strip over the window's wall as the glow moves: it is painted again at a step of the
// glow that changes what lies under it, and at no other, however near the rectangle round
// the lit ellipse comes; the model ticks between the steps. Placed under the glow, then
// beside it within that rectangle, where every step used to repaint it.
TEST_F(RulesDetailTest, TheStripIsRepaintedWhereTheWallsGlowChangesWhatLiesUnderItOnly) {
    const test::MotionGuard moving(false);
    defaults.set(AppModel::finishedGuidesKey, std::vector<std::string>{"rules"});
    make(threeTargets());
    model->tick();
    for (const Reach placed : {Reach::lit, Reach::clearInItsRectangle}) {
        SCOPED_TRACE(placed == Reach::lit ? "under the glow" : "beside the glow");
        EmberWall wall;
        wall.resize(1200, 800);
        auto* pane = new RulesDetail(*model, RulesDetail::Home{[] { return std::optional<Uuid>(); },
                                                               [](const Uuid&) {}, [](AddChoice) {}},
                                     &wall);
        pane->resize(760, 660);
        wall.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wall));
        ASSERT_TRUE(QTest::qWaitFor([&] { return wall.isAnimating(); }));
        HeroIndicator* strip = pane->pager()->indicator();
        ASSERT_TRUE(strip->isVisible());
        const QPoint within = strip->mapTo(pane, QPoint(0, 0));

        // Where the strip stays longest as wanted, from now on.
        const QSizeF size(wall.size());
        const double now = EmberWall::now();
        QRectF best;
        double longest = 0;
        for (int y = 0; y + strip->height() <= wall.height(); y += 8) {
            for (int x = 0; x + strip->width() <= wall.width(); x += 16) {
                const QRectF area(QPointF(x, y), QSizeF(strip->size()));
                const double held = staysFor(size, area, now, placed);
                if (held > longest) {
                    longest = held;
                    best = area;
                }
            }
        }
        ASSERT_GT(longest, 0) << "no place on the wall for the strip";
        pane->move(best.topLeft().toPoint() - within);
        QCoreApplication::sendPostedEvents(&wall, QEvent::UpdateRequest);

        int& paints = PaintCount::on(*strip).count;
        int asked = 0;  // steps of the kind the strip was placed for
        for (int step = 0; step < 8 && asked < 3; ++step) {
            second();
            QCoreApplication::sendPostedEvents(&wall, QEvent::UpdateRequest);
            paints = 0;
            const double from = wall.shownTime();
            ASSERT_TRUE(QTest::qWaitFor([&] { return wall.shownTime() != from; }, 10000));
            QCoreApplication::sendPostedEvents(&wall, QEvent::UpdateRequest);
            const QRectF area(strip->mapTo(&wall, QPoint(0, 0)), QSizeF(strip->size()));
            const Reach seen = reach(glowsBetween(size, from, wall.shownTime()), area);
            asked += seen == placed ? 1 : 0;
            if (seen == Reach::lit) {
                EXPECT_GE(paints, 1) << "the glow moved under the strip and left it unpainted";
            } else if (seen != Reach::between) {
                EXPECT_EQ(paints, 0) << "the strip was painted again where nothing under it changed";
            }
        }
        EXPECT_GE(asked, 1);
    }
}

TEST_F(RulesDetailTest, TheHeroCountsDownInPlaceAndLandsOnTheFirstOpenTarget) {
    makeDetail(threeTargets());
    ASSERT_EQ(detail->pane(), Pane::hero);
    HeroPager& pager = *detail->pager();
    EXPECT_EQ(pager.featured(), uuid(3));  // open until noon: first in the groups
    QLabel* big = pager.hero()->big();
    EXPECT_EQ(big->text(), "2:00:00");
    second();
    EXPECT_EQ(pager.hero()->big(), big);
    EXPECT_EQ(big->text(), "1:59:59");
    EXPECT_EQ(pager.featured(), uuid(3));
}

// The countdown's new text each second is the card's only change: it asks none of the
// card's layouts to lay out again, and still shows whole.
TEST_F(RulesDetailTest, TheHerosTickingCountdownLaysTheCardOutNoMore) {
    makeDetail(threeTargets());
    TargetHero* hero = detail->pager()->hero();
    QLabel* big = hero->big();
    QWidget* card = detail->pager()->page();
    second();  // the first tick may settle the card's size
    class Requests : public QObject {
    public:
        Requests(QWidget* from, QWidget* to) : from_(from), to_(to) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::LayoutRequest && widget != nullptr &&
                (widget == from_ || (widget->isAncestorOf(from_) && !widget->isAncestorOf(to_)))) {
                laidOut.push_back(widget->metaObject()->className());
            }
            return false;
        }
        std::vector<std::string> laidOut;

    private:
        QWidget* from_;
        QWidget* to_;
    } requests(hero, card);
    qApp->installEventFilter(&requests);
    second();
    second();
    qApp->removeEventFilter(&requests);
    EXPECT_EQ(big->text(), "1:59:57");
    EXPECT_TRUE(requests.laidOut.empty()) << ::testing::PrintToString(requests.laidOut);
    EXPECT_EQ(big->height(), big->sizeHint().height());
    EXPECT_GE(big->width(), big->fontMetrics().horizontalAdvance(big->text()));
    EXPECT_TRUE(big->isVisible());
}

TEST_F(RulesDetailTest, TheHeroReadsTheTrustedNowNotAMovedWallClock) {
    SharedState state;
    // Open on Thursdays only: three days after the trusted Monday.
    state.config.targets = {app(1, Rule{{{540, 1020, Weekdays::thursday}}, 60, std::nullopt})};
    state.runtime.clock = ClockMark{clock.now(), clock.uptime()};
    makeDetail(state);
    HeroPager& pager = *detail->pager();
    // The wall clock jumps two days ahead; the machine's uptime says one second passed.
    clock.setNow(clock.now().adding(2 * 86400));
    clock.setUptime(clock.uptime() + 1);
    model->tick();
    QApplication::processEvents();
    EXPECT_EQ(pager.hero()->sub()->text(), "opens Thursday at 9:00\u202fAM \u00b7 1 hour a day");
    EXPECT_EQ(pager.hero()->big()->text(), "70:59:59");
}

TEST_F(RulesDetailTest, ChevronsShortcutsAndTheStripPageAndTheCardOpensTheRule) {
    makeDetail(threeTargets());
    HeroPager& pager = *detail->pager();
    // Order: 3 (open till noon), 2 (open till 17:00), 1 (later today).
    QTest::mouseClick(pager.next(), Qt::LeftButton);
    EXPECT_EQ(pager.featured(), uuid(2));
    QTest::keyClick(detail.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(pager.featured(), uuid(1));
    QTest::keyClick(detail.get(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(pager.featured(), uuid(3));
    QTest::mouseClick(pager.previous(), Qt::LeftButton);
    EXPECT_EQ(pager.featured(), uuid(1));
    EXPECT_TRUE(pager.indicator()->isVisible());
    EXPECT_EQ(pager.indicator()->featured(), uuid(1));
    EXPECT_EQ(test::tipShows(pager.page()->toolTip()), "Open App 1's rule");

    QTest::mouseClick(pager.page(), Qt::LeftButton);
    EXPECT_EQ(selection, uuid(1));
    EXPECT_EQ(detail->pane(), Pane::editor);
    ASSERT_NE(detail->editor(), nullptr);

    // Back to the hero: it lands afresh.
    selection.reset();
    detail->refresh();
    EXPECT_EQ(detail->pane(), Pane::hero);
    EXPECT_EQ(detail->editor(), nullptr);
    EXPECT_EQ(pager.featured(), uuid(3));
}

TEST_F(RulesDetailTest, OnePageHasNoStripAndItsChevronsDoNothing) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    makeDetail(state);
    HeroPager& pager = *detail->pager();
    EXPECT_FALSE(pager.indicator()->isVisible());
    EXPECT_FALSE(pager.next()->isEnabled());
    EXPECT_TRUE(pager.next()->isVisible());  // keeps its room
    QTest::keyClick(detail.get(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(pager.featured(), uuid(1));
    EXPECT_EQ(pager.caption()->text(), "Click it to set its windows and budget.");
}

TEST_F(RulesDetailTest, TheEditorIsMadeAgainOnlyForAnotherTarget) {
    makeDetail(threeTargets());
    selection = uuid(1);
    detail->refresh();
    RuleEditor* first = detail->editor();
    ASSERT_NE(first, nullptr);
    second();
    EXPECT_EQ(detail->editor(), first);
    selection = uuid(2);
    detail->refresh();
    EXPECT_NE(detail->editor(), nullptr);
    EXPECT_EQ(detail->pane(), Pane::editor);

    // The selected target is removed: the pane falls back at once.
    SharedState gone = store.load();
    std::erase_if(gone.config.targets, [](const Target& t) { return t.id == uuid(2); });
    store.save(gone);
    model->enforce("test");
    QApplication::processEvents();
    EXPECT_EQ(detail->pane(), Pane::hero);
    EXPECT_EQ(detail->editor(), nullptr);
}

TEST_F(RulesDetailTest, TheGuidesControlsAct) {
    SharedState state;
    makeDetail(state, false);
    ASSERT_EQ(detail->pane(), Pane::guide);
    ASSERT_NE(detail->guideAction(), nullptr);
    QTest::mouseClick(detail->guideAction(), Qt::LeftButton);
    ASSERT_NE(detail->addChoice(), nullptr);
    QTest::mouseClick(detail->addChoice()->row(AddChoice::website), Qt::LeftButton);
    EXPECT_EQ(added, std::vector<AddChoice>{AddChoice::website});

    // Targets without rules: "Write the rule" opens the first in list order.
    store.save([] {
        SharedState next;
        next.config.targets = {app(5), app(4), app(3)};
        return next;
    }());
    model->enforce("test");
    QApplication::processEvents();
    ASSERT_EQ(detail->pane(), Pane::guide);
    QTest::mouseClick(detail->guideAction(), Qt::LeftButton);
    EXPECT_EQ(selection, uuid(5));
    EXPECT_EQ(detail->pane(), Pane::editor);

    // Every target ruled: "Done" finishes the guide and the hero shows.
    selection.reset();
    store.save(threeTargets());
    model->enforce("test");
    QApplication::processEvents();
    ASSERT_EQ(detail->pane(), Pane::guide);
    QTest::mouseClick(detail->guideAction(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(model->finishedGuides().contains(Half::rules));
    EXPECT_EQ(detail->pane(), Pane::hero);
}

TEST_F(RulesDetailTest, TheHomeShowsThePaneAndItsSelection) {
    RulesDetail* pane = makeHome(threeTargets());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->pane(), Pane::hero);
    root->home()->select(uuid(2));
    EXPECT_EQ(pane->pane(), Pane::editor);
    root->home()->select(std::nullopt);
    EXPECT_EQ(pane->pane(), Pane::hero);
    QTest::mouseClick(pane->pager()->page(), Qt::LeftButton);
    EXPECT_EQ(root->home()->selection(), pane->pager()->featured());
}

// Every tile that shows `kind` in the home: the sidebar's row, the hero, the editor.
std::vector<KindTile*> tilesOf(const QWidget& root, const TargetKind& kind) {
    std::vector<KindTile*> found;
    for (QWidget* child : root.findChildren<QWidget*>()) {
        auto* tile = dynamic_cast<KindTile*>(child);
        if (tile != nullptr && tile->isVisible() && tile->kind() == kind) {
            found.push_back(tile);
        }
    }
    return found;
}

// An installed application wears its icon in the sidebar, the hero and the editor alike;
// one whose icon does not resolve shows one fallback everywhere.
TEST_F(RulesDetailTest, AnApplicationHasOneFaceInTheSidebarTheHeroAndTheEditor) {
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("chess.png"));
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(picture));
    catalogue.setApplications({CatalogueEntry{"app3", "Chess", "/c.desktop", picture.toStdString(), {}},
                               CatalogueEntry{"app2", "Blank", "/b.desktop", "no-such-icon-anywhere", {}}});
    struct Case {
        int target;
        KindTileFace::App app;
    };
    for (const Case& c : {Case{3, KindTileFace::App::withIcon}, Case{2, KindTileFace::App::withoutIcon},
                          Case{1, KindTileFace::App::notInstalled}}) {
        SCOPED_TRACE(c.target);
        RulesDetail* pane = makeHome(threeTargets());
        ASSERT_NE(pane, nullptr);
        // Icons are read off the window's thread; the tiles follow when they land.
        ASSERT_TRUE(test::iconLanded(picture));
        const TargetKind kind = app(c.target).kind;
        const KindTileFace face = KindTileFace::of(kind, c.app);
        pane->pager()->feature(uuid(c.target));
        QApplication::processEvents();
        ASSERT_EQ(pane->pager()->hero()->tile()->kind(), kind);
        std::vector<KindTile*> shown = tilesOf(*root, kind);
        EXPECT_EQ(shown.size(), 2U) << "the sidebar's row and the hero";
        root->home()->select(uuid(c.target));
        ASSERT_NE(pane->editor(), nullptr);
        QApplication::processEvents();
        EXPECT_EQ(pane->editor()->header()->tile()->kind(), kind);
        shown = tilesOf(*root, kind);
        EXPECT_EQ(shown.size(), 2U) << "the sidebar's row and the editor";
        for (KindTile* tile : tilesOf(*root, kind)) {
            EXPECT_EQ(tile->face(), face);
        }
        EXPECT_EQ(pane->editor()->header()->tile()->face(), face);
        root.reset();
    }
}

// The shown dialog whose button reads `button`, if any.
QMessageBox* boxWith(const QString& button) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box == nullptr || !box->isVisible()) {
            continue;
        }
        for (QAbstractButton* shown : box->buttons()) {
            if (shown->text() == button) {
                return box;
            }
        }
    }
    return nullptr;
}

TEST_F(RulesDetailTest, RemovingTheOpenTargetFromItsEditorSaysSavedAndTheEditorGoes) {
    SharedState state = threeTargets();
    state.config.targets.push_back(app(4));  // no rule yet: it goes at once
    RulesDetail* pane = makeHome(state);
    ASSERT_NE(pane, nullptr);
    root->home()->select(uuid(4));
    ASSERT_NE(pane->editor(), nullptr);

    QTest::mouseClick(pane->editor()->removeButton(), Qt::LeftButton);
    QMessageBox* confirm = boxWith(QStringLiteral("Remove"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->text(), "Remove from Kestrova?");
    for (QAbstractButton* button : confirm->buttons()) {
        if (button->text() == QStringLiteral("Remove")) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    }
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(model->state().config.target(uuid(4)), nullptr);
    EXPECT_EQ(root->home()->selection(), std::nullopt);
    EXPECT_EQ(pane->pane(), Pane::hero);
    EXPECT_EQ(pane->editor(), nullptr);
    QMessageBox* saved = boxWith(QStringLiteral("OK"));
    ASSERT_NE(saved, nullptr) << "the Saved alert outlives the editor";
    EXPECT_EQ(saved->windowTitle(), "Saved");
    EXPECT_EQ(saved->text(), "Applied immediately.");
    QTest::mouseClick(saved->buttons().front(), Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(boxWith(QStringLiteral("OK")), nullptr);
}

TEST_F(RulesDetailTest, TheRecordIsSilentOnAFreshInstallationAndFollowsTheState) {
    make(SharedState{});
    RecordSection record(*model);
    EXPECT_EQ(record.content(), std::nullopt);
    EXPECT_TRUE(record.isHidden());

    SharedState week = threeTargets();
    week.runtime.days["2026-12-14"].targets[uuid(1).text()].shieldedMinutes = 45;
    store.save(week);
    model->enforce("test");
    ASSERT_TRUE(record.content());
    EXPECT_FALSE(record.isHidden());
    ASSERT_EQ(record.values().size(), 4U);
    EXPECT_EQ(record.values()[1]->text(), "45 min");
}

TEST_F(RulesDetailTest, UsageRowsAreKeptAcrossTicksAndReordered) {
    make(threeTargets());
    UsageHistory history;
    history.days["2026-12-14"] = {{uuid(1), 600}, {uuid(2), 300}};
    UsageSection usage(*model, [&history] { return history; });
    ASSERT_EQ(usage.rows().size(), 2U);
    const UsageSection::Row* first = usage.rows()[0];
    QLabel* firstName = first->name;
    EXPECT_EQ(firstName->text(), "App 1");
    EXPECT_EQ(usage.total()->text(), "15 min");

    history.days["2026-12-14"][uuid(2)] = 1200;
    second();
    ASSERT_EQ(usage.rows().size(), 2U);
    EXPECT_EQ(usage.rows()[1]->name, firstName);  // the same row, moved down
    EXPECT_EQ(usage.rows()[0]->minutes->text(), "20 min");
    EXPECT_EQ(usage.total()->text(), "30 min");

    history = {};
    second();
    EXPECT_TRUE(usage.isHidden());
}

}  // namespace rulesdetailtest
}  // namespace
}  // namespace kestrova::app
