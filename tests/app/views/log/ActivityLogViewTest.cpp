// The activity log page: newest first, plain text, refresh and clear, and a full log.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QTextBlock>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextLayout>

#include "../../QtApplication.h"
#include "app/views/log/ActivityLogText.h"
#include "app/views/log/ActivityLogView.h"
#include "app/views/sheetkit/SheetLabel.h"
#include "core/store/DiagnosticLog.h"
#include "core/store/SharedStore.h"
#include "foundation/Calendar.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova::app {
namespace {
namespace activitylogviewtest {

using Lines = std::vector<std::string>;

// The list is stored oldest first, and shown turns it round, so A, B, C comes back as C, B, A. The
// second half covers read: a missing value and a value of another type both give an empty list, so
// a page can be built on whatever the store holds.
TEST(ActivityLogText, NewestFirstAndAnythingButAListReadsEmpty) {
    EXPECT_EQ(ActivityLogText::shown({}), Lines{});
    EXPECT_EQ(ActivityLogText::shown({"A"}), Lines{"A"});
    EXPECT_EQ(ActivityLogText::shown({"A", "B", "C"}), (Lines{"C", "B", "A"}));

    MemoryDefaultsStore suite;
    EXPECT_EQ(ActivityLogText::read(suite), Lines{});
    // A plain string under the log's key stands for a value of the wrong type. It has to read as
    // no lines, neither as one line nor as a failure.
    suite.set(DiagnosticLog::key, std::string("not a list"));
    EXPECT_EQ(ActivityLogText::read(suite), Lines{});
    suite.set(DiagnosticLog::key, Lines{"A", "B"});
    EXPECT_EQ(ActivityLogText::read(suite), (Lines{"A", "B"}));
    ActivityLogText::clear(suite);
    // Clearing takes the key out of the store instead of leaving an empty list behind, so value
    // has nothing to return.
    EXPECT_FALSE(suite.value(DiagnosticLog::key));
}

// An entry of several lines (a heading and the lines indented under it) reads top to
// bottom; the entries themselves stand newest first.
TEST(ActivityLogText, EachEntryKeepsItsOwnOrder) {
    // One row of the table: the lines in the order they were written and the order expected on the
    // page. The text in what is printed when a row fails, since the rows share one loop.
    struct Case {
        const char* what;
        Lines stored;
        Lines shown;
    };
    // A line belongs to the entry above when both start with the same time and tag and its own
    // text is indented further. In the first row the three t1 lines form one entry and the t2 line
    // another. Swapping the entries puts t2 first and leaves the t1 lines in their written order.
    // The last row shows that indentation without a tag joins nothing.
    const Case cases[] = {
        {"a heading and its block, then a line",
         {"t1 [app] report:", "t1 [app]   one", "t1 [app]   two", "t2 [app] later"},
         {"t2 [app] later", "t1 [app] report:", "t1 [app]   one", "t1 [app]   two"}},
        {"two blocks",
         {"t1 [app] first:", "t1 [app]   a", "t2 [app] second:", "t2 [app]   b"},
         {"t2 [app] second:", "t2 [app]   b", "t1 [app] first:", "t1 [app]   a"}},
        {"another process's indented line is an entry of its own",
         {"t1 [app] report:", "t2 [widget]   aside"},
         {"t2 [widget]   aside", "t1 [app] report:"}},
        {"an indented first line has nothing above to join",
         {"t1 [app]   orphan", "t2 [app] next"},
         {"t2 [app] next", "t1 [app]   orphan"}},
        {"lines without a tag stand alone", {"  A", "  B"}, {"  B", "  A"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ActivityLogText::shown(c.stored), c.shown) << c.what;
    }
}

// Gives each test an application object and an empty store of its own, so lines stored by one test
// cannot show up in another.
class ActivityLogViewTest : public ::testing::Test {
protected:
    // The comma expression runs ensureApplication while the fixture is being constructed, before a
    // test body can create a widget, which Qt does not allow without an application. The bool
    // merely gives the call a member to initialise.
    bool application_ = (testing::ensureApplication(), true);
    MemoryDefaultsStore suite;
};

// The page copies the log when it is built and again on refresh; a change in the store alone does
// not reach it. Clear is different: it empties the store and the page in one step.
TEST_F(ActivityLogViewTest, ShowsASnapshotUntilRefreshAndClearEmptiesAtOnce) {
    suite.set(DiagnosticLog::key, Lines{"A <b>bold</b>", "B", "C"});
    // The back callback holds this counter by reference, so it is declared before the view and
    // outlives it.
    int backs = 0;
    ActivityLogView view(suite, QStringLiteral("Diagnostics"), [&] { ++backs; });
    EXPECT_EQ(view.backButton()->text(), QStringLiteral("Diagnostics"));
    // Markup in a line is shown as written.
    EXPECT_EQ(view.shownText(), QStringLiteral("C\nB\nA <b>bold</b>"));
    // The view is not shown in this test, so isVisible would be false for its children whatever
    // their state. isHidden tells whether the widget itself was hidden.
    EXPECT_TRUE(view.emptyText()->isHidden());

    // D goes into the store behind the page's back. The text must stay as it was until the refresh
    // click below.
    suite.set(DiagnosticLog::key, Lines{"A <b>bold</b>", "B", "C", "D"});
    EXPECT_EQ(view.shownText(), QStringLiteral("C\nB\nA <b>bold</b>"));
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(view.shownText().startsWith(QStringLiteral("D\nC")));

    QTest::mouseClick(view.clearButton(), Qt::LeftButton);
    EXPECT_FALSE(suite.value(DiagnosticLog::key));
    EXPECT_TRUE(view.entries().empty());
    // No refresh comes between the click and these checks: clear itself swaps the lines for the
    // empty text.
    EXPECT_FALSE(view.emptyText()->isHidden());
    EXPECT_TRUE(view.lines()->isHidden());
    QTest::mouseClick(view.refreshButton(), Qt::LeftButton);
    EXPECT_FALSE(view.emptyText()->isHidden());
    QTest::mouseClick(view.clearButton(), Qt::LeftButton);  // nothing to remove
    EXPECT_EQ(view.emptyText()->text(), QStringLiteral("Nothing logged yet."));

    QTest::mouseClick(view.backButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

// Lines as the program writes them: a report under its heading, then a later line.
TEST_F(ActivityLogViewTest, AReportWrittenUnderItsHeadingReadsTopToBottom) {
    // The clock stands still until it is advanced, so the heading and its two indented lines get
    // the same time. That shared stamp is what lets them be read as one entry.
    ManualClock clock{*Calendar("UTC").date({2026, 12, 14, 10, 0, 0, 0}), 50000, "UTC", "en_US"};
    MemorySystemLog systemLog;
    SharedStore store{suite, clock, systemLog, SharedStore::applicationIdentifier()};
    store.log("web filter diagnostics (asked):");
    store.log("  service: active");
    store.log("  rules: 3");
    clock.advance(1);
    store.log("enforce: launch pass");
    ActivityLogView view(suite, QStringLiteral("Settings"), {});
    QStringList messages;
    for (const QString& line : view.shownText().split(QLatin1Char('\n'))) {
        // Drops the stamp and tag by keeping what follows the first closing bracket and space.
        // Just one space goes with the bracket, so a message's own indentation survives and can be
        // compared.
        messages << line.section(QStringLiteral("] "), 1);
    }
    // The later line comes first as the newest entry. The report follows with its heading still
    // above its two lines, where a plain reversal would have put the rules line on top.
    EXPECT_EQ(messages, (QStringList{QStringLiteral("enforce: launch pass"),
                                     QStringLiteral("web filter diagnostics (asked):"),
                                     QStringLiteral("  service: active"),
                                     QStringLiteral("  rules: 3")}));
}

// The lines keep the sheets' sides: they start 20 from the page's left edge and wrap 20
// before its right one, short or long.
TEST_F(ActivityLogViewTest, LinesKeepTheSheetsSides) {
    // Forty numbered words make a line of 278 characters, far too long for one row of a page 520
    // wide, so it has to wrap.
    std::string longLine = "enforce:";
    for (int n = 0; n < 40; ++n) {
        longLine += " word" + std::to_string(n);
    }
    suite.set(DiagnosticLog::key, Lines{longLine, "short"});
    ActivityLogView view(suite, QStringLiteral("Settings"), {});
    view.resize(520, 560);
    view.show();
    // Positions are meaningful once the view has been shown and its pending layout events have
    // run.
    QApplication::processEvents();
    QPlainTextEdit& lines = *view.lines();
    // The newest line stands first, so the first block is the short line and the last one the long
    // line. Between them they cover both an unwrapped and a wrapped line.
    for (const QTextBlock& block : {lines.document()->firstBlock(), lines.document()->lastBlock()}) {
        QTextCursor at(block);
        // cursorRect answers in the viewport's coordinates. Mapping it to the view includes the
        // margins around the text, which are part of the side being measured.
        const QPoint start = lines.viewport()->mapTo(&view, lines.cursorRect(at).topLeft());
        EXPECT_NEAR(start.x(), pageSide, 1) << block.text().toStdString();
        const QTextLine first = block.layout()->lineAt(0);
        // naturalTextWidth is the width the row's text takes up, not the width it was offered.
        // Start plus width is therefore the right end of the text, with one pixel allowed for
        // rounding.
        EXPECT_LE(start.x() + first.naturalTextWidth(), view.width() - pageSide + 1)
            << block.text().toStdString();
    }
}

TEST_F(ActivityLogViewTest, AFullLogIsOneTextLineByLine) {
    Lines full;
    for (std::size_t n = 0; n < DiagnosticLog::capacity; ++n) {
        full.push_back("line " + std::to_string(n));
    }
    suite.set(DiagnosticLog::key, full);
    ActivityLogView view(suite, QStringLiteral("Settings"), {});
    view.resize(520, 560);
    view.show();
    // One text block for each entry shows that nothing was merged, split or dropped on the way to
    // the page.
    EXPECT_EQ(view.lines()->document()->blockCount(), int(DiagnosticLog::capacity));
    EXPECT_EQ(view.lines()->document()->firstBlock().text(), QStringLiteral("line 299"));
    EXPECT_EQ(view.lines()->document()->lastBlock().text(), QStringLiteral("line 0"));
    // The lines draw in the bundled monospaced face, not a fallback.
    const QFontInfo drawn(view.lines()->font());
    // QFontInfo reports the font Qt actually found, while QFont would repeat the requested name
    // even if another face were drawn.
    EXPECT_EQ(drawn.family(), QStringLiteral("Geist Mono"));
    EXPECT_EQ(drawn.styleName(), QStringLiteral("Regular"));
}

}  // namespace activitylogviewtest
}  // namespace
}  // namespace kestrova::app
