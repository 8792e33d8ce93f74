// Screens at the size a user meets them, measured: every text shows whole, every piece
// lies inside its window and every window inside the screen. Each test leaves its
// picture under ui-renders/fit for a look.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <set>

#include "../../ui/TestSupport.h"
#include "../model/ModelFixture.h"
#include "FitCheck.h"
#include "MissingSymbols.h"
#include "app/views/adding/CompanionSheet.h"
#include "ui/ElidedLabel.h"
#include "app/views/applyrule/ApplyRuleSheet.h"
#include "app/catalogue/InstalledApp.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/editor/WeekSheet.h"
#include "app/views/editor/WindowsCard.h"
#include "app/views/hero/TargetHero.h"
#include "app/views/home/FilterField.h"
#include "app/views/home/HomeToolbar.h"
#include "app/views/home/HomeView.h"
#include "app/views/home/RootView.h"
#include "app/views/list/RulesList.h"
#include "app/views/list/RulesRow.h"
#include "app/views/onboarding/OnboardingView.h"
#include "app/views/pending/PendingSheet.h"
#include "app/views/settings/SettingsSheet.h"
#include "app/views/sheetkit/ToggleSwitch.h"
#include "core/link/AnchorCloud.h"
#include "core/link/DeviceLink.h"
#include "core/policy/TimeFormat.h"
#include "core/setup/ConfigExport.h"
#include "ui/AddChoicePopover.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/Footnote.h"
#include "ui/LivingHourglass.h"
#include "ui/OverlayScrollBar.h"
#include "ui/ProminentButton.h"
#include "ui/SuggestionOffer.h"
#include "ui/WeekGrid.h"

namespace kestrova::app {
namespace {
namespace screenfittest {

using testing::app;
using testing::rule;
using testing::uuid;

// The kit's widgets carry no meta-object of their own, so findChild cannot tell them
// from their Qt base: look them up by their C++ type.
template <class Kind>
std::vector<Kind*> all(const QWidget& root) {
    // findChildren walks the whole tree below `root`, hidden widgets included, but not `root`
    // itself. With no match the vector comes back empty, so callers assert its size before taking
    // front(). The pointers stay owned by the widget tree and are good only while it lives.
    std::vector<Kind*> found;
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (auto* typed = dynamic_cast<Kind*>(child)) {
            found.push_back(typed);
        }
    }
    return found;
}

// Global coordinates let widgets with different parents be compared. The size is the widget's own,
// so for a window this leaves out the frame, unlike frameGeometry().
QRect globalRect(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

// A label's text shows whole: on one line it is as wide as the text and as tall as a
// line; wrapped, as tall as its lines at its width.
void expectWhole(const QLabel& label) {
    // The room is what the margins leave for text. Only the one-line case uses it: a wrapped label
    // is compared by its full height, because heightForWidth counts the margins in as well.
    const QRect room = label.contentsRect();
    const QFontMetrics metrics = label.fontMetrics();
    if (label.wordWrap()) {
        EXPECT_GE(label.height(), label.heightForWidth(label.width())) << label.text().toStdString();
    } else {
        EXPECT_LE(metrics.horizontalAdvance(label.text()), room.width()) << label.text().toStdString();
        EXPECT_GE(room.height(), metrics.height()) << label.text().toStdString();
    }
}

// Every visible label under `widget` shows whole, and lies inside `clip`'s rectangle.
void expectLabelsWholeIn(const QWidget& widget, const QWidget& clip) {
    // The search is recursive, so labels nested in rows and cards are met too. Hidden and empty
    // labels are passed over, since a label with no text may rightly have no size.
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&clip) || label->text().isEmpty()) {
            continue;
        }
        expectWhole(*label);
        EXPECT_TRUE(globalRect(clip).contains(globalRect(*label))) << label->text().toStdString();
    }
}

// The name becomes the file name, so a second picture under the same name replaces the first;
// tests that loop put the width, count or case name into it. mkpath succeeds when the folder is
// already there.
void keep(QWidget& widget, const QString& name) {
    const QString folder = test::renderDirectory() + QStringLiteral("/fit");
    QDir().mkpath(folder);
    widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The area left by panels and docks on the screen that holds the widget, not on the primary
// screen, so the checks hold on a multi-screen desktop.
QRect available(const QWidget& widget) {
    return widget.screen()->availableGeometry();
}

// Adds a home window to the model fixture. Tests of the whole home call makeHome(); tests of one
// sheet or editor call make() and build the widget themselves, leaving `root` null.
class ScreenFit : public testing::ModelTest {
protected:
    // Both defaults are written before the model and the root view are made, so that the two are
    // built with onboarding marked done and the rules half chosen. The home's tests click straight
    // into the toolbar and the list without passing other screens first.
    void makeHome(const SharedState& state) {
        defaults.set(AppModel::onboardedKey, true);
        defaults.set(AppModel::startHalfKey, std::string("rules"));
        make(state);
        root = std::make_unique<RootView>(*model, notifications);
    }
    // Dereferences `root`, so makeHome() must have run in the same test.
    HomeView& home() const { return *root->home(); }
    // Odd numbers get a rule of 60 and even ones none: targets(3) gives apps 1 and 3 with a rule
    // and app 2 without, so a list of two or more shows both kinds of row.
    static SharedState targets(int count) {
        SharedState state;
        for (int n = 1; n <= count; ++n) {
            // The optional is spelled out because a rule and std::nullopt have no common type for
            // the two arms of the conditional.
            state.config.targets.push_back(app(n, n % 2 ? std::optional(rule(60)) : std::nullopt));
        }
        return state;
    }
    // The root view was built over the model and the notifications of the base fixture, so it is
    // destroyed while both still exist.
    ~ScreenFit() override { root.reset(); }

    std::unique_ptr<RootView> root;
};

// --- The add popover --------------------------------------------------------------------

// Below the button, centred on it unless the screen's edge stops it, and whole on screen.
void expectPopoverPlaced(const AddChoicePopover& popover, const QWidget& button) {
    // The screen is taken from the button and not from the popover, so a popover that opened on
    // another screen fails the first check.
    const QRect area = available(button);
    const QRect shown = popover.geometry();
    const QRect under = globalRect(button);
    EXPECT_TRUE(area.contains(shown)) << "popover " << shown.x() << "," << shown.y() << " "
                                      << shown.width() << "x" << shown.height();
    EXPECT_EQ(shown.width(), AddChoicePopover::popoverWidth);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1. A button at y 10 and
    // 20 tall has its bottom at 29, and the popover must start at 30, touching it without overlap.
    EXPECT_EQ(shown.top(), under.bottom() + 1);
    // Never past its window's sides, where the window is wide enough to hold it.
    const QRect window = button.window()->frameGeometry();
    // A window narrower than the popover cannot hold it, so only the screen's bounds apply then.
    if (window.width() >= shown.width()) {
        EXPECT_GE(shown.left(), window.left());
        EXPECT_LE(shown.right(), window.right());
    }
    // One pixel of slack, because the centre of a rectangle is rounded to a whole pixel and an odd
    // and an even width cannot share an exact middle.
    const bool centred = std::abs(shown.center().x() - under.center().x()) <= 1;
    // Being off centre is accepted only when the popover rests exactly against a side of the
    // screen or of the window. A popover shifted by some other amount fails the check that
    // follows.
    const bool atAnEdge = shown.left() == area.left() || shown.right() == area.right() ||
                          shown.left() == window.left() || shown.right() == window.right();
    EXPECT_TRUE(centred || atAnEdge);
    // A strip one pixel high, as wide as the button, at the popover's top. Meeting it proves that
    // a popover pushed in by an edge still has some part straight below its button.
    EXPECT_TRUE(shown.intersects(QRect(under.left(), shown.top(), under.width(), 1)));
    for (AddChoice choice : AddChoices::allCases) {
        const AddChoicePopover::Row* row = popover.row(choice);
        EXPECT_TRUE(popover.rect().contains(row->geometry()));
        EXPECT_TRUE(QRectF(row->rect()).contains(row->textRect()));
        // 0x2026 is the ellipsis. The lines are joined first, so a caption cut short on any of its
        // lines is caught.
        EXPECT_FALSE(row->captionLines().join(QString()).contains(QChar(0x2026)));
    }
}

TEST_F(ScreenFit, AddPopoverStaysWholeOnScreenOverAMaximisedWindow) {
    makeHome(targets(3));
    root->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    // The layout and the window's final size arrive as events, so they are handled before anything
    // is measured. The other tests do the same after each show or resize.
    QApplication::processEvents();
    // Only a run whose platform string names a configuration file has a screen of known width; on
    // any other platform the width is whatever the machine has, and the remaining checks are
    // written relative to it.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").contains(QStringLiteral("configfile"))) {
        EXPECT_EQ(root->screen()->geometry().width(), 1280);  // the screen it was found at
    }
    EXPECT_TRUE(available(*root).contains(root->geometry()));
    QToolButton* add = home().toolbar()->addButton();
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_NE(home().addChoice(), nullptr);
    ASSERT_TRUE(home().addChoice()->isVisible());
    expectPopoverPlaced(*home().addChoice(), *add);
    keep(*home().addChoice(), QStringLiteral("add-popover-maximised"));
    // Closed again so that the next click on the button opens it afresh, placed for the window's
    // new position.
    home().addChoice()->close();

    // A smaller window away from the screen's edges, where the screen holds one: the
    // popover keeps inside it (it hung past the window's right edge).
    if (available(*root).width() >= 900 + 2 * 40) {
        // The window leaves the maximised state before it is resized and moved, so that the new
        // geometry applies to a normal window.
        root->showNormal();
        root->resize(900, 600);
        // The margin of 40 on each side is what the condition above reserves: 900 + 2 * 40 = 980
        // pixels of free width. With that room the window touches neither side, so only its own
        // edges can hold the popover in.
        root->move(available(*root).left() + 40, available(*root).top() + 40);
        QApplication::processEvents();
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_TRUE(home().addChoice()->isVisible());
        expectPopoverPlaced(*home().addChoice(), *add);
        home().addChoice()->close();
    }

    // A smaller window against the screen's right edge: the popover moves in.
    root->showNormal();
    root->resize(900, 600);
    // right() is the last column inside, hence the + 1. On a free area from 0 to 1279 with a frame
    // 900 wide, the window moves to 1280 - 900 = 380 and covers 380 to 1279, flush with the edge.
    // The frame's width is used because move() places the frame.
    root->move(available(*root).right() + 1 - root->frameGeometry().width(), 40);
    QApplication::processEvents();
    QTest::mouseClick(add, Qt::LeftButton);
    ASSERT_TRUE(home().addChoice()->isVisible());
    expectPopoverPlaced(*home().addChoice(), *add);
    home().addChoice()->close();
}

// --- The companion sheet -------------------------------------------------------------

std::vector<CompanionItem> companions(int count) {
    // Hosts are numbered from 1, so each row has its own identity and title:
    // clips1.video.example.com, clips2 and so on. A count of 0 gives an empty offer.
    std::vector<CompanionItem> items;
    for (int n = 1; n <= count; ++n) {
        const std::string host = "clips" + std::to_string(n) + ".video.example.com";
        items.push_back({TargetKind::host(host), host, std::string(CompanionOffer::siteSubtitle)});
    }
    return items;
}

// Two long hosts alike but for their domains are offered: each row, shortened, still shows
// the end of its host, so the user sees which sites a switch blocks.
TEST_F(ScreenFit, ACompanionHostShortenedKeepsItsDomain) {
    make(SharedState{});
    Target added;
    added.kind = TargetKind::macApp("org.example.Player");
    added.nickname = "Player";
    // The hosts share this start, so a label shortened at its end would show the same text for
    // both rows, which is the case to rule out.
    const std::string start = "a-remarkably-long-subdomain-for-testing.clips.video.";
    std::vector<CompanionItem> items;
    for (const std::string domain : {"example-one.com", "example-two.net"}) {
        items.push_back({TargetKind::host(start + domain), start + domain, std::string(CompanionOffer::siteSubtitle)});
    }
    CompanionSheet sheet(added, items, {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QApplication::processEvents();
    for (const CompanionItem& item : items) {
        const QString host = QString::fromStdString(item.title);
        const ElidedLabel* shown = nullptr;
        // The row's label is found by its full name, because its text() may already be the
        // shortened form and would not equal the host.
        for (const QLabel* any : sheet.findChildren<QLabel*>()) {
            const auto* label = dynamic_cast<const ElidedLabel*>(any);
            if (label != nullptr && label->name() == host)
                shown = label;
        }
        ASSERT_NE(shown, nullptr) << item.title;
        // Without shortening, the check below would hold for any label that shows its whole text,
        // so the case would prove nothing. A wider sheet needs a longer host here.
        ASSERT_TRUE(shown->shortened()) << "the case needs a host too long for its row";
        // The last 12 characters reach past the ending into the distinct part: "mple-one.com" for
        // the first host and "mple-two.net" for the second.
        EXPECT_TRUE(shown->text().endsWith(host.right(12))) << shown->text().toStdString();
    }
}

TEST_F(ScreenFit, CompanionSheetShowsUpToFourRowsWholeAndScrollsTheRest) {
    make(SharedState{});
    Target added;
    added.kind = TargetKind::macApp("org.example.Player");
    added.nickname = "Player";
    // One and two rows lie under the limit of four, four sits on it, and five is the first count
    // that has to scroll.
    for (const int count : {1, 2, 4, 5}) {
        SCOPED_TRACE(count);
        CompanionSheet sheet(added, companions(count), {});
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        QApplication::processEvents();
        keep(sheet, QStringLiteral("companion-%1").arg(count));
        // A lower bound, not an exact height: the sheet may grow beyond the computed height when
        // its words need more lines in the font in use.
        EXPECT_GE(sheet.height(), CompanionOffer::height(std::size_t(count)));
        EXPECT_TRUE(available(sheet).contains(sheet.geometry()));

        auto* scroll = sheet.content()->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        const QWidget* view = scroll->viewport();
        // One switch for each item, in the order of the items; the loop below relies on it when it
        // takes index i for row i.
        ASSERT_EQ(sheet.switches().size(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            const ToggleSwitch* toggle = sheet.switches()[std::size_t(i)];
            const QWidget* row = toggle->parentWidget();
            EXPECT_TRUE(toggle->isOn());
            // A row counts as whole only if all of it lies in the viewport. With five items the
            // fifth row, index 4, must be cut or out of sight, and the first four must not be.
            const bool whole = globalRect(*view).contains(globalRect(*row));
            EXPECT_EQ(whole, i < 4) << "row " << i;
            if (i < 4) {
                // Only for the rows that should be whole: the labels of a fifth row are expected
                // to lie outside the viewport and would fail.
                expectLabelsWholeIn(*row, *view);
            }
        }
        ASSERT_EQ(all<OverlayScrollBar>(*scroll).size(), 1U);
        const OverlayScrollBar* bar = all<OverlayScrollBar>(*scroll).front();
        EXPECT_EQ(bar->isVisible(), count > 4);
        // The scroll area keeps its stock bar for the scrolling itself but must not show it, or
        // two bars would stand side by side.
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        // The words above and below the list, and the buttons, show whole.
        for (QWidget* piece : {static_cast<QWidget*>(sheet.addButton()),
                               static_cast<QWidget*>(sheet.skipButton())}) {
            EXPECT_TRUE(globalRect(sheet).contains(globalRect(*piece)));
        }
        ASSERT_EQ(all<Footnote>(*sheet.content()).size(), 1U);
        const Footnote* note = all<Footnote>(*sheet.content()).front();
        EXPECT_TRUE(globalRect(sheet).contains(globalRect(*note)));
        // heightForWidth() returns -1 for a widget whose height does not depend on its width, so
        // the comparison means something only when the note says it does.
        if (note->hasHeightForWidth()) {
            EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        }
        // Direct children only: these are the sheet's own words. Labels inside the list belong to
        // the rows, were measured above, and may rightly be scrolled out of sight.
        for (const QLabel* label : sheet.content()->findChildren<QLabel*>(
                 QString(), Qt::FindDirectChildrenOnly)) {
            expectWhole(*label);
            EXPECT_TRUE(globalRect(sheet).contains(globalRect(*label)));
        }
    }
}

// --- The apply-rule sheet ------------------------------------------------------------

TEST_F(ScreenFit, ApplyRuleRowsDrawTheirMarkTickedOrNot) {
    // Made before the sheet, so that it is in place while the rows are built and drawn; its names
    // are read at the end and must be an empty set.
    const test::MissingSymbols missing;
    ApplyRuleSheet sheet({app(1, rule(30)), app(2)}, rule(60), Config{}, calendar, {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // One row is clicked and the other left as it opened, so the loop below meets a mark in both
    // states.
    sheet.rows()[1]->click();
    QApplication::processEvents();
    keep(sheet, QStringLiteral("apply-rule"));
    for (const ApplyRuleRow* row : sheet.rows()) {
        const QLabel* mark = nullptr;
        for (const QLabel* label : row->findChildren<QLabel*>()) {
            // The mark is told from the row's text labels by carrying a pixmap.
            if (!label->pixmap().isNull()) {
                mark = label;
            }
        }
        ASSERT_NE(mark, nullptr);
        // A pixmap can be there and still be blank, so its drawn pixels are counted. The small
        // threshold asks for a visible shape and not for an exact one, which would vary with the
        // scale of the screen.
        EXPECT_GT(test::pixelsOtherThan(mark->pixmap().toImage(), 0), 20);
    }
    EXPECT_EQ(missing.names(), std::set<std::string>{});
}

// --- Long names -------------------------------------------------------------------------

constexpr const char* longHost =
    "a-remarkably-long-subdomain-for-testing.news.example-publishing-group.com";
// This name has spaces where a line can break; the host above has none, so the two put different
// strain on a layout.
constexpr const char* longName = "My terminal that I should really stop opening at night";

// Each fault is added as a failure of its own that does not stop the test, so one run lists
// everything that does not fit.
void expectFits(const QWidget& window) {
    for (const std::string& fault : test::fitFaults(window)) {
        ADD_FAILURE() << fault;
    }
}

// The one label under `widget` whose text or accessible name is `name`.
const QLabel* labelNaming(const QWidget& widget, const QString& name) {
    // A shortened label no longer has the full name as its text, but keeps it as its accessible
    // name, so either one counts. The first match in the tree is returned, and null when there is
    // none, which callers assert against.
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->text() == name || label->accessibleName() == name) {
            return label;
        }
    }
    return nullptr;
}

// A long name is shortened with "…" in its row, the whole of it in the tooltip and the
// accessible name, and no row is wider than its list: every tick stays in sight.
TEST_F(ScreenFit, ApplyRuleRowsStayInsideTheSheetWithALongHost) {
    Target long_ = testing::site(3, longHost);
    long_.rule = rule(30);
    // The order of the targets is the order of the rows: the long host is rows()[1], which the
    // checks at the end rely on.
    ApplyRuleSheet sheet({app(1, rule(30)), long_}, rule(60), Config{}, calendar, {});
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QApplication::processEvents();
    keep(sheet, QStringLiteral("apply-rule-long-host"));
    expectFits(sheet);
    auto* scroll = sheet.content()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    for (const ApplyRuleRow* row : sheet.rows()) {
        // Only the right edges are compared: a row further down may lie below the viewport and be
        // scrolled to, while one that is too wide would push its tick out of sight.
        EXPECT_LE(globalRect(*row).right(), globalRect(*scroll->viewport()).right());
    }
    const ApplyRuleRow* row = sheet.rows()[1];
    EXPECT_EQ(row->accessibleName(), QString::fromLatin1(longHost));
    // Finding a label by the full host already shows that the label carries the whole name; the
    // next check shows that its text is the shortened one.
    const QLabel* name = labelNaming(*row, QString::fromLatin1(longHost));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    // The row's children let the pointer through: the row holds the tooltip.
    EXPECT_EQ(test::tipShows(row->toolTip()), QString::fromLatin1(longHost));
}

// --- Sheets filled to the brim -----------------------------------------------------------

// A host as long as one may be, 253 characters, with no place a line may break.
std::string longestHost(int n) {
    // Two digits and 61 letters make 63 characters, the longest label DNS allows, and the digits
    // keep the hosts apart. `n` has to stay between 0 and 99, since a third digit would make the
    // first label too long.
    std::string host = (n < 10 ? "0" : "") + std::to_string(n) + std::string(61, 'q');
    // Each turn adds a dot and 63 letters: the length goes 63, 127, 191, 255, and the loop stops
    // as it passes 249.
    while (host.size() < 249) {
        host += "." + std::string(63, 'q');
    }
    // Cut from 255 to 249 to leave room for ".com", which gives 253. The cut falls inside the last
    // run of letters, so no dot is left standing before the ending.
    host.resize(249);
    return host + ".com";
}

// Wholly inside each widget that holds it, up to its window: a list's row inside what
// the list shows.
std::string outOfView(const QWidget& control) {
    // Every ancestor is checked and not just the window, because a scroll area's viewport clips
    // its rows: a control may lie within the window's rectangle and still be scrolled out of
    // sight. An empty string means it is in view.
    for (const QWidget* up = control.parentWidget(); up != nullptr; up = up->parentWidget()) {
        const QRect here(control.mapTo(up, QPoint(0, 0)), control.size());
        if (!up->rect().contains(here)) {
            return test::describe(control) + " at " + std::to_string(here.x()) + "," +
                   std::to_string(here.y()) + " outside " + test::describe(*up) + " " +
                   std::to_string(up->width()) + "x" + std::to_string(up->height());
        }
        // The window itself has been checked by now. A sheet may have a parent window of its own,
        // whose bounds say nothing about what the sheet shows.
        if (up->isWindow()) {
            break;
        }
    }
    return {};
}

// The list the sheet shows: the visible scroll area standing tallest.
QScrollArea* shownList(const QWidget& sheet) {
    // A sheet can hold more than one scroll area, for instance on pages that are hidden, so the
    // hidden ones are skipped. Null means that none is visible.
    QScrollArea* tallest = nullptr;
    for (QScrollArea* area : sheet.findChildren<QScrollArea*>()) {
        if (area->isVisibleTo(&sheet) && (tallest == nullptr || area->height() > tallest->height())) {
            tallest = area;
        }
    }
    return tallest;
}

// Each sheet a list scrolls in, filled with the most a user can give it: many waiting
// changes, devices, a big setup file, companions, and names and hosts as long as they
// come, some with nowhere to break. It keeps its size (the companion offer its width; its
// height follows its words), no word runs past its side, and Tab from "Done" with the list
// at its end, and Shift+Tab with it at its top, bring each control into view as it takes
// the focus, reaching every control in the list.
TEST_F(ScreenFit, SheetsFilledToTheBrimKeepTheirSizeAndTheKeysBringEachControlIntoView) {
    SharedState state;
    state.config.targets = {testing::site(1, longestHost(1)), testing::site(2, longHost)};
    for (int n = 3; n <= 8; ++n) {
        // Apps 3 to 8 join the two sites, which makes eight targets in all. The number at the end
        // keeps the long names distinct.
        state.config.targets.push_back(app(n, rule(60)));
        state.config.targets.back().nickname = std::string(longName) + " " + std::to_string(n);
    }
    for (int n = 1; n <= 12; ++n) {
        // The sixth change is of another kind, a new delay, so the list holds both sorts of row.
        // The others spread over the targets: 1 + n % 8 runs from 1 to 8, so n = 7 gives uuid(8)
        // and n = 8 gives uuid(1).
        const PendingKind kind = n == 6 ? PendingKind::setDelay(48)
                                        : PendingKind::setRule(uuid(1 + n % 8), rule(300));
        // Ids from 101 to 112 stay clear of the targets' own, 1 to 8.
        state.pending.push_back({uuid(100 + n), kind, local(12, 14, 9, 0), local(12, 15, 9, n)});
    }
    ASSERT_TRUE(DeviceLink::enroll(link, longestHost(0), clock.now()));
    for (int n = 1; n <= 6; ++n) {
        // Odd devices get an unbroken name of 253 characters, the phone platform and true for the
        // last flag; even ones get the long name with spaces, the mac platform and false. The list
        // so holds both kinds of row.
        const std::string id = "DEVICE" + std::to_string(n);
        const LinkedDevice device{id,
                                  n % 2 ? longestHost(n) : std::string(longName),
                                  n % 2 ? AnchorRecord::Platform::phone
                                        : AnchorRecord::Platform::mac,
                                  clock.now(), clock.now(), n % 2 == 1};
        ASSERT_TRUE(AnchorCloud::write(*cloudDevice, "kestrova.device." + id, device));
    }
    make(state);
    // Runs after the model is made and the six records are written, so that the check finds all of
    // them and the devices page has a list to scroll.
    model->checkLink();

    // A setup file with new hosts, a tighter and a looser rule, an entry that names no
    // website and a version nobody would write; six targets left alone.
    ConfigExport file;
    file.exportedAt = local(12, 10, 21, 15);
    // 124 characters without a space, so the line that shows it cannot be wrapped between words.
    file.appVersion = "1.4-" + std::string(120, 'r');
    for (const int n : {4, 5}) {
        // Targets 4 and 5 sit at indexes 3 and 4 and start with rule(60). In the file the first
        // gets 10 and the second 300, so one change tightens and the other loosens. The remaining
        // six targets are not in the file at all.
        Target changed = state.config.targets[std::size_t(n - 1)];
        changed.rule = rule(n == 4 ? 10 : 300);
        file.targets.emplace_back(changed);
    }
    // Numbers 20 and 21 and the "other-" prefix keep these hosts apart from the two sites already
    // in the setup, so they come in as new.
    for (const std::string& host : {longestHost(20), longestHost(21), "other-" + std::string(longHost)}) {
        ExportedTarget entry;
        entry.kind = ExportedTarget::Kind::website;
        entry.identifier = host;
        entry.rule = rule(45);
        file.targets.push_back(entry);
    }
    ExportedTarget nameless;
    nameless.kind = ExportedTarget::Kind::website;
    nameless.identifier = std::string(200, 'x');
    file.targets.push_back(nameless);
    // The path must be the one that the file panel below answers with.
    files.files["/picked/setup.json"] = file.json();
    // The panel stands in for a file dialog: it calls back at once with the path, so
    // restoreSetup() has the file before it returns and no dialog waits for a user.
    const SettingsSheet::Panels panels{{}, [](QWidget*, const SettingsSheet::Chosen& chosen) {
                                           chosen(QStringLiteral("/picked/setup.json"));
                                       }};

    Target player;
    player.kind = TargetKind::macApp("org.example.Player");
    player.nickname = longName;
    const auto sites = [](std::vector<std::string> hosts) {
        std::vector<CompanionItem> items;
        for (std::string& host : hosts) {
            items.push_back({TargetKind::host(host), host, std::string(CompanionOffer::siteSubtitle)});
        }
        return items;
    };
    std::vector<std::string> many;
    // Eight hosts, numbers 30 to 37, twice what the companion sheet shows whole. Odd numbers give
    // the unbroken longest host, even ones the long host with the number in front.
    for (int n = 30; n < 38; ++n) {
        many.push_back(n % 2 ? longestHost(n) : std::to_string(n) + longHost);
    }

    const struct {
        const char* name;
        // Hands over a new sheet, which the loop takes into a unique_ptr. The sheets are made one
        // at a time as the loop reaches them, so only one of them is open and competing for the
        // focus.
        std::function<SheetFrame*()> make;
        QSize size;  // the height 0 where the words decide it
    } sheets[] = {
        {"pending", [&] { return new PendingSheet(*model); },
         {PendingSheet::width, PendingSheet::height}},
        {"import-review",
         [&] {
             auto* sheet = new SettingsSheet(*model, nullptr, panels);
             sheet->restoreSetup();
             // EXPECT and not ASSERT: the fatal form returns without a value, which a function
             // that returns a sheet does not allow.
             EXPECT_EQ(sheet->page(), SettingsRows::Page::review);
             return sheet;
         },
         {SettingsRows::sheetWidth, SettingsRows::sheetHeight}},
        {"devices",
         [&] {
             auto* sheet = new SettingsSheet(*model, nullptr, panels);
             sheet->showDevices();
             EXPECT_EQ(sheet->page(), SettingsRows::Page::devices);
             return sheet;
         },
         {SettingsRows::sheetWidth, SettingsRows::sheetHeight}},
        {"companion-one",
         [&] { return new CompanionSheet(player, sites({longestHost(9)}), {}); },
         {CompanionOffer::width, 0}},
        {"companion-many", [&] { return new CompanionSheet(player, sites(many), {}); },
         {CompanionOffer::width, 0}},
    };
    for (const auto& each : sheets) {
        SCOPED_TRACE(each.name);
        // Owned for a single turn of the loop, so the sheet closes before the next one opens and
        // takes the focus.
        const std::unique_ptr<SheetFrame> sheet(each.make());
        sheet->show();
        // Waits for an active window, not merely an exposed one: focusWidget() and the key presses
        // below need the sheet to hold the keyboard.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        QApplication::processEvents();
        keep(*sheet, QStringLiteral("brim-%1").arg(QLatin1String(each.name)));
        EXPECT_EQ(sheet->width(), each.size.width());
        if (each.size.height() > 0) {
            EXPECT_EQ(sheet->height(), each.size.height());
        }
        EXPECT_TRUE(available(*sheet).contains(sheet->geometry()));
        expectFits(*sheet);
        // The title names what it offers, shortened with "…" before "Done" is pushed out.
        EXPECT_TRUE(globalRect(*sheet).contains(globalRect(*sheet->doneButton())));

        QScrollArea* list = shownList(*sheet);
        ASSERT_NE(list, nullptr);
        QScrollBar* bar = list->verticalScrollBar();
        // The offer of a single host has one row and need not scroll. For the other sheets a range
        // of 0 would mean that the keys are never asked to bring anything into view.
        if (std::string(each.name) != "companion-one") {
            EXPECT_GT(bar->maximum(), 0) << "the list is longer than the sheet shows";
        }
        std::set<QWidget*> controls;
        for (QWidget* child : list->widget()->findChildren<QWidget*>()) {
            // isVisibleTo() stays true for a control that is merely scrolled away, so the set
            // holds every control in the list that Tab ought to reach, whatever the bar's
            // position.
            if (child->isVisibleTo(sheet.get()) && child->isEnabled() &&
                (child->focusPolicy() & Qt::TabFocus) != 0) {
                controls.insert(child);
            }
        }
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(key == Qt::Key_Tab ? "Tab, the list at its end" : "Shift+Tab, the list at its top");
            sheet->doneButton()->setFocus(Qt::OtherFocusReason);
            // The list starts at the end furthest from where the focus enters: Tab comes in at the
            // top while the list shows its last rows, and Shift+Tab comes in at the bottom while
            // it shows its first. The sheet has to scroll for the control to be seen.
            bar->setValue(key == Qt::Key_Tab ? bar->maximum() : 0);
            std::set<QWidget*> reached;
            // A bound for the case where the focus circles without coming back to "Done"; the loop
            // then ends, and controls that were missed are reported below. A sheet with more than
            // 100 stops needs a higher one.
            for (int step = 0; step < 100; ++step) {
                // The key goes to whatever holds the focus now, as a real key press would, so each
                // step starts from the control the last one reached.
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget* now = QApplication::focusWidget();
                ASSERT_NE(now, nullptr);
                // Back at "Done", the focus has gone once round the sheet.
                if (now == sheet->doneButton()) {
                    break;
                }
                // The set may also hold controls outside the list, such as the sheet's buttons.
                // They have to be in view like the rest, but only those in `controls` are
                // required.
                reached.insert(now);
                if (const std::string hidden = outOfView(*now); !hidden.empty()) {
                    ADD_FAILURE() << hidden;
                }
            }
            for (QWidget* control : controls) {
                EXPECT_TRUE(reached.contains(control)) << test::describe(*control) << " never reached";
            }
        }
    }
}

TEST_F(ScreenFit, EditorTitleShortensALongNameWithAnEllipsis) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    state.config.targets[0].nickname = longName;
    make(state);
    RuleEditor editor(*model, uuid(1));
    editor.resize(760, 900);
    editor.show();
    QApplication::processEvents();
    keep(editor, QStringLiteral("editor-long-name"));
    expectFits(editor);
    // The title shows the cut form, while its tooltip and accessible name keep the whole nickname,
    // as in the rows of the sheets.
    const QLabel* name = editor.header()->name();
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_EQ(test::tipShows(name->toolTip()), QString::fromLatin1(longName));
    EXPECT_EQ(name->accessibleName(), QString::fromLatin1(longName));
}

// --- The suggestion offer -------------------------------------------------------------

TEST_F(ScreenFit, EditorSuggestionsGrowWithTheirSentence) {
    SharedState state;
    // A target without a rule and of an idle use, so that the editor has suggestions to offer.
    state.config.targets = {app(1, std::nullopt, Utility::idle)};
    make(state);
    RuleEditor editor(*model, uuid(1));
    // The same editor is laid out wide and then narrow. At 360 the sentences wrap onto more lines,
    // so an offer with a fixed height would cut them.
    for (const int width : {700, 360}) {
        SCOPED_TRACE(width);
        editor.resize(width, 900);
        editor.show();
        QApplication::processEvents();
        keep(editor, QStringLiteral("editor-suggestion-%1").arg(width));
        // Counts the offers really measured: with none visible the loop would check nothing, and
        // the test must not pass on that.
        int shown = 0;
        for (const SuggestionOffer* offer : all<SuggestionOffer>(editor)) {
            if (!offer->isVisibleTo(&editor) || offer->text().isEmpty()) {
                continue;
            }
            ++shown;
            EXPECT_GE(offer->height(), offer->heightForWidth(offer->width()))
                << offer->text().toStdString();
            EXPECT_TRUE(test::inside(offer->textRect(), *offer)) << offer->text().toStdString();
        }
        EXPECT_GT(shown, 0);
    }
}

TEST_F(ScreenFit, EditorScrollsWithTheKitsThinBarNotTheStockOne) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};
    make(state);
    RuleEditor editor(*model, uuid(1));
    // Short enough that the editor's content does not fit, since the thin bar is expected to show.
    editor.resize(760, 560);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QApplication::processEvents();
    keep(editor, QStringLiteral("editor-scroll-bar"));
    // Exactly one: a second bar would be drawn over the first or beside it.
    ASSERT_EQ(all<OverlayScrollBar>(editor).size(), 1U);
    OverlayScrollBar* bar = all<OverlayScrollBar>(editor).front();
    ASSERT_TRUE(bar->isVisible());
    // The stock bars are hidden but still hold the scroll position, which is read from them below.
    EXPECT_FALSE(editor.verticalScrollBar()->isVisible());
    EXPECT_FALSE(editor.horizontalScrollBar()->isVisible());
    EXPECT_EQ(editor.viewport()->width(), editor.width());  // no column given up to a bar
    EXPECT_LE(bar->width(), OverlayScrollBar::thickness);
    EXPECT_LE(globalRect(*bar).right(), globalRect(editor).right());

    // A wheel turn over the content scrolls it, and the thin bar follows.
    const QPoint middle = editor.viewport()->rect().center();
    // The angle is given in eighths of a degree, 120 to a usual notch, so -240 is two notches
    // towards the user, which scrolls down. The empty point is the pixel delta, left out as it is
    // for a plain mouse wheel.
    QWheelEvent wheel(middle, editor.viewport()->mapToGlobal(middle), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor.viewport(), &wheel);
    EXPECT_GT(editor.verticalScrollBar()->value(), 0);
    // The two bars have to agree both ways: here the content moves and the thin bar follows, and
    // below the thin bar moves and the content follows.
    EXPECT_EQ(bar->value(), editor.verticalScrollBar()->value());
    // Dragged to its end, the bar takes the content to its last line.
    bar->setValue(bar->maximum());
    EXPECT_EQ(editor.verticalScrollBar()->value(), editor.verticalScrollBar()->maximum());
}

// --- The home's sidebar ---------------------------------------------------------------

TEST_F(ScreenFit, SidebarRowsKeepTheirWidthBesideAThinScrollBar) {
    // Fourteen rows do not fit in a window 720 high, so the rules list has to scroll and its bar
    // shows.
    makeHome(targets(14));
    root->resize(1100, 720);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QApplication::processEvents();
    keep(*root, QStringLiteral("home-sidebar"));
    // Other panes of the home scroll with the same bar: the sidebar's is the rules list's.
    const OverlayScrollBar* bar = nullptr;
    for (const OverlayScrollBar* each : all<OverlayScrollBar>(home())) {
        // The bar may be placed inside the list, around it, or beside it under a common parent, so
        // all three relations are accepted. The test does not depend on which one the home uses.
        if (home().rulesList()->isAncestorOf(each) || each->isAncestorOf(home().rulesList()) ||
            (each->parentWidget() && each->parentWidget()->isAncestorOf(home().rulesList()))) {
            bar = each;
        }
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_LE(bar->width(), OverlayScrollBar::thickness);
    const QRect barRect = globalRect(*bar);
    for (const Uuid& id : home().rulesList()->order()) {
        const RulesRow* row = home().rulesList()->row(id);
        ASSERT_NE(row, nullptr);
        // The same fixed width as without a bar: the rows must not shrink to make room for it.
        EXPECT_EQ(row->width(), HomeView::sidebarWidth - 32);
        // Strictly to the left: the last column of the row comes before the first column of the
        // bar, so the bar covers no part of a row.
        EXPECT_LT(globalRect(*row).right(), barRect.left());
    }
}

TEST_F(ScreenFit, NoMatchTextStandsInACardTwelveBelow) {
    makeHome(targets(10));
    root->resize(1100, 720);
    root->show();
    QApplication::processEvents();
    // Typed key by key into the real field, so the filter runs as it does for a user; none of the
    // targets' names contains "zz".
    QTest::keyClicks(home().filterField()->field(), "zz");
    QApplication::processEvents();
    QLabel* text = home().noMatches();
    ASSERT_TRUE(text->isVisibleTo(&home()));
    auto* card = dynamic_cast<EmberCard*>(text->parentWidget());
    ASSERT_NE(card, nullptr);
    // Measured from the top of the card's own parent. The text's place on the next line is
    // measured inside the card.
    EXPECT_EQ(card->y(), 12);
    EXPECT_EQ(text->geometry().topLeft(), QPoint(12, 11));
    expectWhole(*text);
    keep(*card->parentWidget(), QStringLiteral("home-no-match"));
}

TEST_F(ScreenFit, SelectedRowShadeKeepsInsideTheCardsCornersAndRowsTakeTheKeyboard) {
    makeHome(targets(3));
    root->resize(1100, 720);
    root->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    QApplication::processEvents();
    const std::vector<Uuid> order = home().rulesList()->order();
    ASSERT_GE(order.size(), 2U);
    RulesRow* first = home().rulesList()->row(order[0]);
    QWidget* card = first->parentWidget();
    // Draws the card onto a background of known colour, so two pictures can be compared pixel by
    // pixel. The fill matters: a new image holds undefined pixels, and those the card leaves
    // unpainted would differ at random.
    const auto picture = [&] {
        QImage image(card->size(), QImage::Format_ARGB32);
        image.fill(Ember::ground());
        card->render(&image);
        return image;
    };
    // Taken before any row is selected; it is what the shaded picture is held against.
    const QImage plain = picture();
    EXPECT_TRUE(first->focusPolicy() & Qt::TabFocus);
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(first, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(home().selection(), order[0]);
    // The focus is taken away before the second picture, so that what differs from the first is
    // the selection's shade and not a mark of the focus.
    first->clearFocus();
    QApplication::processEvents();
    const QImage shaded = picture();
    keep(*card, QStringLiteral("home-selected-row"));
    // The picture is of the card, so points in the row are mapped to the card's coordinates. Two
    // pixels in from the row's corner is still outside the curve, where the shade must leave the
    // card as it was.
    const QPoint corner = first->mapTo(card, QPoint(2, 2));
    const QPoint middle = first->mapTo(card, first->rect().center());
    EXPECT_EQ(shaded.pixel(corner), plain.pixel(corner));  // outside the rounded corner
    EXPECT_NE(shaded.pixel(middle), plain.pixel(middle));

    // Tab goes on to the next row, Space selects it.
    first->setFocus(Qt::TabFocusReason);
    // The keys follow the order of the list: Tab from the first id lands on the second, with no
    // other stop between them.
    QTest::keyClick(first, Qt::Key_Tab);
    RulesRow* second = home().rulesList()->row(order[1]);
    EXPECT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(home().selection(), order[1]);
}

// --- Onboarding -----------------------------------------------------------------------

// A glow drawn by a graphics effect is cut at its widget's parent: each parent leaves it
// room.
void expectGlowInside(const QWidget& glowing) {
    // The effect's rectangle is larger than the widget by the reach of the glow and is given in
    // the widget's own coordinates, so it is moved by the widget's position to compare it with the
    // parent.
    const QGraphicsEffect* effect = glowing.graphicsEffect();
    ASSERT_NE(effect, nullptr);
    const QRectF glow = effect->boundingRect().translated(glowing.pos());
    EXPECT_TRUE(QRectF(glowing.parentWidget()->rect()).contains(glow))
        << glowing.metaObject()->className() << " glow " << glow.x() << "," << glow.y() << " "
        << glow.width() << "x" << glow.height() << " in " << glowing.parentWidget()->width()
        << "x" << glowing.parentWidget()->height();
}

TEST_F(ScreenFit, OnboardingGlowsHaveRoomAroundTheirFigures) {
    OnboardingView view({});
    view.resize(900, 640);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QApplication::processEvents();
    keep(view, QStringLiteral("onboarding-promise"));
    OnboardingMark* mark = view.mark();
    ASSERT_NE(mark->stage(), nullptr);
    // The stage is a sibling of the mark and not its child, so it can be larger than the mark and
    // give the glow room without changing the mark's place in the layout.
    EXPECT_EQ(mark->stage()->parentWidget(), mark->parentWidget());
    const auto expectRoom = [&](int expected) {
        int glowing = 0;
        for (QWidget* child : mark->stage()->findChildren<QWidget*>()) {
            if (child->isVisibleTo(mark->stage()) && child->graphicsEffect() != nullptr) {
                ++glowing;
                expectGlowInside(*child);
            }
        }
        // The count is exact, so a figure that lost its glow fails here instead of quietly leaving
        // the loop with less to check.
        EXPECT_EQ(glowing, expected);
        const QRect stage = mark->stage()->geometry();
        // A stage larger than the mark must still be centred on it, or the figure would stand off
        // its place.
        EXPECT_EQ(stage.center(), mark->geometry().center());
        EXPECT_TRUE(mark->stage()->isVisible());
    };
    expectRoom(1);  // the large hourglass
    mark->setPane(OnboardingFlow::Pane::start, true);
    QApplication::processEvents();
    keep(view, QStringLiteral("onboarding-start"));
    expectRoom(3);  // the anchor, the small hourglass and its dimming holder
}

// --- The rule editor's header ---------------------------------------------------------

TEST_F(ScreenFit, EditorHeaderIsTheTargetsHeroWithItsCountdownAndMinutes) {
    SharedState state;
    state.config.targets = {app(1, rule(60))};  // open 9:00 to 17:00; it is 10:00
    // The catalogue has to know app1, or the header would report the application as not found
    // instead of counting down.
    catalogue.setApplications({{"app1", "App 1", "/usr/share/applications/app1.desktop", "", {"app1"}}});
    make(state);
    RuleEditor editor(*model, uuid(1));
    editor.resize(760, 900);
    editor.show();
    QApplication::processEvents();
    keep(editor, QStringLiteral("editor-header"));
    TargetHero* hero = editor.header();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->name()->text(), "App 1");
    // From 10:00 to the window's end at 17:00 are 7 hours.
    EXPECT_EQ(hero->big()->text(), "7:00:00");
    EXPECT_TRUE(hero->sub()->text().contains(QStringLiteral("0 of 60 min used today")))
        << hero->sub()->text().toStdString();
    EXPECT_TRUE(hero->hourglass()->isVisible());
    for (QLabel* line : {hero->eyebrow(), hero->name(), hero->big()}) {
        expectWhole(*line);
    }
    // The countdown follows the model's clock.
    clock.advance(5);
    // Moving the clock alone changes nothing on screen; the tick makes the model pass the new time
    // on. Five seconds off 7:00:00 leave 6:59:55.
    model->tick();
    QApplication::processEvents();
    EXPECT_EQ(hero->big()->text(), "6:59:55");
}

// A rule over an application no desktop entry names is not shown as held: its header says
// Kestrova cannot see it, and why.
TEST_F(ScreenFit, EditorHeaderOfAnApplicationNoEntryNamesSaysSo) {
    SharedState state;
    // The catalogue is given no entry for app 2 here, so the rule has no application to hold.
    state.config.targets = {app(2, rule(60))};
    make(state);
    RuleEditor editor(*model, uuid(2));
    editor.resize(760, 900);
    editor.show();
    QApplication::processEvents();
    TargetHero* hero = editor.header();
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->big()->text(), "not enforced");
    // The text is passed with its length, so nothing depends on a null at its end.
    EXPECT_TRUE(hero->sub()->text().contains(QString::fromUtf8(InstalledApp::notFound.data(),
                                                               qsizetype(InstalledApp::notFound.size()))))
        << hero->sub()->text().toStdString();
}

// --- One locale ---------------------------------------------------------------------

TEST_F(ScreenFit, TheEditorAndItsWeekTakeTheClocksLocaleNotQts) {
    // A default-made QLocale copies the current default, which is put back on the last line. The
    // default is shared by the whole process, so leaving it changed would alter later tests.
    const QLocale before;
    QLocale::setDefault(QLocale::c());  // what Qt takes from LANG=C
    SharedState state;
    // Minutes of the day: 1200 is 20:00 and 1320 is 22:00. An evening window makes the 12-hour and
    // 24-hour forms look different.
    state.config.targets = {app(1, Rule{{{1200, 1320, Weekdays::everyDay}}, 60, std::nullopt})};
    make(state);
    {
        // The inner block ends the editor's life before the default locale is restored, so the
        // editor lives wholly under the C locale.
        RuleEditor editor(*model, uuid(1));
        editor.show();
        editor.showWeek();
        QApplication::processEvents();
        ASSERT_NE(editor.weekSheet(), nullptr);
        const WeekGrid* grid = editor.weekSheet()->grid();
        // Qt's C locale starts the week on Monday, so Sunday in the first column shows that the
        // grid went by the clock's locale.
        EXPECT_EQ(grid->columns().front().weekday, 1);  // Sunday first, as en_US has it
        EXPECT_EQ(grid->blockLabel(1200),
                  QString::fromStdString(TimeFormat::shortMinute(1200, calendar)));
        EXPECT_TRUE(grid->blockLabel(1200).contains(QStringLiteral("PM")));
        // The editor's calendar carries the clock's locale identifier, which is the source for
        // both the first weekday and the time format checked above.
        EXPECT_EQ(editor.editor().calendar().localeIdentifier(), clock.localeIdentifier());
        editor.weekSheet()->dismiss();
    }
    QLocale::setDefault(before);
}

}  // namespace screenfittest
}  // namespace
}  // namespace kestrova::app
