/*
 * Draws the kit's components, its symbols and the gallery page into images and checks that each
 * really shows something. A component goes from its factory through sizeFor, which settles the
 * size, to render, which shows it, draws it over the ground colour and saves a picture. The checks
 * count or sample pixels and compare with no stored image, so small changes of look don't break
 * them. Reduced motion is a setting shared by the whole process: it is switched on for the
 * components and put back afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "TestSupport.h"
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
#include "ui/ProminentButton.h"
#include "ui/ReduceMotion.h"
#include "ui/SectionLabel.h"
#include "ui/SheetFrame.h"
#include "ui/Symbols.h"
#include "ui/gallery/Gallery.h"

namespace kestrova {
namespace {
namespace rendertest {

// The factory returns a new widget without a parent, and whoever calls it owns the result. Because
// it is a function, each widget is built only when its turn comes, after reduced motion is on.
struct Specimen {
    const char* name;
    std::function<QWidget*()> make;
    QSize size;
};

// An empty size takes the widget's own; a height of 0 its height for the width.
QSize sizeFor(QWidget& widget, QSize size) {
    // A default QSize is (-1, -1) and so invalid, while {320, 0} counts as valid and goes on to
    // the height rules. Testing isEmpty() here would catch both and lose the given width.
    if (!size.isValid()) {
        return widget.sizeHint();
    }
    // A wrapping widget is asked first: {320, 0} becomes 320 by the height its text needs at 320.
    // The size hint would give a height worked out for some other width.
    if (size.height() == 0 && widget.hasHeightForWidth()) {
        return {size.width(), widget.heightForWidth(size.width())};
    }
    if (size.height() == 0) {
        return {size.width(), widget.sizeHint().height()};
    }
    return size;
}

// Draws the widget over the ground colour, as it sits in a window, and saves it.
QImage render(QWidget& widget, QSize size, const QString& name) {
    widget.resize(size);
    widget.show();
    // Showing only queues the layout and polish work; it has to run before the widget is drawn, or
    // children could be missing or out of place.
    QApplication::processEvents();
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Ember::ground());
    widget.render(&image);
    image.save(QDir(test::renderDirectory()).filePath(name + QStringLiteral(".png")));
    return image;
}

TEST(KitRender, EveryComponentDrawsAtItsSize) {
    // Kept so that the setting can be restored at the end for the tests that follow.
    const bool motion = ReduceMotion::isOn();
    ReduceMotion::instance().setOn(true);  // a still wall draws the same every run
    const Specimen specimens[] = {
        {"ember-wall", [] { return new EmberWall; }, {480, 320}},
        {"ember-card", [] { return new EmberCard; }, {200, 120}},
        {"glass-capsule",
         [] { return new EmberGlassSurface(EmberGlassSurface::Shape::capsule); },
         {220, 64}},
        {"glass-circle",
         [] { return new EmberGlassSurface(EmberGlassSurface::Shape::circle, true); },
         {64, 64}},
        {"glass-button-prominent",
         [] {
             // This button needs a call after its construction, so the factory sets the semibold
             // label font before handing it over.
             auto* button =
                 new EmberGlassButton(QStringLiteral("Drop anchor"), true, Ember::ember());
             button->setLabelFont(
                 EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::semibold)));
             return button;
         },
         {}},
        {"glass-button-plain",
         [] { return new EmberGlassButton(QStringLiteral("Done"), false, Ember::cream()); },
         {}},
        {"prominent-button",
         [] { return new ProminentButton(QStringLiteral("Save rule"), {}); },
         {320, 0}},
        {"prominent-button-busy",
         [] { return new ProminentButton(QStringLiteral("Saving"), true, {}); },
         {320, 0}},
        {"ghost-button", [] { return new GhostButton(QStringLiteral("Not now"), {}); }, {320, 0}},
        {"section-label", [] { return new SectionLabel(QStringLiteral("Windows")); }, {240, 0}},
        {"eyebrow",
         [] {
             return new Eyebrow(QStringLiteral("A long eyebrow that has to be cut"), Ember::amber(),
                                10);
         },
         {120, 0}},
        {"card-divider", [] { return new CardDivider; }, {200, 1}},
        {"footnote",
         [] {
             return new Footnote(QStringLiteral("Changes that give time back wait out the delay "
                                                "before they land."),
                                 Footnote::Alignment::center);
         },
         {220, 0}},
        {"card-action",
         [] {
             return new CardAction(QStringLiteral("Export setup file"),
                                   QStringLiteral("square.and.arrow.up"),
                                   QStringLiteral("Writes the rules to a file you can import on "
                                                  "another machine."),
                                   Ember::amber(), {});
         },
         {320, 0}},
        {"sheet-frame",
         [] {
             return new SheetFrame(QStringLiteral("Settings"), 420, 300,
                                   new Footnote(QStringLiteral("Content of the sheet.")));
         },
         {420, 300}},
    };
    for (const Specimen& specimen : specimens) {
        SCOPED_TRACE(specimen.name);
        // Deletes each widget at the end of its turn, so no earlier component is still on screen
        // when the next is drawn.
        std::unique_ptr<QWidget> widget(specimen.make());
        const QSize size = sizeFor(*widget, specimen.size);
        // An image with a zero side would be null, and the drawing and counting below would mean
        // nothing.
        ASSERT_GT(size.width(), 0);
        ASSERT_GT(size.height(), 0);
        const QImage image = render(*widget, size, QString::fromLatin1(specimen.name));
        EXPECT_EQ(image.size(), size);
        // A minimum or fixed size in the widget would override the resize, and the picture would
        // then be cropped or partly bare.
        EXPECT_EQ(widget->size(), size);
        // Something besides the ground was drawn.
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgba()), size.width() / 2);
    }
    ReduceMotion::instance().setOn(motion);
}

TEST(KitRender, SymbolsDrawTintedAndUnknownNamesDrawNothing) {
    for (const Symbols::Entry& entry : Symbols::table()) {
        SCOPED_TRACE(std::string(entry.name));
        const QImage image = Symbols::image(entry.name, 24, Ember::amber(), Symbols::Weight::bold);
        int tinted = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                // Only opaque pixels are compared, because the smoothed edges are partly
                // transparent and their colour is rounded.
                if (pixel.alpha() == 255) {
                    ++tinted;
                    EXPECT_EQ(pixel.rgb(), Ember::amber().rgb());
                }
            }
        }
        // Without this a symbol that drew nothing would pass, as the colour check inside the loop
        // would never run.
        EXPECT_GT(tinted, 10);
    }
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // An unknown name is reported by the result and must leave the image untouched, which the
    // count against transparent 0 confirms.
    EXPECT_FALSE(Symbols::paint(painter, QRectF(0, 0, 24, 24), "no.such.symbol", Ember::amber()));
    // Ends the painting before the pixels are read, so that nothing is still pending on the image.
    painter.end();
    EXPECT_EQ(test::pixelsOtherThan(image, 0), 0);
    EXPECT_EQ(Symbols::fileFor("globe"), "globe.svg");
}

// A ticked mark reads as a filled disc with its tick cut through, an unticked one as a
// ring: they differ by shape, not only by colour.
TEST(KitRender, ATickedMarkIsAFilledDiscAndAnUntickedOneARing) {
    // Points are given on the symbol's 24-unit grid and scaled by 4, the same factor the images
    // below are made with: (12, 5) reads pixel (48, 20). Change one factor and the other has to
    // follow.
    const auto alphaAt = [](const QImage& image, double x, double y) {
        return QColor::fromRgba(image.pixel(int(x * 4), int(y * 4))).alpha();
    };
    const QImage ticked = Symbols::image("checkmark.circle.fill", 24, Ember::amber(),
                                         Symbols::Weight::semibold, 4);
    const QImage ring = Symbols::image("circle", 24, Ember::amber(), Symbols::Weight::semibold, 4);
    const QImage outline =
        Symbols::image("checkmark.circle", 24, Ember::amber(), Symbols::Weight::semibold, 4);
    // Inside the disc, off the tick: filled when ticked, empty in the ring and the outline.
    for (const QPointF at : {QPointF(12, 5), QPointF(6, 8), QPointF(16, 17)}) {
        EXPECT_EQ(alphaAt(ticked, at.x(), at.y()), 255) << at.x() << "," << at.y();
        EXPECT_EQ(alphaAt(ring, at.x(), at.y()), 0) << at.x() << "," << at.y();
        EXPECT_EQ(alphaAt(outline, at.x(), at.y()), 0) << at.x() << "," << at.y();
    }
    // On the tick's stroke the disc is cut through.
    EXPECT_EQ(alphaAt(ticked, 10.5, 14.5), 0);
    EXPECT_EQ(alphaAt(ticked, 13.5, 11.5), 0);
}

TEST(KitRender, GalleryShowsEveryEntry) {
    std::unique_ptr<QWidget> page(Gallery::makePage());
    const QSize size = page->sizeHint();
    // A page that came up nearly empty would ask for far less height than this.
    EXPECT_GT(size.height(), 600);
    const QImage image = render(*page, size, QStringLiteral("gallery"));
    // Asks for as many drawn pixels as twenty full rows would hold, since the page has many parts
    // and a single one mustn't be enough.
    EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgba()), size.width() * 20);
    // At least one section label for each entry; the page may carry further labels of its own, so
    // the count isn't exact.
    EXPECT_GE(page->findChildren<SectionLabel*>().size(), qsizetype(Gallery::entries().size()));
}

}  // namespace rendertest
}  // namespace
}  // namespace kestrova
