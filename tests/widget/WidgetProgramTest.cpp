/*
 * Tests the widget program from its fonts and stored placement through to the host, the view, the
 * menu and the window's fit on screen. Host tests put a JSON state document into an in-memory
 * defaults store, call reload, and look at the entries handed to a callback. View, menu and fit
 * tests build a real window over a ManualClock and read back what it drew or stored. Two kinds of
 * time meet here: the clock moves when a test sets it, while pumpUntil spends real milliseconds
 * running the Qt event loop. Work that the loop delivers must therefore be pumped for before it is
 * checked.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>

#include "core/store/SharedStore.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemorySystemEvents.h"
#include "platform/memory/MemorySystemLog.h"
#include "platform/memory/MemoryWidgetCenter.h"
#include "core/widget/StatusProvider.h"
#include "ui/EmberFont.h"
#include "widget/StatusWidgetHost.h"
#include "widget/StatusWidgetView.h"
#include "widget/WidgetFonts.h"
#include "widget/WidgetPlacement.h"
#include "widget/WidgetWindow.h"

namespace kestrova::widget {
namespace {
namespace widgetprogramtest {

const std::string newYork = "America/New_York";

// A moment on 14 December 2026 by New York's wall clock, five hours behind UTC on that day, so
// at(10, 0) is 15:00 UTC. The optional is dereferenced unchecked, so the parts passed must form a
// valid time.
Date at(int hour, int minute, int second = 0) {
    return *Calendar(newYork).date(DateComponents{2026, 12, 14, hour, minute, second, 0});
}

// Runs the event loop until the condition holds or the limit passes. The condition is tested
// before the time, so one that already holds succeeds without processing any events.
bool pumpUntil(const std::function<bool()>& condition, int limitMs = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) {
            return false;
        }
        // The 20 ms cap keeps a steady stream of events from holding up the next look at the
        // condition and the timer.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// --- Fonts ----------------------------------------------------------------------------

TEST(WidgetFonts, KeepsTrueTypeFilesInAnyCaseAndInListingOrder) {
    // A name counts by its ending: "ttf" without a dot and "e.ttf.txt" both drop out, and the rest
    // keep their order and letter case.
    EXPECT_EQ(WidgetFonts::trueTypeFiles({"b.ttf", "A.TTF", "c.otf", "ttf", "d.Ttf", "e.ttf.txt"}),
              QStringList({"b.ttf", "A.TTF", "d.Ttf"}));
}

TEST(WidgetFonts, RegistersNothingWithoutTrueTypeFiles) {
    // A missing directory, an empty one and one holding just an .otf file all give a count of 0
    // rather than a failure.
    EXPECT_EQ(WidgetFonts::registerFonts(QStringLiteral("/nonexistent/Fonts")), 0);
    QTemporaryDir empty;
    EXPECT_EQ(WidgetFonts::registerFonts(empty.path()), 0);
    QTemporaryDir openType;
    // The temporary stream closes at the end of this statement, so the file is on disk before the
    // directory is scanned.
    std::ofstream(openType.filePath("Face.otf").toStdString()) << "x";
    EXPECT_EQ(WidgetFonts::registerFonts(openType.path()), 0);
}

TEST(WidgetFonts, RegistersTheShippedFacesTheWidgetNames) {
    EXPECT_GT(WidgetFonts::registerFonts(), 0);
    for (const char* face : {"Onest-Regular", "Onest-SemiBold", "Onest-Bold",
                             "BricolageGrotesque72pt-Bold", "GeistMono-Medium"}) {
        EXPECT_TRUE(EmberFont::isAvailable(face)) << face;
    }
}

// --- Placement ------------------------------------------------------------------------

TEST(WidgetPlacement, KeepsPositionAndSize) {
    MemoryDefaultsStore defaults;
    EXPECT_EQ(WidgetPlacement::read(defaults), WidgetPlacement{});
    // The negative x must survive the round trip, since a screen to the left of the primary one
    // has negative coordinates.
    const WidgetPlacement placed{WidgetPlacement::Point{-40, 900}, WidgetFamily::medium};
    ASSERT_TRUE(placed.write(defaults));
    EXPECT_EQ(WidgetPlacement::read(defaults), placed);
}

TEST(WidgetPlacement, UnreadableValuesCountAsNotStored) {
    MemoryDefaultsStore defaults;
    // The keys are present but their values are no use: x is text instead of a number, and the
    // family name is unknown. Each falls back to its default.
    defaults.set(WidgetPlacement::positionKey, DefaultsDictionary{{"x", std::string("left")},
                                                                  {"y", std::int64_t(3)}});
    defaults.set(WidgetPlacement::familyKey, std::string("huge"));
    EXPECT_EQ(WidgetPlacement::read(defaults), WidgetPlacement{});
    // 2^40 does not fit a 32-bit int. Cut down to its low 32 bits it would become 0, a believable
    // position, so the whole point has to be refused instead.
    defaults.set(WidgetPlacement::positionKey,
                 DefaultsDictionary{{"x", std::int64_t(1) << 40}, {"y", std::int64_t(3)}});
    EXPECT_FALSE(WidgetPlacement::read(defaults).position);
}

TEST(WidgetPlacement, MediumIsWiderThanSmall) {
    EXPECT_EQ(sizeOf(WidgetFamily::small).height, sizeOf(WidgetFamily::medium).height);
    EXPECT_GT(sizeOf(WidgetFamily::medium).width, sizeOf(WidgetFamily::small).width);
}

// --- Host -----------------------------------------------------------------------------

std::string chessDocument(int start, int end) {
    // One target open from start to end, both in minutes after midnight: 540 is 9:00 and 660 is
    // 11:00. The mask 127 sets seven bits, one for each weekday, and a budget of 1440 minutes is a
    // full day, so the window alone decides whether Chess is open.
    return R"({"config": {"targets": [{"id": "00000000-0000-4000-8000-000000000001",
        "kind": {"macApp": {"bundleID": "chess"}}, "nickname": "Chess",
        "rule": {"windows": [{"startMinute": )" +
           std::to_string(start) + R"(, "endMinute": )" + std::to_string(end) +
           R"(, "days": 127}], "dailyBudgetMinutes": 1440},
        "addedAt": "2026-11-02T08:30:00Z"}], "loosenDelayHours": 24},
        "pending": [], "runtime": {}})";
}

class HostTest : public ::testing::Test {
protected:
    void store(const std::string& document) {
        // Writes the raw bytes under the state key, going round SharedStore, so the host gets no
        // notice of the change.
        defaults_.set(SharedStore::stateKey, Bytes(document.begin(), document.end()));
    }

    ManualClock clock_{at(10, 0), 5000, newYork};
    MemoryDefaultsStore defaults_;
    MemorySystemLog log_;
    SharedStore store_{defaults_, clock_, log_, SharedStore::widgetIdentifier()};
    MemoryWidgetCenter center_;
    MemorySystemEvents events_;
    std::vector<StatusEntry> shown_;
    StatusWidgetHost host_{store_, clock_, center_, &events_,
                           [this](const StatusEntry& entry) { shown_.push_back(entry); }};
};

TEST_F(HostTest, ShowsTheCurrentEntryAndWakesAtTheNext) {
    store(chessDocument(540, 660));
    host_.reload();
    // No events are pumped before this check: reload hands over the current entry before it
    // returns.
    ASSERT_EQ(shown_.size(), 1U);
    EXPECT_EQ(shown_.back().date, at(10, 0));
    EXPECT_EQ(shown_.back().summary.openNames, std::vector<std::string>{"Chess"});
    ASSERT_TRUE(host_.nextWakeMs());
    // 180000 ms is three minutes, well before the window closes at 11:00, so the wake follows the
    // next timeline entry and not the end of the window. The margin of 50 ms allows for real time
    // passing during the test.
    EXPECT_NEAR(*host_.nextWakeMs(), 180000, 50);
}

TEST_F(HostTest, ClosedStateSleepsNoLongerThanTheLongestWait) {
    // The window ended at 10:00 and the clock reads 11:00, so the next opening is 22 hours away.
    // The two bounds below show that the wait is cut to longestWaitMs instead.
    store(chessDocument(540, 600));
    clock_.setNow(at(11, 0));
    host_.reload();
    ASSERT_TRUE(host_.nextWakeMs());
    EXPECT_LE(*host_.nextWakeMs(), StatusWidgetHost::longestWaitMs);
    EXPECT_GT(*host_.nextWakeMs(), StatusWidgetHost::longestWaitMs - 50);
}

TEST_F(HostTest, RereadsTheStoreOnlyWhenAsked) {
    store(chessDocument(540, 660));
    host_.reload();
    store(chessDocument(540, 600));
    // Gives a reload that was wrongly queued by the save its chance to run before the count is
    // checked.
    QApplication::processEvents();
    EXPECT_EQ(host_.reloads(), 1);  // a saved change alone is not a request

    center_.reloadAllTimelines();
    // The request is served through the event loop, so the count reaches 2 after pumping, not on
    // return from reloadAllTimelines.
    ASSERT_TRUE(pumpUntil([&] { return host_.reloads() == 2; }));
    // The clock still reads 10:00, which is minute 600, the end of the new window. The end minute
    // is already closed, so the next opening is 9:00 the following day.
    EXPECT_TRUE(shown_.back().summary.openNames.empty());
    EXPECT_EQ(shown_.back().summary.nextOpenAt, *Calendar(newYork).date({2026, 12, 15, 9, 0, 0, 0}));
}

TEST_F(HostTest, MovedClockOrZoneComputesTheTimelineAgain) {
    store(chessDocument(540, 660));
    host_.reload();
    // The instant and the stored document stay as they were; the zone is the one thing that
    // differs when the timeline is computed again.
    clock_.setTimeZoneIdentifier("Europe/Berlin");
    events_.queue(SystemEvent::timeZoneChanged);
    ASSERT_TRUE(pumpUntil([&] { return host_.reloads() == 2; }));
    // 10:00 in New York is 16:00 in Berlin, after Chess's window there.
    EXPECT_TRUE(shown_.back().summary.openNames.empty());
}

TEST_F(HostTest, ShowsTheNextEntryAtItsMoment) {
    // The Anchor lifts two seconds from now: its end is the next transition.
    const std::string document =
        R"({"config": {"targets": [], "loosenDelayHours": 24, "anchor": {"scope": "everythingExcept",
        "kinds": [], "isAnchored": true, "anchoredAt": "2026-12-14T14:00:00Z",
        "until": ")" + Iso8601::format(at(10, 0, 1)) +
        R"(", "schedules": [], "sequence": 0, "tags": []}}, "pending": [], "runtime": {}})";
    // The anchor began at 14:00 UTC, 9:00 in New York, so it is in force at 10:00 and ends at the
    // "until" moment, 10:00:01.
    store(document);
    host_.reload();
    ASSERT_EQ(host_.timeline().entries().size(), 3U);
    EXPECT_TRUE(shown_.back().summary.isAnchored);
    // Moves the clock past the anchor's end. The wait below runs in real time, so its limit is
    // raised to 4 seconds to leave room for the host's wake.
    clock_.setNow(at(10, 0, 2));
    ASSERT_TRUE(pumpUntil([&] { return shown_.size() == 2; }, 4000));
    EXPECT_FALSE(shown_.back().summary.isAnchored);
    // The second entry came out of the timeline already computed; passing a transition does not
    // read the store again.
    EXPECT_EQ(host_.reloads(), 1);
}

// --- View -----------------------------------------------------------------------------

TEST(StatusWidgetView, DrawsEveryEntryAtBothSizesAndCountsDownOnlyWhileOpen) {
    // Each window test registers the fonts itself, so it also works when run alone in its own
    // process.
    WidgetFonts::registerFonts();
    ManualClock clock(at(10, 0), 0, newYork);
    MemoryDefaultsStore defaults;
    WidgetWindow window(clock, defaults, [] {});
    StatusWidgetView& view = window.view();
    view.setEntry(StatusProvider::placeholder(at(10, 0)));
    window.show();
    // Medium comes last on purpose: the checks after the loop, including the family read back from
    // the defaults, rely on it.
    for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium}) {
        window.setFamily(family);
        QApplication::processEvents();
        EXPECT_EQ(window.width(), sizeOf(family).width);
        const QImage image = window.grab().toImage();
        EXPECT_FALSE(image.isNull());
        // Left beside the build for a look: ui-renders/status-widget-<size>.png.
        QDir().mkpath(QStringLiteral("ui-renders"));
        image.save(QStringLiteral("ui-renders/status-widget-%1.png")
                       .arg(family == WidgetFamily::small ? "small" : "medium"));
    }
    EXPECT_EQ(view.bigLine(), "1:00:00");
    EXPECT_TRUE(view.isCounting());
    clock.setNow(at(10, 0, 30));
    // No events run between moving the clock and this check, so bigLine works out the remaining
    // time when called: one hour less 30 seconds is 59:30.
    EXPECT_EQ(view.bigLine(), "59:30");

    view.setEntry(StatusEntry{at(10, 0), {}});
    EXPECT_FALSE(view.isCounting());
    EXPECT_EQ(view.summaryText(),
              QStringLiteral("Kestrova · Nothing managed · Open Kestrova to add apps."));
    EXPECT_EQ(WidgetPlacement::read(defaults).family, WidgetFamily::medium);
}

// Each second of the countdown draws its own line again and nothing else, and the
// widget looks as one drawn whole at that moment.
TEST(StatusWidgetView, EachSecondOfTheCountdownRedrawsOnlyItsLine) {
    WidgetFonts::registerFonts();
    ManualClock clock(at(10, 0), 0, newYork);
    MemoryDefaultsStore defaults;
    WidgetWindow window(clock, defaults, [] {});
    StatusWidgetView& view = window.view();
    view.setEntry(StatusProvider::placeholder(at(10, 0)));
    window.show();
    const auto shows = [&](const QString& text) {
        return std::ranges::any_of(view.drawnLines(),
                                   [&](const auto& line) { return line.text == text; });
    };
    // Waits for the first full paint. The baseline counts below would mean nothing if they were
    // taken before it.
    ASSERT_TRUE(pumpUntil([&] { return shows(QStringLiteral("1:00:00")); }));
    const int backdrops = view.backdropPaints();
    const std::size_t lines = view.drawnLines().size();
    for (const char* text : {"59:59", "59:58"}) {
        clock.advance(1);
        ASSERT_TRUE(pumpUntil([&] { return shows(QString::fromLatin1(text)); })) << text;
    }
    // An unchanged backdrop count means that neither tick repainted the whole widget, and an
    // unchanged line count means that a redrawn line replaces its old record instead of adding
    // one.
    EXPECT_EQ(view.backdropPaints(), backdrops);
    EXPECT_EQ(view.drawnLines().size(), lines);

    // A second window with the same entry and clock, now at 10:00:02, is painted from scratch.
    // Comparing the images pixel by pixel exposes leftovers of old digits that the paint counts
    // would miss.
    WidgetWindow fresh(clock, defaults, [] {});
    fresh.view().setEntry(StatusProvider::placeholder(at(10, 0)));
    fresh.show();
    QApplication::processEvents();
    EXPECT_EQ(view.grab().toImage(), fresh.view().grab().toImage());
}

// The widget's menu pops up and the program goes on (no loop of its own waits for it);
// each of its items does its work.
TEST(StatusWidgetMenu, PopsUpWithoutWaitingAndEachItemActs) {
    WidgetFonts::registerFonts();
    ManualClock clock(at(10, 0), 0, newYork);
    MemoryDefaultsStore defaults;
    bool removed = false;
    WidgetWindow window(clock, defaults, [&removed] { removed = true; });
    window.view().setEntry(StatusProvider::placeholder(at(10, 0)));
    window.show();
    // Sends the context menu event straight to the window and returns the menu that appears, or
    // null once the pump's limit has passed.
    const auto openMenu = [&window]() -> QMenu* {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                                window.mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(&window, &event);  // returns: the menu does not wait
        QMenu* shown = nullptr;
        pumpUntil([&] {
            for (QMenu* menu : window.findChildren<QMenu*>()) {
                // A closed menu can still be a child of the window while it waits for deletion, so
                // visibility picks out the one just opened.
                if (menu->isVisible()) {
                    shown = menu;
                }
            }
            return shown != nullptr;
        });
        return shown;
    };
    const auto item = [](QMenu* menu, const QString& text) -> QAction* {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    };
    const struct {
        QString text;
        WidgetFamily family;
    } sizes[] = {{QStringLiteral("Small"), WidgetFamily::small},
                 {QStringLiteral("Medium"), WidgetFamily::medium}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.text.toStdString());
        QMenu* menu = openMenu();
        ASSERT_NE(menu, nullptr);
        QAction* action = item(menu, size.text);
        ASSERT_NE(action, nullptr);
        action->trigger();
        // Triggering an action from code does not close its menu, so it is closed here; otherwise
        // the next openMenu could find this one still visible.
        menu->close();
        EXPECT_EQ(WidgetPlacement::read(defaults).family, size.family);
        EXPECT_EQ(window.width(), sizeOf(size.family).width);
    }
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QAction* remove = item(menu, QStringLiteral("Remove from Desktop"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    EXPECT_TRUE(removed);
    menu->close();
    // A closed menu goes: the menus do not pile up under the window.
    EXPECT_TRUE(pumpUntil([&window] {
        // processEvents leaves deferred deletions in the queue when no outer loop is running.
        // Without sending them here, the closed menus would stay children and the wait would run
        // out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.findChildren<QMenu*>().isEmpty();
    }));
}

// At the default top-right place and after each change of size the window stays whole on
// the screen, growing to the left; every line it draws shows whole, clear of the hourglass.
TEST(StatusWidgetFit, StaysOnScreenAtTheRightEdgeAndShowsItsLinesWhole) {
    WidgetFonts::registerFonts();
    ManualClock clock(at(10, 0), 0, newYork);
    MemoryDefaultsStore defaults;
    WidgetWindow window(clock, defaults, [] {});
    // The defaults are empty, so present has no stored position to use and puts the window at its
    // default place.
    window.present();
    ASSERT_TRUE(pumpUntil([&] { return window.isVisible(); }));
    const QRect area = window.screen()->availableGeometry();
    // QRect::right() is one less than left plus width, but both sides use it, so the difference is
    // the true gap in pixels.
    const int rightGap = area.right() - window.geometry().right();
    EXPECT_TRUE(area.contains(window.geometry()));
    EXPECT_LE(rightGap, 32);
    const struct {
        const char* name;
        StatusEntry entry;
    } entries[] = {{"empty", StatusEntry{at(10, 0), {}}},
                   {"open", StatusProvider::placeholder(at(10, 0))}};
    for (const auto& shown : entries) {
        window.view().setEntry(shown.entry);
        // Going through the sizes twice covers both growing and shrinking, and would show a drift
        // that builds up with repeated changes. Ending on small sets up the last check of the
        // test.
        for (WidgetFamily family : {WidgetFamily::medium, WidgetFamily::small, WidgetFamily::medium,
                                    WidgetFamily::small}) {
            const QString size = family == WidgetFamily::small ? "small" : "medium";
            SCOPED_TRACE(size.toStdString() + " " + shown.name);
            window.setFamily(family);
            QApplication::processEvents();
            EXPECT_EQ(window.width(), sizeOf(family).width);
            EXPECT_TRUE(area.contains(window.geometry()));
            // An equal gap after each change means that the right edge stays put and the left edge
            // takes up the difference in width.
            EXPECT_EQ(area.right() - window.geometry().right(), rightGap);
            const QImage image = window.grab().toImage();
            QDir().mkpath(QStringLiteral("ui-renders/fit"));
            image.save(QStringLiteral("ui-renders/fit/status-widget-%1-%2.png").arg(size, shown.name));
            const StatusWidgetView& view = window.view();
            // With no lines recorded, the loop below would pass without checking anything.
            ASSERT_FALSE(view.drawnLines().empty());
            for (const StatusWidgetView::DrawnLine& line : view.drawnLines()) {
                // U+2026 is the ellipsis that Qt puts in when it shortens text to fit, so finding
                // it means that a line was cut.
                EXPECT_FALSE(line.text.contains(QChar(0x2026))) << line.text.toStdString();
                EXPECT_TRUE(QRectF(view.rect()).contains(line.rect)) << line.text.toStdString();
                EXPECT_FALSE(line.rect.intersects(view.figureRect())) << line.text.toStdString();
            }
        }
    }
    EXPECT_EQ(WidgetPlacement::read(defaults).family, WidgetFamily::small);
}

}  // namespace widgetprogramtest
}  // namespace
}  // namespace kestrova::widget
