/*
 * Builds the kit gallery: a page of titled samples showing colours, type, buttons, surfaces,
 * symbols, hourglass figures and more. entries() pairs each title with a function that makes the
 * sample, makePage() runs those functions and lays the results out in a grid, and makeWindow()
 * puts the page in a scrolling window. The builders return widgets without a parent; placing one
 * in a layout gives it to the widget that layout belongs to, so only the outermost widget is left
 * for the caller to own.
 */
#include "ui/gallery/Gallery.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "foundation/Calendar.h"
#include "ui/AnchorMark.h"
#include "ui/CardAction.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/EmberWall.h"
#include "ui/Eyebrow.h"
#include "ui/Footnote.h"
#include "ui/GhostButton.h"
#include "ui/HourglassView.h"
#include "ui/LivingHourglass.h"
#include "ui/ProminentButton.h"
#include "ui/ReleaseList.h"
#include "ui/SectionLabel.h"
#include "ui/SheetFrame.h"
#include "ui/Symbols.h"

namespace kestrova::Gallery {

namespace {

QString qstring(std::string_view text) {
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A widget that paints with a function; enough for swatches and ramps.
class Painted : public QWidget {
public:
    // The fixed size keeps a layout from stretching the sample, and the translucent background
    // leaves whatever the function does not paint showing what lies behind.
    Painted(QSize size, std::function<void(QPainter&, QRectF)> paint) : paint_(std::move(paint)) {
        setFixedSize(size);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // A new painter serves each paint event, so pens, brushes and fonts set by the function do
        // not carry over to the next one. The function gets the whole widget as its box.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        paint_(painter, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, QRectF)> paint_;
};

QLabel* text(const QString& content, const EmberFont::TextStyle& style, const QColor& color) {
    auto* label = new QLabel(content);
    // Without this QLabel guesses the format and could read a sample containing markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(EmberFont::font(style));
    QPalette palette = label->palette();
    // QLabel draws its text in the WindowText role, so the colour is changed in a copy of the
    // palette and set back, leaving the other roles alone.
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Content padded inside a card, as screens build their cards.
QWidget* card(const std::vector<QWidget*>& children, int padding = 0) {
    auto* frame = new EmberCard;
    auto* column = new QVBoxLayout(frame);
    // The padding decides the spacing too: 14 gives margins of 14 with 8 between children, while
    // the default 0 puts the children against each other and the card's edges, as cardActions()
    // uses it.
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(padding > 0 ? 8 : 0);
    for (QWidget* child : children) {
        column->addWidget(child);
    }
    return frame;
}

QWidget* row(const std::vector<QWidget*>& children, int spacing = 10) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) {
        // The alignment keeps each child at its own height, centred on the row, instead of
        // stretching it to the tallest one.
        layout->addWidget(child, 0, Qt::AlignVCenter);
    }
    // Takes the leftover width, so the children stay together at the left.
    layout->addStretch(1);
    return holder;
}

QWidget* palette() {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    int index = 0;
    for (const Ember::NamedColor& named : Ember::namedColors()) {
        // Colour and name are copied into the paint function, which runs at each paint event, long
        // after this loop has ended.
        const QColor color = named.color();
        const QString name = qstring(named.name);
        layout->addWidget(
            new Painted(QSize(150, 34),
                        [color, name](QPainter& painter, QRectF box) {
                            // A chip 28 high with 3 above it sits centred in the box of 34. The
                            // texts start at 36, which leaves a gap of 8 beside the chip.
                            const QRectF chip(box.left(), box.top() + 3, 28, 28);
                            painter.setBrush(color);
                            painter.setPen(QPen(Ember::cardBorder(), 1));
                            painter.drawRoundedRect(chip, 7, 7);
                            painter.setPen(Ember::cream());
                            painter.setFont(EmberFont::font(
                                EmberFont::emberBody(11.5, EmberFont::BodyWeight::medium)));
                            // The name rests on the bottom of the upper 18 pixels and the value
                            // hangs from 18 downwards, so the two lines meet there whatever their
                            // font heights.
                            painter.drawText(box.adjusted(36, 0, 0, -16),
                                             Qt::AlignLeft | Qt::AlignBottom, name);
                            painter.setPen(Ember::faint());
                            painter.setFont(EmberFont::font(EmberFont::emberNumerals(10)));
                            // An opaque colour is shown by its hex name. That form would hide the
                            // transparency, so a colour with alpha 0.5 is written as "white 0.50"
                            // instead.
                            painter.drawText(
                                box.adjusted(36, 18, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                                color.alpha() == 255
                                    ? color.name().toUpper()
                                    : QStringLiteral("white %1").arg(color.alphaF(), 0, 'f', 2));
                        }),
            index / 3, index % 3);
        // Three swatches fill a row: index 7 goes to row 2, column 1.
        ++index;
    }
    return grid;
}

QWidget* ramps() {
    auto* slider = new Painted(QSize(300, 14), [](QPainter& painter, QRectF box) {
        painter.setPen(Qt::NoPen);
        // The fill is made from the box at paint time, so it is fitted to the bar being drawn.
        painter.setBrush(Ember::sliderFill(box));
        painter.drawRoundedRect(box, 7, 7);
    });
    auto* sand = new Painted(QSize(300, 14), [](QPainter& painter, QRectF box) {
        // The stops are spread from the left edge to the right one. The corner radius of 7 is half
        // the bar's height of 14, which makes the ends round.
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setStops(Ember::sandStops());
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(box, 7, 7);
    });
    return column({text(QStringLiteral("sliderFill"),
                        EmberFont::emberBody(11, EmberFont::BodyWeight::regular), Ember::muted()),
                   slider,
                   text(QStringLiteral("sandStops"),
                        EmberFont::emberBody(11, EmberFont::BodyWeight::regular), Ember::muted()),
                   sand},
                  4);
}

QWidget* type() {
    using EmberFont::BodyWeight;
    // Times are joined to their PM by a narrow no-break space, so a line cannot break between
    // them.
    return column({
        text(QStringLiteral("Rules hold"), EmberFont::emberDisplay(36), Ember::cream()),
        text(QStringLiteral("Opens at 9:00\u202fPM"), EmberFont::emberDisplaySmall(20),
             Ember::cream()),
        text(QStringLiteral("01:23:45"), EmberFont::emberNumerals(28), Ember::amber()),
        text(QStringLiteral("Body semibold 14 · Pending change"),
             EmberFont::emberBody(14, BodyWeight::semibold), Ember::pending()),
        text(QStringLiteral("Body medium 13 · Open until 5:30\u202fPM"),
             EmberFont::emberBody(13, BodyWeight::medium), Ember::moss()),
        text(QStringLiteral("Body regular 12 · secondary text"),
             EmberFont::emberBody(12, BodyWeight::regular), Ember::muted()),
        new Eyebrow(QStringLiteral("Eyebrow at size 10"), Ember::amber(), 10),
    });
}

QWidget* glassButtons() {
    std::vector<QWidget*> sizes;
    const std::pair<ControlSize, const char*> controlSizes[] = {
        {ControlSize::mini, "Mini"},
        {ControlSize::small, "Small"},
        {ControlSize::regular, "Regular"},
        {ControlSize::large, "Large"},
        {ControlSize::extraLarge, "Extra large"},
    };
    for (const auto& [size, name] : controlSizes) {
        auto* button = new EmberGlassButton(QString::fromLatin1(name), false, Ember::muted());
        button->setControlSize(size);
        // All five buttons get the same font, so what differs between them comes from the control
        // size alone.
        button->setLabelFont(
            EmberFont::font(EmberFont::emberBody(12, EmberFont::BodyWeight::medium)));
        sizes.push_back(button);
    }
    auto* prominent = new EmberGlassButton(QStringLiteral("Prominent"), true, Ember::ember());
    prominent->setLabelFont(
        EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::semibold)));
    auto* plain = new EmberGlassButton(QStringLiteral("Accent"), false, std::nullopt);
    plain->setLabelFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::medium)));
    // Takes the same arguments and font as the prominent button apart from its text, so the row
    // shows what disabling changes.
    auto* disabled = new EmberGlassButton(QStringLiteral("Disabled"), true, Ember::ember());
    disabled->setLabelFont(
        EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::semibold)));
    disabled->setEnabled(false);
    auto* done = new EmberGlassButton(QStringLiteral("Done"), false, Ember::cream());
    done->setLabelFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::medium)));
    return column({row(sizes, 6), row({prominent, plain, done, disabled}, 8)});
}

QWidget* glassSurfaces() {
    auto* capsule = new EmberGlassSurface(EmberGlassSurface::Shape::capsule);
    // The surfaces have no content here to give them a size, so each is fixed by hand; the circle
    // gets equal sides.
    capsule->setFixedSize(200, 48);
    auto* circle = new EmberGlassSurface(EmberGlassSurface::Shape::circle, true);
    circle->setFixedSize(48, 48);
    auto* rounded = new EmberGlassSurface(EmberGlassSurface::Shape::roundedRect);
    rounded->setFixedSize(120, 60);
    return row({capsule, circle, rounded}, 16);
}

QWidget* buttonsAndLabels() {
    // The callbacks of the samples are empty: a press shows the button's own response and starts
    // nothing.
    auto* busy = new ProminentButton(QStringLiteral("Saving"), true, [] {});
    return column(
        {new ProminentButton(QStringLiteral("Save rule"), [] {}), busy,
         new GhostButton(QStringLiteral("Not now"), Ember::muted(), [] {}),
         new SectionLabel(QStringLiteral("Section label")),
         card({text(QStringLiteral("A row in a card"),
                    EmberFont::emberBody(13, EmberFont::BodyWeight::medium), Ember::cream()),
               new CardDivider,
               text(QStringLiteral("Another row"),
                    EmberFont::emberBody(13, EmberFont::BodyWeight::medium), Ember::cream())},
              14),
         new Footnote(QStringLiteral("A leading footnote that wraps onto a second line when the "
                                     "column is narrow enough to need it.")),
         new Footnote(QStringLiteral("A centred footnote.\nIts lines and its block are centred."),
                      Footnote::Alignment::center),
         new Footnote(
             QStringLiteral("A trailing footnote:\nlines to the trailing edge of the block"),
             Footnote::Alignment::trailing)},
        6);
}

QWidget* cardActions() {
    // The three actions cover a symbol without a note, a note without a symbol, and both together.
    // The card keeps its default padding of 0, so it adds no margin around the actions and
    // dividers.
    return card(
        {new CardAction(QStringLiteral("Export setup file"), QStringLiteral("square.and.arrow.up"),
                        std::nullopt, Ember::amber(), [] {}),
         new CardDivider,
         new CardAction(QStringLiteral("Remove this device"), std::nullopt,
                        QStringLiteral("The other devices keep the Anchor. This one stops "
                                       "following it until it is linked again."),
                        Ember::ember(), [] {}),
         new CardDivider,
         new CardAction(QStringLiteral("Check again"), QStringLiteral("arrow.clockwise"),
                        QStringLiteral("Looks for linked devices now."), Ember::cream(), [] {})});
}

QWidget* sheetFrame() {
    auto* content = column({new SectionLabel(QStringLiteral("Content")),
                            new Footnote(QStringLiteral("Short content floats in the middle of the "
                                                        "frame with its title bar."))});
    auto* sheet = new SheetFrame(QStringLiteral("Sheet title"), 460, 240, content);
    // Qt::Widget leaves no window type set, so the sheet sits in the page as an ordinary child
    // rather than as a window of its own.
    sheet->setWindowFlags(Qt::Widget);
    return sheet;
}

QWidget* symbols() {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    int index = 0;
    for (const Symbols::Entry& entry : Symbols::table()) {
        // An owned copy, captured by value, because the paint function needs the name after the
        // loop has moved on.
        const std::string name(entry.name);
        auto* icon = new Painted(QSize(22, 22), [name](QPainter& painter, QRectF box) {
            // The inset of 2 on each side leaves 18 of the 22 pixels for the symbol.
            Symbols::paint(painter, box.adjusted(2, 2, -2, -2), name, Ember::amber(),
                           Symbols::Weight::semibold);
        });
        // The grid prints no names, so the tooltip is where a symbol's name can be read.
        icon->setToolTip(QString::fromStdString(name));
        // Fourteen symbols fill a row: index 20 goes to row 1, column 6.
        layout->addWidget(icon, index / 14, index % 14);
        ++index;
    }
    return grid;
}

// The figure's vocabulary: every state the derivations build, named.
std::vector<std::pair<QString, HourglassState>> hourglassStates() {
    return {
        {QStringLiteral("running"), HourglassState::running(0.62, false)},
        {QStringLiteral("warned"), HourglassState::running(0.3, true)},
        {QStringLiteral("waiting"), HourglassState::waiting(true)},
        {QStringLiteral("doneForToday"), HourglassState::doneForToday()},
        {QStringLiteral("usedUp"), HourglassState::usedUp()},
        {QStringLiteral("anchored"), HourglassState::anchored()},
        {QStringLiteral("unset"), HourglassState::unset()},
        {QStringLiteral("blocked"), HourglassState::blocked()},
    };
}

QWidget* hourglassStatesGrid() {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(2);
    int index = 0;
    for (const auto& [name, state] : hourglassStates()) {
        auto* figure = new LivingHourglass(state);
        figure->setFixedSize(96, 128);
        auto* label =
            text(name, EmberFont::emberBody(11, EmberFont::BodyWeight::medium), Ember::muted());
        label->setAlignment(Qt::AlignHCenter);
        // Each state takes two grid rows, the figure above and its name below. Index 5 puts the
        // figure in row 2 and the name in row 3, both in column 1.
        layout->addWidget(figure, (index / 4) * 2, index % 4, Qt::AlignHCenter);
        layout->addWidget(label, (index / 4) * 2 + 1, index % 4);
        ++index;
    }
    return grid;
}

// The sizes the product draws it at: tray icon (and on a light panel, ink without
// glow), a row's chip, the indicator strip, the widget program.
QWidget* hourglassSizes() {
    const HourglassState running = HourglassState::running(0.62, false);
    // Starts as a copy of the running state, so the first two samples differ only in glass, glow
    // and the ground behind them.
    HourglassState ink = running;
    ink.glass = HourglassState::Glass::ink;
    ink.glow.reset();
    std::vector<QWidget*> figures;
    const auto add = [&](QSizeF size, HourglassState state, bool motion, QColor behind) {
        // The paint function copies what it uses, since the arguments of `add` are gone by the
        // first paint. The outer lambda may hold references because it is called only within this
        // function.
        figures.push_back(new Painted(QSize(44, 52), [=](QPainter& painter, QRectF box) {
            // Centres the figure in the box: 13.5 by 18 in 44 by 52 starts at 15.25 across and 17
            // down.
            const QRectF slot(box.center().x() - size.width() / 2,
                              box.center().y() - size.height() / 2, size.width(), size.height());
            // A colour left as {} is invalid and means no ground behind the figure.
            if (behind.isValid()) {
                painter.fillRect(box.adjusted(4, 4, -4, -4), behind);
            }
            HourglassView{state, 0, motion, std::nullopt}.paint(painter, slot);
        }));
    };
    add({13.5, 18}, running, false, {});
    add({13.5, 18}, ink, false, QColor(0xEC, 0xEA, 0xE6));
    add({12, 16}, HourglassState::usedUp(), true, {});
    add({19, 23}, HourglassState::waiting(false), true, {});
    add({30, 40}, running, true, {});
    add({30, 40}, HourglassState::anchored(), true, {});
    return row(figures, 6);
}

QWidget* anchorMarks() {
    std::vector<QWidget*> marks;
    for (int side : {18, 36, 72}) {
        auto* mark = new AnchorShape;
        mark->setFixedSize(side, side);
        QPalette palette = mark->palette();
        // The colour goes in through the WindowText role, as in text(), so each mark needs a
        // palette of its own. The largest gets the second colour.
        palette.setColor(QPalette::WindowText, side == 72 ? Ember::ember() : Ember::amber());
        mark->setPalette(palette);
        marks.push_back(mark);
    }
    return row(marks, 16);
}

QWidget* releaseNotes() {
    using namespace ReleaseNotes;
    // Made-up releases: the first is filled in with two changes, the second leaves its last text
    // and its list of changes empty, so the list is seen with both full and sparse data.
    const std::vector<Release> releases = {
        {"1.2.0",
         "2025-03-03",
         Channel::appStore,
         "Schedules that follow the week",
         "Each rule can now keep its own hours on every day.",
         {{Kind::added, Platform::both, "Weekday hours",
           "Open and closing times can differ from one day to the next."},
          {Kind::fixed, Platform::iphone, "Widget refresh", "The phone widget no longer lags."}}},
        {"1.1", "2025-01-20", Channel::testFlight, "Quieter reminders", "", {}},
    };
    return new ReleaseList(releases, Version{1, 2, 0}, thisPlatform);
}

QWidget* entryWidget(const Entry& entry) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SectionLabel(entry.title));
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(8, 0, 8, 0);
    // The sample is built here, not when the entry was listed, and each call makes a new widget.
    bodyLayout->addWidget(entry.make());
    layout->addWidget(body);
    // Cells in a grid row are as tall as the tallest one; the stretch takes the spare height so
    // that title and sample stay at the top.
    layout->addStretch(1);
    return holder;
}

}  // namespace

std::vector<Entry> entries() {
    // The order here is the order on the page, row by row, with the appended entries after these.
    std::vector<Entry> all = {
        {QStringLiteral("Palette"), palette},
        {QStringLiteral("Ramps"), ramps},
        {QStringLiteral("Type"), type},
        {QStringLiteral("Glass surfaces"), glassSurfaces},
        {QStringLiteral("Glass buttons"), glassButtons},
        {QStringLiteral("Buttons and labels"), buttonsAndLabels},
        {QStringLiteral("Card actions"), cardActions},
        {QStringLiteral("Sheet frame"), sheetFrame},
        {QStringLiteral("Symbols"), symbols},
        {QStringLiteral("Hourglass states"), hourglassStatesGrid},
        {QStringLiteral("Hourglass sizes"), hourglassSizes},
        {QStringLiteral("Anchor mark"), anchorMarks},
        {QStringLiteral("Release notes"), releaseNotes},
    };
    // The reference is not const so that an entry can be moved out; a temporary returned by the
    // call lives until the loop ends.
    for (Entry& entry : targetPieceEntries()) {
        all.push_back(std::move(entry));
    }
    for (Entry& entry : weekPieceEntries()) {
        all.push_back(std::move(entry));
    }
    return all;
}

QWidget* makePage(int columns) {
    auto* page = new QWidget;
    page->setAttribute(Qt::WA_TranslucentBackground);
    // Set on the page so that the samples inherit it; those that change a role themselves keep
    // their own value for that role.
    page->setPalette(Ember::darkPalette());
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 12, 24, 24);
    grid->setHorizontalSpacing(28);
    grid->setVerticalSpacing(12);
    const std::vector<Entry> all = entries();
    for (size_t i = 0; i < all.size(); ++i) {
        // The page fills row by row: with 2 columns, entry 5 goes to row 2, column 1. `columns`
        // has to be at least 1, as it divides here.
        grid->addWidget(entryWidget(all[i]), int(i) / columns, int(i) % columns);
    }
    for (int c = 0; c < columns; ++c) {
        // Wide enough for the wide samples: the sheet's 460 and the palette's 462 (three swatches
        // of 150 and two gaps of 6) each add 16 of body margins and stay under 480.
        grid->setColumnMinimumWidth(c, 480);
        // Equal stretch shares any further width evenly among the columns.
        grid->setColumnStretch(c, 1);
    }
    return page;
}

QWidget* makeWindow() {
    auto* wall = new EmberWall;
    wall->setWindowTitle(QStringLiteral("Kestrova kit gallery"));
    wall->setPalette(Ember::darkPalette());
    auto* layout = new QVBoxLayout(wall);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the page grow with the viewport, so the column stretch has an effect; below the page's
    // minimum size the area scrolls instead.
    scroll->setWidgetResizable(true);
    // The scroll area and the page would otherwise be able to paint a background over the wall
    // behind them.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // The scroll area takes ownership of the page, and the wall takes the scroll area through its
    // layout.
    scroll->setWidget(makePage());
    layout->addWidget(scroll);
    return wall;
}

const Calendar& calendar() {
    // A fixed time zone and locale make samples that use this calendar independent of the
    // machine's settings. It is built on the first call and shared, so the reference stays good
    // until the process exits.
    static const Calendar newYork("America/New_York", "en_US");
    return newYork;
}

QWidget* column(const std::vector<QWidget*>& children, int spacing) {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) {
        // Without an alignment a child may fill the column's width, unlike in row(), where
        // children keep their height and a stretch takes the rest.
        layout->addWidget(child);
    }
    return holder;
}

}  // namespace kestrova::Gallery
