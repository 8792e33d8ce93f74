/*
 * Pins the sizes, colours and input handling of the interface's buttons, labels, dividers,
 * footnotes, card rows and sheets. Layout arithmetic is checked on the rectangles and offsets it
 * returns, with nothing shown; the rest puts real widgets in a holder or a sheet, shows them, lets
 * events run and then measures, clicks or types. The order matters, since a layout settles its
 * children's geometry only once the window is shown and events are processed. Widgets need a
 * QApplication, which has to exist before these tests run. Those added to a holder's layout belong
 * to the holder and go with it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "TestSupport.h"
#include "ui/CardAction.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberGlass.h"
#include "ui/Footnote.h"
#include "ui/GhostButton.h"
#include "ui/ProminentButton.h"
#include "ui/SectionLabel.h"
#include "ui/SheetFrame.h"

namespace kestrova {
namespace {
namespace componentstest {

TEST(ProminentButtonRow, SpinnerStandsEightBeforeTheTitleAndThePairIsCentred) {
    // Away from the origin, so a row that ignored the label's left or top edge would fail. Its
    // centre line is y = 10 + 15 = 25.
    const QRectF label(18, 10, 300, 30);
    struct Case {
        bool busy;
        double titleWidth;
    };
    // Idle with a title 80 wide: 300 - 80 leaves 220, so 110 on each side and the title runs from
    // 128 to 208. With a width of 0 the spinner keeps its spacing to an empty title, and the pair
    // is centred with that gap counted.
    for (const Case& c : {Case{true, 80}, Case{false, 80}, Case{true, 0}, Case{false, 0}}) {
        const auto row = ProminentButton::row(label, c.titleWidth, 18, c.busy);
        // The outer left edge is the spinner's while busy and the title's otherwise; the same gap
        // on both sides is what centred means here.
        const double left = c.busy ? row.spinner.left() : row.title.left();
        EXPECT_DOUBLE_EQ(left - label.left(), label.right() - row.title.right());
        EXPECT_DOUBLE_EQ(row.title.center().y(), label.center().y());
        // An idle row gives an empty spinner rectangle, not one left over beside the title.
        EXPECT_EQ(row.spinner.isEmpty(), !c.busy);
        if (c.busy) {
            EXPECT_DOUBLE_EQ(row.title.left() - row.spinner.right(), ProminentButton::spacing);
            EXPECT_DOUBLE_EQ(row.spinner.width(), ProminentButton::spinnerSize);
            EXPECT_DOUBLE_EQ(row.spinner.center().y(), label.center().y());
        }
    }
}

TEST(ProminentButtonWidget, IsAFullWidthLargeEmberGlassButtonThatRunsItsActionEvenWhenBusy) {
    int presses = 0;
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    // Without margins the button can take the holder's full 360, which the width check counts on.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new ProminentButton(QString(), true, [&] { ++presses; });
    layout->addWidget(button);
    holder.resize(360, 100);
    holder.show();
    QApplication::processEvents();

    EXPECT_EQ(button->width(), 360);  // an empty title still fills the width
    EXPECT_TRUE(button->isProminent());
    EXPECT_EQ(button->controlSize(), ControlSize::large);
    // rgb() leaves the alpha out, so this compares the colour and says nothing of how see-through
    // the wash is.
    EXPECT_EQ(button->wash().rgb(), Ember::ember().rgb());
    EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    const QRectF capsule = button->capsuleRect();
    const QRectF label = button->labelRect();
    // The insets of 10 and 18 are taken from the capsule, not from the widget's edge, so they hold
    // wherever the capsule lies.
    EXPECT_DOUBLE_EQ(label.top() - capsule.top(), 10);
    EXPECT_DOUBLE_EQ(label.left() - capsule.left(), 18);

    // The button was built busy and setBusy(false) comes later, so this first press shows that
    // being busy does not block the action.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    button->setBusy(false);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(30, button->height() / 2));
    EXPECT_EQ(presses, 2);
}

TEST(GhostButtonWidget, FullWidthPaddedTapAreaInTheCallersColour) {
    int presses = 0;
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* ghost = new GhostButton(QStringLiteral("Not now"), Ember::pending(), [&] { ++presses; });
    // The shorter constructor names no colour and falls back to the muted one, checked below.
    auto* empty = new GhostButton(QString(), [] {});
    layout->addWidget(ghost);
    layout->addWidget(empty);
    holder.resize(300, 200);
    holder.show();
    QApplication::processEvents();

    const QFontMetricsF metrics(ghost->font());
    // Rounded up, because a fractional font height cut down to whole pixels would take from the
    // padding: 31.2 has to give 32.
    EXPECT_EQ(ghost->height(), int(std::ceil(metrics.height() + 2 * GhostButton::verticalPadding)));
    // The height comes from the font and not from the text, so an empty title does not make the
    // button collapse.
    EXPECT_EQ(empty->height(), ghost->height());
    EXPECT_EQ(ghost->width(), 300);
    EXPECT_EQ(empty->width(), 300);
    EXPECT_EQ(ghost->color(), Ember::pending());
    EXPECT_EQ(empty->color(), Ember::muted());

    // Far from the glyphs, in the padding: still a press.
    QTest::mouseClick(ghost, Qt::LeftButton, {}, QPoint(4, 2));
    // The opposite corner: 300 - 4 = 296 across and two pixels up from the bottom.
    QTest::mouseClick(ghost, Qt::LeftButton, {}, QPoint(296, ghost->height() - 2));
    EXPECT_EQ(presses, 2);
}

TEST(SectionLabelAndDivider, KeepTheirPaddingAndHairline) {
    SectionLabel label(QStringLiteral("Windows"));
    // QMargins runs left, top, right, bottom: 14 above the label and 6 below it.
    EXPECT_EQ(label.contentsMargins(), QMargins(8, 14, 8, 6));
    EXPECT_EQ(label.color(), Ember::faint());
    EXPECT_EQ(label.size(), 10.5);
    label.resize(label.sizeHint());
    // Capitals are made for display; the caller passes ordinary text.
    EXPECT_EQ(label.shownText(), QStringLiteral("WINDOWS"));

    for (int width : {1, 200, 1600}) {
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* divider = new CardDivider;
        layout->addWidget(divider);
        // The stretch takes the rest of the 50 pixels, so a height of 1 is the divider's own and
        // not what the layout had left.
        layout->addStretch(1);
        holder.resize(width, 50);
        holder.show();
        QApplication::processEvents();
        EXPECT_EQ(divider->height(), 1);
        EXPECT_EQ(divider->width(), width);
    }
}

TEST(FootnotePlacement, BlockSitsAtTheLeadingEdgeUnlessCentred) {
    const std::vector<double> lines{100, 60};
    struct Case {
        Footnote::Alignment alignment;
        double blockX;
        std::vector<double> lineX;
    };
    // The block is as wide as its longest line, 100, and the shorter line moves inside it.
    // Trailing: 8 + (100 - 60) = 48. Centred: the block starts at (400 - 100) / 2 = 150 and the
    // second line at 150 + (100 - 60) / 2 = 170. Leading and trailing differ in the lines alone;
    // both keep the block at 8.
    const Case cases[] = {
        {Footnote::Alignment::leading, 8, {8, 8}},
        {Footnote::Alignment::trailing, 8, {8, 48}},
        {Footnote::Alignment::center, 150, {150, 170}},
    };
    for (const Case& c : cases) {
        const auto placement = Footnote::place(c.alignment, 400, lines);
        EXPECT_DOUBLE_EQ(placement.blockX, c.blockX);
        EXPECT_EQ(placement.lineX, c.lineX);
    }
}

TEST(FootnoteWidget, LongTextWrapsAndPushesWhatFollowsDown) {
    const QString text = QStringLiteral(
        "Changes that give time back wait out the delay before they land. You can cancel a "
        "pending change until then, and it never lands early.");
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    // No spacing, so the label below has to start right where the note ends.
    layout->setSpacing(0);
    auto* note = new Footnote(text);
    auto* below = new QLabel(QStringLiteral("below"));
    layout->addWidget(note);
    layout->addWidget(below);
    // Takes the spare height; otherwise the note could be stretched beyond the height its text
    // needs.
    layout->addStretch(1);
    holder.resize(220, 400);
    holder.show();
    QApplication::processEvents();

    EXPECT_GE(note->lineCount(220), 3);
    EXPECT_EQ(note->lineCount(4000), 1);
    // Three lines or more against one, so more than double. A note that reported one height for
    // all widths would fail here and be cut off in a narrow window.
    EXPECT_GT(note->heightForWidth(220), 2 * note->heightForWidth(4000));
    EXPECT_EQ(note->height(), note->heightForWidth(220));
    // QRect's bottom() is the last row inside, y + height - 1, hence the 1 added.
    EXPECT_EQ(below->y(), note->geometry().bottom() + 1);
    // family() returns the name asked for, not the font Qt found, so this holds where the font is
    // not installed.
    EXPECT_EQ(note->font().family(), QStringLiteral("Onest"));
    EXPECT_EQ(note->font().weight(), QFont::Normal);
}

TEST(CardActionLayout, TitleStartsAtThePaddingOrSixAfterTheSymbol) {
    struct Case {
        std::optional<QString> symbol;
        double titleX;
    };
    // Without a symbol the title starts at the padding of 12. With one, 12 of padding, 12 of
    // symbol and a gap of 6 put it at 30.
    for (const Case& c : {Case{std::nullopt, 12}, Case{QStringLiteral("globe"), 12 + 12 + 6}}) {
        const CardAction action(QStringLiteral("Export"), c.symbol, std::nullopt, Ember::amber(),
                                {});
        const auto geometry = action.geometry(300);
        EXPECT_DOUBLE_EQ(geometry.title.left(), c.titleX);
        EXPECT_EQ(geometry.symbol.isEmpty(), !c.symbol.has_value());
        if (c.symbol) {
            EXPECT_DOUBLE_EQ(geometry.symbol.left(), 12);
            EXPECT_DOUBLE_EQ(geometry.symbol.center().y(), geometry.title.center().y());
        }
        EXPECT_TRUE(geometry.detail.isEmpty());
        EXPECT_DOUBLE_EQ(geometry.title.top(), 11);
        // The row is 11 above the title, the title, and 11 below; an absent detail adds neither
        // height nor spacing.
        EXPECT_DOUBLE_EQ(geometry.height, geometry.title.bottom() + 11);
    }
}

TEST(CardActionLayout, DetailSitsTwoBelowTheTitleAndWrapsToGrowTheRow) {
    const QString detail = QStringLiteral(
        "The other devices keep the Anchor. This one stops following it until it is linked "
        "again from the devices screen.");
    const CardAction action(QStringLiteral("Remove"), std::nullopt, detail, Ember::ember(), {});
    const auto wide = action.geometry(2000);
    const auto narrow = action.geometry(220);
    EXPECT_DOUBLE_EQ(wide.detail.top() - wide.title.bottom(), CardAction::rowSpacing);
    EXPECT_DOUBLE_EQ(wide.detail.left(), 12);
    // More than twice the height means at least three lines where the wide row has fewer, and the
    // row has to grow with them.
    EXPECT_GT(narrow.detail.height(), 2 * wide.detail.height());
    EXPECT_GT(narrow.height, wide.height);
    // Qt's layouts take whole pixels, so the exact height is rounded up and the last line is not
    // clipped.
    EXPECT_EQ(action.heightForWidth(220), int(std::ceil(narrow.height)));
}

TEST(CardActionWidget, APressAnywhereInThePaddedRowRunsTheAction) {
    int presses = 0;
    QWidget holder;
    auto* layout = new QVBoxLayout(&holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* action = new CardAction(QStringLiteral("Go"), QStringLiteral("arrow.right"), std::nullopt,
                                  Ember::cream(), [&] { ++presses; });
    layout->addWidget(action);
    layout->addStretch(1);
    holder.resize(320, 200);
    holder.show();
    QApplication::processEvents();
    EXPECT_EQ(action->width(), 320);
    // A corner, a point far right of the short title, and the last pixel row: all outside the
    // text, and each has to count once.
    for (QPoint at :
         {QPoint(1, 1), QPoint(300, action->height() / 2), QPoint(160, action->height() - 1)}) {
        QTest::mouseClick(action, Qt::LeftButton, {}, at);
    }
    EXPECT_EQ(presses, 3);
}

// One way of closing a sheet, written as a function so that the same gesture can be tried on two
// different sheets.
struct SheetCase {
    const char* name;
    std::function<void(SheetFrame&)> close;
};

TEST(SheetFrameWidget, DoneAndEscapeBothDismiss) {
    // In the third case the key goes to the content. A label does not use Escape, so the event
    // passes up through its parents until the sheet gets it.
    const SheetCase cases[] = {
        {"Done", [](SheetFrame& sheet) { QTest::mouseClick(sheet.doneButton(), Qt::LeftButton); }},
        {"Escape", [](SheetFrame& sheet) { QTest::keyClick(&sheet, Qt::Key_Escape); }},
        {"Escape in content",
         [](SheetFrame& sheet) { QTest::keyClick(sheet.content(), Qt::Key_Escape); }},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The default action closes the sheet.
        auto* field = new QLabel(QStringLiteral("content"));
        field->setFocusPolicy(Qt::StrongFocus);
        SheetFrame sheet(QStringLiteral("Settings"), 400, 300, field);
        sheet.show();
        QApplication::processEvents();
        field->setFocus();
        ASSERT_TRUE(sheet.isVisible());
        c.close(sheet);
        EXPECT_FALSE(sheet.isVisible());
        // Done counts as a rejection just as Escape does, so a caller cannot tell the two apart by
        // the result.
        EXPECT_EQ(sheet.result(), QDialog::Rejected);

        // A given dismiss action is what both run.
        int dismissals = 0;
        SheetFrame hosted(QStringLiteral("Settings"), 400, 300, new QLabel);
        // Exactly one call is expected: none would mean that the gesture went past the action, two
        // that it was handled twice.
        hosted.setDismissAction([&] { ++dismissals; });
        hosted.show();
        QApplication::processEvents();
        c.close(hosted);
        EXPECT_EQ(dismissals, 1);
    }
}

TEST(SheetFrameWidget, DoneIsAPlainCreamGlassButton) {
    SheetFrame sheet(QStringLiteral("Pending changes"), 400, 300, new QLabel);
    EmberGlassButton* done = sheet.doneButton();
    EXPECT_EQ(done->text(), QStringLiteral("Done"));
    EXPECT_FALSE(done->isProminent());
    EXPECT_EQ(done->wash().rgb(), Ember::cream().rgb());
    // The alpha is checked apart because rgb() drops it. QColor keeps 16 bits a channel, so 0.12
    // comes back as 7864 / 65535, about 0.119997; the tolerance covers that.
    EXPECT_NEAR(done->wash().alphaF(), 0.12, 1e-3);
}

TEST(SheetFrameWidget, ShortContentFloatsInTheMiddleAndTallContentFillsBelowTheTitle) {
    auto* shortContent = new QLabel(QStringLiteral("short"));
    // At a fixed height the content cannot take the spare room, which is then split above the
    // title bar and below the content.
    shortContent->setFixedHeight(40);
    SheetFrame floating(QStringLiteral("Floating"), 400, 300, shortContent);
    floating.show();
    QApplication::processEvents();
    EXPECT_EQ(floating.size(), QSize(400, 300));
    const int top = floating.titleBar()->y();
    const int bottom = 300 - (shortContent->geometry().bottom() + 1);
    // An odd number of spare pixels cannot be halved evenly, so the two gaps may differ by one.
    EXPECT_NEAR(top, bottom, 1);
    EXPECT_EQ(shortContent->y(), floating.titleBar()->geometry().bottom() + 1);
    EXPECT_GT(top, 50);

    auto* filling = new QWidget;
    // The expanding vertical policy is what separates this sheet from the floating one: the
    // content takes all the spare height and the title bar stays at the top.
    filling->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    SheetFrame filled(QStringLiteral("Filled"), 400, 300, filling);
    filled.show();
    QApplication::processEvents();
    EXPECT_EQ(filled.titleBar()->y(), 0);
    EXPECT_EQ(filling->geometry().bottom() + 1, 300);
    EXPECT_EQ(filled.titleBar()->layout()->contentsMargins(), QMargins(20, 16, 20, 8));
}

TEST(SheetFrameWidget, IsDarkWhateverTheDesktopLooksLike) {
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow. The checks between are EXPECTs, which do not return early and skip that.
    const QPalette saved = QApplication::palette();
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    auto* label = new QLabel(QStringLiteral("content"));
    SheetFrame sheet(QStringLiteral("Settings"), 400, 300, label);
    EXPECT_EQ(sheet.palette().color(QPalette::Window), Ember::ground());
    // The label was made under the light palette and is given no colour here, so cream has to
    // reach it from the sheet.
    EXPECT_EQ(label->palette().color(QPalette::WindowText), Ember::cream());
    QApplication::setPalette(saved);
}

}  // namespace componentstest
}  // namespace
}  // namespace kestrova
