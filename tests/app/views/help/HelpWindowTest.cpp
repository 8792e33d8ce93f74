// The help window, its pages and pieces under the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "../../../ui/TestSupport.h"
#include "app/views/help/HelpPage.h"
#include "app/views/help/HelpPoints.h"
#include "app/views/help/HelpProse.h"
#include "app/views/help/HelpRow.h"
#include "app/views/help/HelpSymbol.h"
#include "app/views/help/HelpTile.h"
#include "app/views/help/HelpWindow.h"
#include "core/BuildSettings.h"
#include "ui/CardDivider.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/Footnote.h"
#include "ui/ReleaseList.h"
#include "ui/SectionLabel.h"

namespace kestrova::app {
namespace {
namespace helpwindowtest {

// The releases run newest first and 0.1.0 comes second. sampleFacts names 0.1.0 as the running
// version, so a test can tell the running release from the newest one.
std::vector<ReleaseNotes::Release> sampleNotes() {
    using namespace ReleaseNotes;
    return {
        {"0.2.0", "2027-01-10", Channel::unreleased, "Help, all in one window",
         "Nine topics, one window.", {{Kind::added, Platform::mac, "Help window", "Opens with F1."}}},
        {"0.1.0", "2026-12-14", Channel::unreleased, "The foundations", "The engine underneath.",
         {{Kind::added, Platform::mac, "Rules and their policy", "Modelled in full."},
          {Kind::fixed, Platform::iphone, "Phone only", "Not listed here."}}},
    };
}

// buildFacts fills everything first, and then the values that would differ between builds or
// computers are pinned. The order matters, since the pins would be overwritten the other way
// round. loosenDelayHours is not pinned, so PageFollowsTheFactsInPlace rests on the value
// buildFacts gives it, which the page words as 1 day.
HelpFacts sampleFacts() {
    HelpFacts facts = HelpWindow::buildFacts(sampleNotes());
    facts.shortVersion = "0.1.0";
    facts.build = "7";
    facts.storeFolder = "~/.local/share/kestrova";
    facts.cloudAvailable = true;
    facts.isEnrolled = true;
    return facts;
}

// The kit's widgets carry no meta-object of their own, so they are found by their
// C++ type.
template <typename Widget>
std::vector<Widget*> all(const QObject& parent) {
    // The search covers the whole tree below the parent but not the parent itself, and the cast
    // accepts subclasses too. The pointers are borrowed from that tree, so call this again after
    // anything that rebuilds it.
    std::vector<Widget*> found;
    for (QObject* child : parent.findChildren<QObject*>()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            found.push_back(widget);
        }
    }
    return found;
}

// A widget that was never shown may not have its final geometry yet, so tests that click or
// measure call this first.
void settle(QWidget& widget) {
    widget.show();
    QApplication::processEvents();
}

TEST(HelpPieces, PointsCardHasADividerBetweenEachTwoPoints) {
    const struct {
        // Dividers go between points and not after the last one, so n points need n - 1: one point
        // has none and three have two.
        std::size_t points;
        int dividers;
    } cases[] = {{1, 0}, {3, 2}};
    for (const auto& c : cases) {
        std::vector<HelpBlock::Point> points;
        for (std::size_t i = 0; i < c.points; ++i) {
            points.push_back({"Point " + std::to_string(i), "Detail."});
        }
        HelpPoints card(points);
        EXPECT_EQ(all<CardDivider>(card).size(), std::size_t(c.dividers));
    }
}

TEST(HelpPieces, LongTextWrapsAndTheViewGrows) {
    std::string words;
    for (int i = 0; i < 60; ++i) {
        // Sixty repeats of nine characters make 540 characters, far more than one line holds at
        // the widths asked for below.
        words += "wrapping ";
    }
    HelpPoints card(std::vector<HelpBlock::Point>{{"Short", "One line."}});
    HelpPoints tall(std::vector<HelpBlock::Point>{{"Short", words}});
    // Both cards have one point with the same title and are measured at the same width, so the
    // extra height can only come from the wrapped detail.
    EXPECT_GT(tall.heightForWidth(320), card.heightForWidth(320));
    HelpProse prose(QString::fromStdString(words));
    // The same text is measured twice, and a third of the width must cost more lines and so more
    // height.
    EXPECT_GT(prose.heightForWidth(200), prose.heightForWidth(600));
    EXPECT_GT(prose.lineCount(200), 1);
}

TEST(HelpPieces, TileScalesSymbolAndCornerButKeepsItsBorder) {
    const struct {
        double size;
        // The symbol is 0.44 of the tile's side and the corner 0.26. For a side of 32 that gives
        // 14.08 and 8.32, and doubling the side doubles both.
        double symbol;
        double corner;
    } cases[] = {{32, 14.08, 8.32}, {64, 28.16, 16.64}};
    for (const auto& c : cases) {
        HelpTile tile(QStringLiteral("clock"), c.size);
        EXPECT_DOUBLE_EQ(tile.symbolSize(), c.symbol);
        EXPECT_DOUBLE_EQ(tile.cornerRadius(), c.corner);
        EXPECT_EQ(tile.sizeHint(), QSize(int(c.size), int(c.size)));
        // The border is a constant of the type, so it stays at 1 for both sizes while the other
        // measures scale.
        EXPECT_DOUBLE_EQ(HelpTile::borderWidth, 1.0);
        const QImage image = test::render(tile, {}, QStringLiteral("help-tile-%1").arg(c.size));
        // This is a floor and not an exact count: more pixels than one side is long must differ
        // from the ground colour, which an empty tile would fail.
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgb()), int(c.size));
    }
}

TEST(HelpPieces, RowClickAnywhereActivatesAndALongDetailGrowsIt) {
    HelpRow row(HelpTopic::delay, "The delay, and what shortens it");
    // The row has no parent layout to size it, so the test gives it the height it asks for at this
    // width before showing it.
    row.resize(360, row.heightForWidth(360));
    settle(row);
    int clicks = 0;
    QObject::connect(&row, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(4, row.height() / 2));  // the inset
    // These clicks are sent straight to the child widgets, so each one counts only if the child
    // lets the mouse event through to the row. A child that kept it would leave the total below
    // four.
    QTest::mouseClick(row.findChild<HelpTile*>(), Qt::LeftButton);
    QTest::mouseClick(row.findChild<HelpSymbol*>(QStringLiteral("chevron")), Qt::LeftButton);
    QTest::mouseClick(row.findChild<HelpText*>(QStringLiteral("detail")), Qt::LeftButton);
    EXPECT_EQ(clicks, 4);

    // Taken before the detail changes, as the height to compare the longer text with.
    const int oneLine = row.heightForWidth(360);
    std::string longDetail;
    for (int i = 0; i < 12; ++i) {
        longDetail += "a longer detail line ";
    }
    row.setDetail(longDetail);
    QApplication::processEvents();
    const int grown = row.heightForWidth(360);
    EXPECT_GT(grown, oneLine);
    // The new height is applied by hand, again because no layout does it, and the events after it
    // let the children move before the chevron is measured.
    row.resize(360, grown);
    QApplication::processEvents();
    const auto* chevron = row.findChild<HelpSymbol*>(QStringLiteral("chevron"));
    // QRect::right() is the last column inside the rectangle, so one more is taken off to get the
    // gap. In a row 360 wide with right() at 347, 360 - 347 - 1 = 12.
    EXPECT_EQ(row.width() - chevron->geometry().right() - 1, 12);  // still at the trailing inset
    test::render(row, {360, 0}, QStringLiteral("help-row-long"));
}

TEST(HelpWindow, HubShowsFourCardsOfTheTopicsInOrder) {
    // Declared before the window, here and in the other tests, so that it is destroyed after the
    // window built on it.
    HelpRoute route;
    HelpWindow window(route, sampleFacts);
    settle(window);
    ASSERT_NE(window.hub(), nullptr);
    const struct {
        const char* card;
        std::vector<HelpTopic> topics;
        // One less than the number of rows in the card, so a single row such as the Anchor's has
        // none.
        int dividers;
    } cards[] = {
        {"The rules", {HelpTopic::windows, HelpTopic::delay, HelpTopic::targets}, 2},
        {"The Anchor", {HelpTopic::devices}, 0},
        {"On this computer", {HelpTopic::blocking, HelpTopic::elsewhere}, 1},
        {"If you need it", {HelpTopic::stuck, HelpTopic::about, HelpTopic::whatsNew}, 2},
    };
    std::vector<QString> labels;
    for (const auto* label : all<SectionLabel>(*window.hub())) {
        labels.push_back(label->text());
    }
    // Comparing whole vectors checks the order and that there is no extra label. The order is the
    // one the child search returns.
    EXPECT_EQ(labels, (std::vector<QString>{"The rules", "The Anchor", "On this computer",
                                            "If you need it"}));
    for (const auto& c : cards) {
        // Each card carries its title as its object name, so changing a title in the view breaks
        // this lookup as well as the label check above.
        const auto* card = window.hub()->findChild<QWidget*>(QString::fromUtf8(c.card));
        ASSERT_NE(card, nullptr) << c.card;
        std::vector<HelpTopic> topics;
        for (const auto* row : card->findChildren<HelpRow*>()) {
            topics.push_back(row->topic());
        }
        EXPECT_EQ(topics, c.topics) << c.card;
        EXPECT_EQ(all<CardDivider>(*card).size(), std::size_t(c.dividers)) << c.card;
    }
    // The cards hold 3 + 1 + 2 + 3 rows, and rows() must gather them all.
    EXPECT_EQ(window.rows().size(), 9U);
    EXPECT_EQ(window.minimumSize(), QSize(460, 380));
    // Qt raises a size below the minimum to the minimum, so asking for 200 by 200 shows that the
    // limit is really in force.
    window.resize(200, 200);
    EXPECT_EQ(window.size(), QSize(460, 380));
}

TEST(HelpWindow, RowOpensItsPageAndBackReturnsToTheHub) {
    HelpRoute route;
    HelpWindow window(route, sampleFacts);
    settle(window);
    // One window serves all the topics, so each round has to end back on the hub or the next one
    // finds no rows.
    for (HelpTopic topic : HelpTopics::all()) {
        SCOPED_TRACE(std::string(HelpTopics::rawValue(topic)));
        HelpRow* row = nullptr;
        // The rows are looked up afresh in each round, because opening a page takes the hub away
        // and its rows with it. For the same reason the row must not be used after the click.
        for (HelpRow* candidate : window.rows()) {
            if (candidate->topic() == topic) {
                row = candidate;
            }
        }
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_EQ(route.topic(), topic);
        ASSERT_NE(window.page(), nullptr);
        EXPECT_EQ(window.page()->topic(), topic);
        EXPECT_EQ(window.hub(), nullptr);  // replaced, not kept underneath
        // The page has to be laid out before its scroll bar knows its real maximum.
        QApplication::processEvents();
        // The back control sits above the scrolling column and works scrolled down.
        window.page()->scrollArea()->verticalScrollBar()->setValue(
            window.page()->scrollArea()->verticalScrollBar()->maximum());
        QTest::mouseClick(window.page()->backButton(), Qt::LeftButton);
        EXPECT_EQ(route.topic(), std::nullopt);
        EXPECT_EQ(window.page(), nullptr);
        ASSERT_NE(window.hub(), nullptr);
        // The hub is new, so it needs a layout pass before the next round clicks one of its rows.
        settle(window);
    }
}

TEST(HelpWindow, KeyboardReachesRowsAndTheBackControl) {
    HelpRoute route;
    HelpWindow window(route, sampleFacts);
    settle(window);
    // Qt reports a focus widget only for the active window, so the key events below depend on
    // this.
    window.activateWindow();
    QWidget* first = window.rows().front();
    QWidget* second = window.rows()[1];
    first->setFocus(Qt::TabFocusReason);
    // The key goes to whichever widget holds the focus, so the Tab starts from the real focus and
    // the next line reads where it landed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), second);
    // The second row is the delay topic, after windows in the first card. Once Space has opened
    // the page, both row pointers are stale.
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(route.topic(), HelpTopic::delay);
    ASSERT_NE(window.page(), nullptr);
    window.page()->backButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.page()->backButton(), Qt::Key_Space);
    EXPECT_EQ(route.topic(), std::nullopt);
}

TEST(HelpWindow, OpensFromTheRouteAndTheHelpMenu) {
    HelpRoute route;
    // An opener that names a topic opens the window straight on its page.
    HelpWindow* window = HelpWindow::show(route, HelpTopic::devices, sampleFacts);
    ASSERT_EQ(HelpWindow::current(), window);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Kestrova Help");
    // No size was asked for, so this is the one the window opens with.
    EXPECT_EQ(window->size(), QSize(560, 720));
    ASSERT_NE(window->page(), nullptr);
    EXPECT_EQ(window->page()->topic(), HelpTopic::devices);

    // The menu command brings the same window forward on the hub.
    QObject owner;
    QAction* help = HelpWindow::menuAction(route, sampleFacts, &owner);
    EXPECT_EQ(help->text(), "Kestrova Help");
    // The order counts, because Qt treats the first shortcut of an action as its primary one.
    EXPECT_EQ(help->shortcuts(), (QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+?")),
                                                      QKeySequence(Qt::Key_F1)}));
    // The route still names the devices topic here, so the command has to clear it as well as
    // reuse the window.
    help->trigger();
    EXPECT_EQ(HelpWindow::current(), window);
    EXPECT_EQ(route.topic(), std::nullopt);
    EXPECT_EQ(window->page(), nullptr);
    EXPECT_NE(window->hub(), nullptr);

    // Closed, it goes; the menu opens a new one on the hub, and the route was kept.
    route.setTopic(HelpTopic::stuck);
    window->close();
    // Deferred deletion normally waits for an event loop, and the test runs none. Sending those
    // events by hand destroys the window now, so current() can be checked on the next line and the
    // old pointer must not be used again.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpWindow::current(), nullptr);
    EXPECT_EQ(route.topic(), HelpTopic::stuck);
    help->trigger();
    ASSERT_NE(HelpWindow::current(), nullptr);
    EXPECT_NE(HelpWindow::current()->hub(), nullptr);
    HelpWindow::current()->close();
    // Flushed once more so that this second window is gone while the route is still in scope.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(HelpWindow, PageFollowsTheFactsInPlace) {
    HelpRoute route;
    HelpFacts facts = sampleFacts();
    // The facts are captured by reference, so a later change to the local variable is what the
    // window reads at its next refresh.
    HelpWindow window(route, [&] { return facts; });
    route.setTopic(HelpTopic::delay);
    settle(window);
    HelpPage* page = window.page();
    // The text is looked up through the column on every call, because a refresh may replace the
    // pieces and a kept HelpProse pointer could be left dangling.
    const auto proseOf = [&] {
        return page->column()->findChildren<HelpProse*>().front()->text();
    };
    EXPECT_TRUE(proseOf().endsWith("Your base delay is 1 day."));
    QWidget* before = page->column();
    window.refresh();  // nothing changed: nothing rebuilt
    EXPECT_EQ(page->column(), before);
    // 48 hours are worded as 2 days. The page object must stay the same while its text changes.
    facts.loosenDelayHours = 48;
    window.refresh();
    EXPECT_EQ(window.page(), page);
    EXPECT_TRUE(proseOf().endsWith("Your base delay is 2 days."));
}

TEST(HelpWindow, WhatsNewMarksTheRunningVersion) {
    HelpRoute route;
    HelpFacts facts = sampleFacts();
    HelpWindow window(route, [&] { return facts; });
    settle(window);
    // What's new is the last topic of the last card, so it is the last row.
    HelpRow* whatsNew = window.rows().back();
    // The detail names the running version and its headline, not the newest release, which would
    // be 0.2.0.
    EXPECT_EQ(whatsNew->detail(), "0.1.0 \u00B7 The foundations");
    route.setTopic(HelpTopic::whatsNew);
    const auto* list = all<ReleaseList>(*window.page()->column()).front();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->cards().size(), 2U);
    // The cards keep the order of the notes: index 0 is 0.2.0 and index 1 is the running 0.1.0.
    EXPECT_FALSE(list->cards()[0].isCurrent);
    EXPECT_TRUE(list->cards()[1].isCurrent);
    // The flags above are data, while this counts the marks actually built, so a mark on both
    // cards would fail here.
    EXPECT_EQ(list->findChildren<QWidget*>(QStringLiteral("currentMark")).size(), 1);
    EXPECT_EQ(window.page()->findChild<HelpText*>(QStringLiteral("lead"))->text(),
              "You are on 0.1.0. The foundations. Every version is below, newest first.");
    // Without notes the page says so, with no list and no footnote.
    facts.releases.clear();
    // Clearing the list changes nothing on screen until the window asks for its facts again.
    window.refresh();
    EXPECT_TRUE(all<ReleaseList>(*window.page()->column()).empty());
    EXPECT_TRUE(all<Footnote>(*window.page()->column()).empty());
    EXPECT_EQ(window.page()->column()->findChildren<HelpProse*>().size(), 1);
}

TEST(HelpWindow, AboutShowsTheBuildAndWhereTheStoreIs) {
    HelpRoute route;
    // These are the real facts of this build, not the pinned sample, so the expected text is put
    // together from the same build settings and holds for any version.
    HelpFacts facts = HelpWindow::buildFacts({});
    const std::string expected = std::string(BuildSettings::shortVersion()) + " (" +
                                 std::string(BuildSettings::buildNumber()) + ")";
    HelpPage page(HelpTopic::about, facts, {});
    std::vector<QString> texts;
    for (const auto* text : page.column()->findChildren<HelpText*>()) {
        texts.push_back(text->text());
    }
    // The match is on a whole label, so the version and build number must stand together in one
    // text, such as "0.1.0 (7)".
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromStdString(expected)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), QString::fromStdString(facts.storeFolder)),
              texts.end());
    // An empty folder would match any blank label and make the check above pass for nothing.
    EXPECT_FALSE(facts.storeFolder.empty());
}

// Every page at the window's size and at its full length, for looking at; nothing
// in them is cut off at an edge.
TEST(HelpRenders, EveryPageAndTheHub) {
    HelpRoute route;
    HelpWindow window(route, sampleFacts);
    window.resize(HelpWindow::defaultSize);
    settle(window);
    const QImage hub = test::render(window, HelpWindow::defaultSize, QStringLiteral("help-hub"));
    // At this size the window covers 560 x 720 = 403,200 points, so 1000 differing pixels only
    // rule out a blank picture.
    EXPECT_GT(test::pixelsOtherThan(hub, Ember::ground().rgb()), 1000);
    for (HelpTopic topic : HelpTopics::all()) {
        const QString name = QStringLiteral("help-") + QString::fromUtf8(HelpTopics::rawValue(topic).data());
        route.setTopic(topic);
        test::render(window, HelpWindow::defaultSize, name);
        test::render(window, QSize(460, 380), name + QStringLiteral("-smallest"));
        // At full length: a page of its own, as tall as its column needs.
        HelpPage whole(topic, sampleFacts(), {});
        // Far taller than any page needs, so no piece is squeezed and each takes its natural
        // height.
        whole.resize(560, 20000);
        whole.show();
        QApplication::processEvents();
        QWidget* column = whole.column();
        // The top of the column's parent within the page, which is the height taken up above the
        // scrolling part.
        const int header = column->parentWidget()->mapTo(&whole, QPoint(0, 0)).y();
        int bottom = 0;  // of the last piece, laid out with room to spare
        // Only direct children are measured, because geometry() is relative to the parent and
        // deeper pieces would be in other coordinates.
        for (const QWidget* piece : column->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // QRect::bottom() is the last row inside the rectangle, so one is added to get the
            // edge below it.
            bottom = std::max(bottom, piece->geometry().bottom() + 1);
        }
        // With a header of 50 and a last piece ending at 900, the picture is 50 + 900 + 24 = 974
        // high.
        test::render(whole, QSize(560, header + bottom + 24), name + QStringLiteral("-full"));
        test::expectChildrenInside(*column);
        // Back to the hub, so each topic opens from there and not from the page before it.
        route.setTopic(std::nullopt);
    }
}

}  // namespace helpwindowtest
}  // namespace
}  // namespace kestrova::app
