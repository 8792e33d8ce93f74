// The kit's pieces for the devices screens, the import review, the rule editor and
// the add buttons, as widgets:
// sizes, wrapping, cutting of outside text, and what each hands its caller.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "TestSupport.h"
#include "foundation/Calendar.h"
#include "ui/AddChoicePopover.h"
#include "ui/LinkChoiceRow.h"
#include "ui/LinkStepsCard.h"
#include "ui/LinkedDeviceRow.h"
#include "ui/PendingDeltaView.h"
#include "ui/ReduceMotion.h"
#include "ui/SuggestionOffer.h"

namespace kestrova {
namespace {
namespace linkandreviewpiecestest {

using test::expectChildrenInside;
using test::inside;
using test::render;

// Zone and locale are pinned here rather than taken from the machine, so the worded pending change
// comes out the same wherever the tests run.
const Calendar newYork("America/New_York", "en_US");
// The parse result is dereferenced while the constant is being initialised, before a test could
// report a problem, so the literal has to stay one that Iso8601 can parse. The device rows take
// this moment as their present time.
const Date monday = *Iso8601::parse("2026-12-14T15:00:00Z");

// Draws the view at several widths, then asks it for its geometry at the width it ended up with.
// The checks compare edges with one another instead of with fixed positions, so a different font
// does not upset them. The last part swaps the delta in a living view.
TEST(KitPendingDeltaWidget, LabelsOnTheFirstLineOfValuesThatWrapInTheirColumn) {
    Target browser;
    browser.id = Uuid::random();
    browser.kind = TargetKind::macApp("org.example.browser");
    browser.rule = Rule{{{540, 720, Weekdays::everyDay}}, 60, std::nullopt};
    Config config;
    config.targets = {browser};
    // The change names its target by id and the config carries that target with its present rule,
    // so both must use the same id for the two sides of the delta to belong together.
    const PendingChange change{
        Uuid::random(), PendingKind::setRule(browser.id, Rule{{}, 90, std::nullopt}), {}, {}};
    const PendingText::Delta worded = PendingText::delta(change, config, newYork);
    const std::string longer =
        "Weekdays 9:00 AM to 12:00 PM and 1:00 PM to 5:00 PM, weekends 8:00 PM to 10:00 PM, "
        "with one hour a day and a pause between every two sessions";
    struct Case {
        const char* name;
        PendingText::Delta delta;
        int width;
        bool wraps;
    };
    // In "long" the first value stays short and the second wraps; in "long-narrow" both wrap,
    // which puts the second row under a first row of several lines. "empty" leaves nothing but the
    // two labels to give the view its height.
    const Case cases[] = {
        {"worded", worded, 360, false},
        {"long", {worded.now, longer}, 300, true},
        {"long-narrow", {longer, longer}, 160, true},
        {"empty", {"", ""}, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PendingDeltaView view(c.delta);
        render(view, {c.width, 0}, QStringLiteral("pending-delta-") + QLatin1String(c.name));
        const auto placed = view.geometry(view.width());
        // The layout is measured in fractions and a widget's height in whole pixels. It is rounded
        // up because rounding down would trim the last line: a layout of 41.2 needs 42.
        EXPECT_EQ(view.height(), int(std::ceil(placed.height)));
        for (const auto* row : {&placed.now, &placed.becomes}) {
            EXPECT_TRUE(inside(row->label, view));
            // An empty value has no width, so its box is checked by its edges.
            EXPECT_LE(row->value.right(), view.width() + 0.01);
            // The 0.01 here and below absorbs rounding in sums of floating-point edges; it is far
            // less than a visible pixel.
            EXPECT_LE(row->value.bottom(), view.height() + 0.01);
            EXPECT_DOUBLE_EQ(row->label.left(), 0);
            EXPECT_GE(row->value.left() - row->label.right(),
                      PendingDeltaView::columnSpacing - 0.01);
            // The label stays on the value's first line: one baseline, label above the fold.
            EXPECT_LT(row->label.bottom(), row->value.top() + row->label.height() + 1);
            EXPECT_GT(row->label.height(), 0);  // both labels show, also beside empty values
        }
        // Both values start at one shared x although the two labels differ in length, so the label
        // column has to be sized for the longer label.
        EXPECT_DOUBLE_EQ(placed.now.value.left(), placed.becomes.value.left());
        // The second row begins under whichever part of the first is lower. Beside an empty value
        // that is the label; beside a wrapped one it is the value.
        EXPECT_GE(placed.becomes.label.top(),
                  std::max(placed.now.label.bottom(), placed.now.value.bottom()) +
                      PendingDeltaView::rowSpacing - 0.01);
        // Wrapping is judged by height. If a label is 16 high, a value counts as wrapped above 32,
        // so one of exactly two such lines would not count; the long texts have to run further
        // than that.
        EXPECT_EQ(placed.becomes.value.height() > 2 * placed.becomes.label.height(), c.wraps);
    }
    EXPECT_EQ(PendingDeltaView::nowLabel(), QStringLiteral("Now"));
    EXPECT_EQ(PendingDeltaView::becomesLabel(), QStringLiteral("Becomes"));

    PendingDeltaView view(worded);
    // The height is asked for without resizing the view. Asking again at the same width after
    // setDelta shows that the measurement follows the new text and is not kept from the old one.
    const int oneLine = view.heightForWidth(300);
    view.setDelta({worded.now, longer});
    EXPECT_GT(view.heightForWidth(300), oneLine);
    EXPECT_EQ(view.delta().becomes, longer);
}

// Builds a device last heard the given number of seconds before monday, so a positive number lies
// in the past and 0 means heard at that very moment. The fixed id is shared by the devices made
// here, which works because a row shows one device at a time.
LinkedDevice device(std::string name, AnchorRecord::Platform platform, bool canRelease,
                    double secondsAgo) {
    LinkedDevice linked;
    linked.id = "D1";
    linked.name = std::move(name);
    linked.platform = platform;
    linked.canRelease = canRelease;
    linked.lastSeen = monday.adding(-secondsAgo);
    return linked;
}

// Checks the row's texts first, then the distances between its parts, then a press on its button.
// The second half keeps one row and moves the present time forward.
TEST(KitLinkedDeviceWidget, MarkButtonAndCutNameKeepTheirPlaces) {
    using P = AnchorRecord::Platform;
    // Without a space there is nowhere to wrap, and 120 wide letters cannot fit a 320 pixel row,
    // so the name has to be shortened.
    const std::string longName(120, 'W');
    struct Case {
        const char* name;
        LinkedDevice device;
        bool isThisDevice;
        int width;
        const char* button;
        bool nameCut;
    };
    // The button's word goes with isThisDevice and not with canRelease: "phone" can release and
    // "pad" cannot, yet both say "Remove", and the two rows for this device say "Leave" with
    // either value.
    const Case cases[] = {
        {"this", device("workstation", P::mac, false, 30), true, 380, "Leave", false},
        {"phone", device("Phone", P::phone, true, 150), false, 380, "Remove", false},
        {"pad", device("Tablet", P::pad, false, 4 * 86400), false, 380, "Remove", false},
        {"long-this", device(longName, P::mac, true, 7200), true, 320, "Leave", true},
        {"long-other", device(longName + " <b>not bold</b>", P::phone, false, 0), false, 320,
         "Remove", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted afresh for each case. It is declared before the row whose closure refers to it,
        // so it outlives that row.
        int removals = 0;
        LinkedDeviceRow row(c.device, c.isThisDevice, monday, [&] { ++removals; });
        render(row, {c.width, 0}, QStringLiteral("linked-device-") + QLatin1String(c.name));
        EXPECT_EQ(row.width(), c.width);  // a long name never widens the row
        EXPECT_EQ(row.button()->text(), QLatin1String(c.button));
        EXPECT_EQ(row.showsMark(), c.isThisDevice);
        // name() gives the text as shown, so a difference from the stored name means it was
        // shortened.
        EXPECT_EQ(row.name() != QString::fromStdString(c.device.name), c.nameCut);
        if (c.nameCut) {
            EXPECT_TRUE(row.name().endsWith(QChar(0x2026)));
        }
        const auto placed = row.geometry();
        EXPECT_EQ(placed.tile.size(), QSizeF(30, 30));
        EXPECT_DOUBLE_EQ(placed.tile.left(), 12);
        EXPECT_DOUBLE_EQ(placed.name.left() - placed.tile.right(), 10);
        EXPECT_EQ(placed.mark.isEmpty(), !c.isThisDevice);
        // The mark's rectangle is empty on rows for other devices, and an empty rectangle has no
        // place to check, hence the test for it inside the loop.
        for (const QRectF& part : {placed.tile, placed.name, placed.mark, placed.detail}) {
            if (!part.isEmpty()) {
                EXPECT_TRUE(inside(part, row));
            }
        }
        // Name, mark and detail can each reach furthest right, so the gap to the button is
        // measured from the largest of the three edges.
        const double textRight =
            std::max({placed.name.right(), placed.mark.right(), placed.detail.right()});
        EXPECT_GE(row.button()->x() - textRight, 8 - 0.01);
        // QRect::right() is the last pixel inside the rectangle, not the edge after it, so one
        // more is taken off. In a 380 wide row, a button whose last pixel is 367 leaves 380 - 367
        // - 1 = 12.
        EXPECT_EQ(row.width() - row.button()->geometry().right() - 1, 12);
        // The 30 pixel tile with 10 above and below sets a floor of 50; the texts may make the row
        // taller.
        EXPECT_GE(row.height(), 30 + 2 * 10);
        expectChildrenInside(row);
        // The button's padding takes the press too.
        QTest::mouseClick(row.button(), Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(removals, 1);
    }

    // A later moment rewrites the last-heard time in place.
    LinkedDeviceRow row(device("Phone", P::phone, true, 150), false, monday, {});
    // The age is cut down to whole units: 150 seconds are two and a half minutes and read as 2
    // min.
    EXPECT_EQ(row.detail(), QStringLiteral("iPhone \u00b7 holds a key \u00b7 heard 2 min ago"));
    // The device stays the same and the present time moves on by an hour, giving an age of 3600 +
    // 150 = 3750 seconds, which reads as 1 h.
    row.setDevice(device("Phone", P::phone, true, 150), false, monday.adding(3600));
    EXPECT_EQ(row.detail(), QStringLiteral("iPhone \u00b7 holds a key \u00b7 heard 1 h ago"));
    QTest::mouseClick(row.button(), Qt::LeftButton);  // no closure: nothing happens
}

// The row reports a press and leaves the decision to its caller: the checked segment changes when
// setSelection is called, not when a segment is clicked.
TEST(KitLinkChoiceWidget, TheSelectionFollowsTheCallerAndEveryPressIsHandedOn) {
    std::vector<LinkChoice> picks;
    const QString detail = QStringLiteral(
        "When you add something here, the other devices can be told its name, and each one "
        "blocks what it can find under that name. Your rules never leave this computer.");
    LinkChoiceRow row(QStringLiteral("Send what you add"), detail, LinkChoice::always,
                      [&](LinkChoice choice) { picks.push_back(choice); });
    // Holds the height from the pass before. It works because the widths run from wide to narrow;
    // in the other order the growth check below would fail.
    int previous = 0;
    for (int width : {520, 300}) {
        SCOPED_TRACE(width);
        render(row, {width, 0}, QStringLiteral("link-choice-%1").arg(width));
        const auto& segments = row.segments();
        // Stops the test here on a wrong count, since the lines below index all three segments.
        ASSERT_EQ(segments.size(), 3u);
        EXPECT_EQ(segments[0]->text(), QStringLiteral("Always"));
        EXPECT_EQ(segments[1]->text(), QStringLiteral("Ask"));
        EXPECT_EQ(segments[2]->text(), QStringLiteral("Never"));
        // The segments share the full width below the wrapped explanation.
        EXPECT_GE(segments[0]->y(), row.text()->geometry().bottom() + 9);
        EXPECT_EQ(segments[0]->x(), 12);
        EXPECT_EQ(segments[2]->geometry().right() + 1, width - 12);
        // An even split can leave a pixel over. At 520, the two margins of 12 and two gaps of 6
        // leave 484, which does not divide by three; at 300 they leave 264, exactly 88 apiece.
        EXPECT_LE(std::abs(segments[0]->width() - segments[2]->width()), 1);
        EXPECT_EQ(segments[1]->x() - segments[0]->geometry().right() - 1, 6);
        // A label lower than its text needs at this width would lose its last lines.
        EXPECT_GE(row.text()->height(), row.text()->heightForWidth(row.text()->width()));
        EXPECT_GT(row.height(), previous);  // narrower: the explanation takes more lines
        previous = row.height();
        expectChildrenInside(row);
    }
    // Reads the buttons anew at every call, so the same helper serves before the clicks, after
    // them and after setSelection.
    const auto checked = [&] {
        std::vector<bool> states;
        for (QAbstractButton* segment : row.segments()) {
            states.push_back(segment->isChecked());
        }
        return states;
    };
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, false}));
    QTest::mouseClick(row.segments()[0], Qt::LeftButton);  // already selected: still handed on
    QTest::mouseClick(row.segments()[2], Qt::LeftButton, {}, QPoint(2, 2));  // a corner
    // Both clicks arrive in the order they were made, including the one on the segment that was
    // already selected.
    EXPECT_EQ(picks, (std::vector<LinkChoice>{LinkChoice::always, LinkChoice::never}));
    EXPECT_EQ(checked(), (std::vector<bool>{true, false, false}));  // not until passed back
    row.setSelection(LinkChoice::never);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, true}));
    render(row, {300, 0}, QStringLiteral("link-choice-never"));
}

// Checks the numbering, the dividers and the place of the parts inside each step, whose rectangles
// are in that step's own coordinates.
TEST(KitLinkStepsWidget, NumberedStepsWithDividersBetweenAndBadgesLevelWithTitles) {
    struct Case {
        const char* name;
        std::vector<DeviceLink::Step> steps;
        int dividers;
    };
    // Dividers stand between steps, so there is one fewer than there are steps; the 3 for
    // "computer" therefore ties this test to a list of four. The long detail holds runs of 40 and
    // 300 letters without a space, which have to be broken inside the word to stay within 320
    // pixels.
    const std::vector<Case> cases = {
        {"computer", DeviceLink::steps(AnchorRecord::Platform::mac), 3},
        {"single", {{"Only step", "A short detail."}}, 0},
        {"long",
         {{"First", std::string(40, 'x') + " and " + std::string(300, 'y')}, {"Second", "Short."}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkStepsCard card(c.steps);
        render(card, {320, 0}, QStringLiteral("link-steps-") + QLatin1String(c.name));
        ASSERT_EQ(card.steps().size(), c.steps.size());
        EXPECT_EQ(card.dividerCount(), c.dividers);
        for (std::size_t i = 0; i < card.steps().size(); ++i) {
            const auto* step = card.steps()[i];
            EXPECT_EQ(step->number(), QString::number(i + 1));
            EXPECT_EQ(step->badgeRect(), QRectF(12, 12, 24, 24));
            EXPECT_DOUBLE_EQ(step->badgeRect().top(), step->titleRect().top());
            // Left margin 12, badge 24 and gap 10 put the title at 46.
            EXPECT_DOUBLE_EQ(step->titleRect().left(), 12 + 24 + 10);
            EXPECT_TRUE(inside(step->detailRect(), *step));
            EXPECT_LE(step->detailRect().right(), step->width() - 12 + 0.01);
            EXPECT_GE(step->height() - step->detailRect().bottom(), 12 - 0.01);
        }
        expectChildrenInside(card);
    }
    // The constructor that takes a platform has to arrive at as many steps as DeviceLink gives for
    // it.
    LinkStepsCard computer(AnchorRecord::Platform::mac);
    EXPECT_EQ(computer.steps().size(), DeviceLink::steps(AnchorRecord::Platform::mac).size());
}

TEST(KitSuggestionOfferWidget, TheWholeRowTakesTheClickAndALongSentenceGrowsIt) {
    int taken = 0;
    const QString longer = QStringLiteral(
        "Also block clips.example, shorts.example and live.example, the sites this one sends "
        "you to when it is blocked");
    struct Case {
        const char* name;
        QString text;
        int width;
        bool wraps;
    };
    // The width is part of each case: the short sentence has room at 320, while the long one gets
    // 260 and must take several lines.
    const Case cases[] = {
        {"short", QStringLiteral("Also block clips.example"), 320, false},
        {"long", longer, 260, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuggestionOffer offer(c.text, [&] { ++taken; });
        render(offer, {c.width, 0}, QStringLiteral("suggestion-") + QLatin1String(c.name));
        EXPECT_EQ(offer.width(), c.width);  // the row takes the full width offered
        const QRectF text = offer.textRect();
        const QRectF symbol = offer.symbolRect();
        EXPECT_TRUE(inside(text, offer));
        EXPECT_TRUE(inside(symbol, offer));
        EXPECT_DOUBLE_EQ(text.left() - symbol.right(), 5);
        EXPECT_NEAR(symbol.center().y(), text.center().y(), 0.5);  // centred on the whole text
        // The symbol serves as the measure of a line here: text more than twice its height counts
        // as wrapped.
        EXPECT_EQ(text.height() > 2 * symbol.height(), c.wraps);
        EXPECT_EQ(offer.accessibleName(), c.text);
        // The counter runs on across the cases, so the click is judged against the count just
        // before it; the second case starts from 1.
        const int before = taken;
        // Right of the text, inside the row's width.
        QTest::mouseClick(&offer, Qt::LeftButton, {}, QPoint(c.width - 2, offer.height() / 2));
        EXPECT_EQ(taken, before + 1);
    }
}

// In a column narrower than its one-line size hint, as the editor and the gallery place
// it, a long sentence takes the lines it needs and shows whole.
TEST(KitSuggestionOfferWidget, ALongSentenceGrowsTheRowInsideALayout) {
    // Declared on the stack and parent of what is added to its layout, so the offer created with
    // new is freed along with it.
    QWidget column;
    column.setFixedWidth(180);
    auto* stack = new QVBoxLayout(&column);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* offer = new SuggestionOffer(
        QStringLiteral("Also block clips.example, shorts.example and live.example, the sites "
                       "this one sends you to"),
        {});
    stack->addWidget(offer);
    // The stretch takes the spare height of the 400 pixel column. Without it the offer could be
    // handed that space and the height check below would pass without the row having asked for
    // enough.
    stack->addStretch(1);
    column.resize(180, 400);
    column.show();
    // Lets the pending show and layout events run, so the sizes read next are the ones the layout
    // has given.
    QApplication::processEvents();
    // Makes sure the setting is the one meant: at this width the sentence needs more height than
    // the one-line hint. If it did not, the next check would show nothing about growing.
    EXPECT_GT(offer->heightForWidth(offer->width()), offer->sizeHint().height());
    EXPECT_GE(offer->height(), offer->heightForWidth(offer->width()));
    EXPECT_TRUE(inside(offer->textRect(), *offer));
}

QString caption(const std::string& text) {
    return QString::fromStdString(text);
}

// Lays the popover out with captions of different lengths, checks the rows and the divider, then
// picks through both rows of the same popover.
TEST(KitAddChoicePopoverWidget, FixedWidthTwoLineCaptionsAndTheWholeRowPicks) {
    const auto rules = AddChoices::rulesCaptions();
    const auto anchor = AddChoices::anchorCaptions();
    const QString longer = QStringLiteral(
        "A site and its subdomains, in any browser, held while anchored, and every page that "
        "opens under it, for as long as the rule says and a little longer still");
    struct Case {
        const char* name;
        QString application;
        QString website;
        int websiteLines;
        bool cut;
    };
    // The order matters: "rules" has a caption of two lines and comes before "short", so a height
    // to compare with is already stored when the shorter row is checked.
    const Case cases[] = {
        {"rules", caption(rules.application), caption(rules.website), 2, false},
        {"anchor", caption(anchor.application), caption(anchor.website), 2, false},
        {"short", caption(rules.application), QStringLiteral("Any site"), 1, false},
        {"long", caption(rules.application), longer, 2, true},
    };
    int twoLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AddChoice> picks;
        AddChoicePopover popover(c.application, c.website,
                                 [&](AddChoice choice) { picks.push_back(choice); });
        popover.setWindowFlags(Qt::Widget);  // drawn in place for the picture
        render(popover, {}, QStringLiteral("add-choice-") + QLatin1String(c.name));
        EXPECT_EQ(popover.width(), 268);
        AddChoicePopover::Row* application = popover.row(AddChoice::application);
        AddChoicePopover::Row* website = popover.row(AddChoice::website);
        EXPECT_EQ(application->text(), QStringLiteral("Application"));
        EXPECT_EQ(website->text(), QStringLiteral("Website"));
        EXPECT_EQ(website->accessibleName(), QStringLiteral("Website"));
        EXPECT_EQ(website->accessibleDescription(), c.website);
        EXPECT_EQ(application->y(), 6 + 8);  // below the arrow
        EXPECT_EQ(popover.height() - website->geometry().bottom() - 1, 6);
        // The divider takes the pixel line right after the application row. Its 240 pixels with 14
        // at either side make up the fixed width of 268.
        EXPECT_EQ(popover.dividerRect(), QRectF(14, application->geometry().bottom() + 1, 240, 1));
        const QStringList lines = website->captionLines();
        EXPECT_EQ(lines.size(), c.websiteLines);
        // An ellipsis at the end of the last line is the sign that text was dropped; captions that
        // fit must not carry one.
        EXPECT_EQ(lines.back().endsWith(QChar(0x2026)), c.cut);
        if (c.websiteLines == 2) {
            twoLines = website->height();
        } else {
            EXPECT_LT(website->height(), twoLines);  // a one-line caption: a shorter row
        }
        for (AddChoicePopover::Row* row : {application, website}) {
            EXPECT_TRUE(inside(row->textRect(), *row));
            EXPECT_TRUE(inside(row->chevronRect(), *row));
            EXPECT_LE(row->textRect().right() + 12, row->chevronRect().left() + 0.01);
            EXPECT_DOUBLE_EQ(row->tileRect().left(), 6 + 14);
        }
        expectChildrenInside(popover);
        // The empty space between the caption and the chevron picks the row.
        const QRectF text = website->textRect();
        // Halfway between the end of the text and the chevron, at the height of the text, so the
        // click lands on neither.
        const QPoint gap(int((text.right() + website->chevronRect().left()) / 2),
                         int(text.center().y()));
        QTest::mouseClick(website, Qt::LeftButton, {}, gap);
        QTest::mouseClick(application, Qt::LeftButton, {}, QPoint(2, 2));
        // The website row was clicked first, so the order shows that each row hands over its own
        // choice and that a first pick does not stop a second.
        EXPECT_EQ(picks, (std::vector<AddChoice>{AddChoice::website, AddChoice::application}));
    }
}

// One row is taken through a chain of states, and highlight() is read after each for the strength
// it should have. A press gives 0.10 whether or not the pointer is there; without a press,
// hovering gives 0.06 and rest gives 0.
TEST(KitAddChoicePopoverWidget, HighlightFollowsThePressThenThePointer) {
    AddChoicePopover popover(QStringLiteral("a"), QStringLiteral("b"), {});
    popover.setWindowFlags(Qt::Widget);
    render(popover, {}, QStringLiteral("add-choice-plain"));
    AddChoicePopover::Row* row = popover.row(AddChoice::application);
    struct Step {
        const char* name;
        std::function<void()> act;
        double highlight;
    };
    // The pointer's arrival and departure as the window system reports them.
    const auto pointer = [&](bool over) {
        if (over) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
            // sendEvent runs the row's handler before it returns, so the highlight can be read
            // straight after.
            QApplication::sendEvent(row, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(row, &leave);
        }
    };
    // Each step starts from the state the one before left behind, so they cannot be reordered
    // freely. The two releases end differently for that reason: the first falls back to 0.06 with
    // the pointer still over the row, the second to 0 after it has left.
    const Step steps[] = {
        {"at rest", [&] { pointer(false); }, 0},
        {"hovered", [&] { pointer(true); }, 0.06},
        {"pressed while hovered", [&] { row->setDown(true); }, 0.10},
        {"released over it", [&] { row->setDown(false); }, 0.06},
        {"left", [&] { pointer(false); }, 0},
        {"pressed without the pointer", [&] { row->setDown(true); }, 0.10},
        {"released", [&] { row->setDown(false); }, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_DOUBLE_EQ(row->highlight(), step.highlight);
    }
}

// The wash eases towards its new value, unless motion is reduced.
TEST(KitAddChoicePopoverWidget, TheHighlightEasesUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced" : "moving");
        // The setting is one instance shared by the whole process, so it is chosen before the
        // popover exists and put back to false after the loop for the tests that follow.
        ReduceMotion::instance().setOn(reduced);
        AddChoicePopover popover(QStringLiteral("a"), QStringLiteral("b"), {});
        popover.setWindowFlags(Qt::Widget);
        popover.show();
        AddChoicePopover::Row* row = popover.row(AddChoice::application);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), row->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(row, &enter);
        if (reduced) {
            // shownHighlight() is the value being drawn, as against the target that highlight()
            // gives. With motion reduced the two agree at once.
            EXPECT_DOUBLE_EQ(row->shownHighlight(), 0.06);
            continue;
        }
        QVariantAnimation& animation = row->highlightAnimation();
        ASSERT_EQ(animation.state(), QAbstractAnimation::Running);
        EXPECT_EQ(animation.duration(), 120);
        // Moving the animation's clock by hand avoids waiting for real time. 40 of 120
        // milliseconds is a third of the way, and the value need merely lie between the ends, so
        // the easing curve is left open.
        animation.setCurrentTime(40);
        EXPECT_GT(row->shownHighlight(), 0.0);
        EXPECT_LT(row->shownHighlight(), 0.06);
        animation.setCurrentTime(120);
        EXPECT_DOUBLE_EQ(row->shownHighlight(), 0.06);
    }
    ReduceMotion::instance().setOn(false);
}

// Walks one popover through its whole life in a real window: opening, focus, picks by key, closing
// by Escape, opening again and closing by a click outside.
TEST(KitAddChoicePopoverWidget, OpensUnderItsButtonAndAnswersTheKeyboard) {
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Add"), &window);
    button->move(160, 30);
    window.resize(400, 300);
    window.show();
    // Positions on the screen and keyboard focus can be relied on once the window is really
    // showing, and the checks below need both.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    std::vector<AddChoice> picks;
    AddChoicePopover popover(caption(AddChoices::rulesCaptions().application),
                             caption(AddChoices::rulesCaptions().website),
                             [&](AddChoice choice) { picks.push_back(choice); });
    popover.popUp(button);
    ASSERT_TRUE(popover.isVisible());
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    // Centred under the button; a window system may shift it by a frame's width.
    const QPoint under = button->mapToGlobal(QPoint(button->width() / 2, button->height()));
    // manhattanLength adds the sideways and the downward offset, so the 4 pixels cover both
    // together: 3 across and 1 down passes, 3 and 2 does not.
    EXPECT_LE((QPoint(popover.geometry().center().x(), popover.geometry().top()) - under)
                  .manhattanLength(),
              4);
    EXPECT_EQ(QApplication::focusWidget(), popover.row(AddChoice::application));
    // Rounded, with its arrow's tip on the button's centre; nothing outside the shape.
    EXPECT_EQ(popover.arrowEdge(), AddChoicePopover::ArrowEdge::top);
    EXPECT_LE(std::abs(popover.mapToGlobal(popover.arrowTip().toPoint()).x() - under.x()), 2);
    // The mask is the part of the window that shows. Of the points expected outside it, (1, 9) and
    // the one near the bottom right lie in rounded corners, and (3, 3) lies in the strip beside
    // the arrow.
    const QRegion shape = popover.mask();
    EXPECT_TRUE(shape.contains(popover.arrowTip().toPoint() + QPoint(0, 3)));
    EXPECT_FALSE(shape.contains(QPoint(1, 9)));
    EXPECT_FALSE(shape.contains(QPoint(popover.width() - 2, popover.height() - 2)));
    EXPECT_FALSE(shape.contains(QPoint(3, 3)));
    // No ring for the focus it opens with; one once the keyboard moves it.
    EXPECT_FALSE(popover.row(AddChoice::application)->showsFocusRing());
    QTest::keyClick(popover.row(AddChoice::application), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), popover.row(AddChoice::website));
    EXPECT_TRUE(popover.row(AddChoice::website)->showsFocusRing());
    QTest::keyClick(popover.row(AddChoice::website), Qt::Key_Down);  // stays on the last
    EXPECT_EQ(QApplication::focusWidget(), popover.row(AddChoice::website));
    QTest::keyClick(popover.row(AddChoice::website), Qt::Key_Return);
    // Return has picked the website row and the popover is still open, so Up can go back to the
    // first row, where Space picks as Return did.
    QTest::keyClick(popover.row(AddChoice::website), Qt::Key_Up);
    QTest::keyClick(popover.row(AddChoice::application), Qt::Key_Space);
    EXPECT_EQ(picks, (std::vector<AddChoice>{AddChoice::website, AddChoice::application}));
    EXPECT_TRUE(popover.isVisible());  // picking leaves closing to the caller
    QTest::keyClick(popover.row(AddChoice::application), Qt::Key_Escape);
    EXPECT_FALSE(popover.isVisible());

    // A click outside closes it too.
    popover.popUp(button);
    // The same popover opens a second time, so closing it may hide it but must leave it usable.
    ASSERT_TRUE(popover.isVisible());
    // The point is in the popover's own coordinates, so negative values lie above and to the left
    // of it. A popup window receives such presses itself, which lets it close.
    QTest::mouseClick(&popover, Qt::LeftButton, {}, QPoint(-30, -30));
    EXPECT_FALSE(popover.isVisible());
    // Still the two picks made by key: neither Escape, nor opening again, nor the click outside
    // counts as a choice.
    EXPECT_EQ(picks.size(), 2u);
}

}  // namespace linkandreviewpiecestest
}  // namespace
}  // namespace kestrova
