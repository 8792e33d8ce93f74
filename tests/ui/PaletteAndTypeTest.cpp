/*
 * Pins the kit's palette, type styles, tabular digits and eyebrow captions to exact values.
 * Colours and gradients are compared as numbers; type is checked twice, first as the style's
 * figures and then as the font that laid-out text really draws with, read back through the glyph
 * runs. The tests share the process's loaded fonts and its default locale, so the one that changes
 * the locale puts it back. No window is shown: layouts and font metrics give all the measurements.
 */
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QRawFont>
#include <QTextLayout>

#include "TestSupport.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Eyebrow.h"
#include "ui/TabularLine.h"

namespace kestrova {
namespace {
namespace paletteandtypetest {

using EmberFont::BodyWeight;
using EmberFont::TextStyle;

// Qt starts a new glyph run where it has to change font, so a single run means that one font drew
// the whole text. The line is given no width, which puts all of the text on it without wrapping.
QList<QGlyphRun> glyphRuns(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    return layout.glyphRuns();
}

TEST(EmberPalette, EveryColourHasItsExactValue) {
    // The two translucent card colours are left out, because the hex form compared below drops
    // alpha.
    const std::map<std::string_view, QString> expected{
        {"ground", "#0f0d0b"}, {"ember", "#e5563d"},   {"amber", "#f59e4a"},
        {"cream", "#f5efe6"},  {"muted", "#b8afa3"},   {"faint", "#90877b"},
        {"moss", "#7bc96f"},   {"pending", "#f2b544"}, {"sandLight", "#ffd59a"},
    };
    for (const Ember::NamedColor& named : Ember::namedColors()) {
        SCOPED_TRACE(std::string(named.name));
        const QColor color = named.color();
        if (named.name == "cardFill" || named.name == "cardBorder") {
            EXPECT_EQ(color.rgb() & 0xFFFFFF, 0xFFFFFFu);
            // The tolerance needs alpha held finer than 8 bits: 0.06 in 16 bits is 3932/65535 =
            // 0.059999 and passes, while 15/255 = 0.0588 would miss by 0.0012.
            EXPECT_NEAR(color.alphaF(), named.name == "cardFill" ? 0.06 : 0.12, 1e-4);
            continue;
        }
        // Stops the test on a name with no expected value, since at() would throw for it.
        ASSERT_TRUE(expected.contains(named.name));
        EXPECT_EQ(color.name(), expected.at(named.name));
        EXPECT_EQ(color.alpha(), 255);
        // Channels are whole multiples of 1/255.
        EXPECT_DOUBLE_EQ(color.redF() * 255, std::round(color.redF() * 255));
    }
    // The loop visits what the palette lists and can't notice a colour that is absent. The count
    // does: nine opaque colours and two card colours make eleven.
    EXPECT_EQ(Ember::namedColors().size(), expected.size() + 2);
}

TEST(EmberPalette, SandStopsAreLightAmberEmberAtZeroPointFiftyFiveAndOne) {
    const QGradientStops& stops = Ember::sandStops();
    // The size is asserted first because indexing a shorter list would run past its end.
    ASSERT_EQ(stops.size(), 3);
    EXPECT_EQ(stops[0], (QGradientStop{0.0, Ember::sandLight()}));
    EXPECT_EQ(stops[1], (QGradientStop{0.55, Ember::amber()}));
    EXPECT_EQ(stops[2], (QGradientStop{1.0, Ember::ember()}));
}

TEST(EmberPalette, SliderFillRunsEmberToAmberFromTheLeadingEdge) {
    const QRectF bar(10, 0, 200, 8);
    struct Case {
        Qt::LayoutDirection direction;
        double startX;
        double endX;
    };
    // The bar runs from x = 10 to 10 + 200 = 210. Right to left swaps the two ends and leaves the
    // stops alone, so ember stays at the leading edge in both directions.
    for (const Case& c : {Case{Qt::LeftToRight, 10, 210}, Case{Qt::RightToLeft, 210, 10}}) {
        const QLinearGradient fill = Ember::sliderFill(bar, c.direction);
        EXPECT_EQ(fill.start().x(), c.startX);
        EXPECT_EQ(fill.finalStop().x(), c.endX);
        // Equal heights at both ends keep the gradient horizontal, with no slant across the bar.
        EXPECT_EQ(fill.start().y(), fill.finalStop().y());
        EXPECT_EQ(fill.stops(), (QGradientStops{{0.0, Ember::ember()}, {1.0, Ember::amber()}}));
    }
}

TEST(EmberType, StylesGiveFaceSizeAndTrackingFromTheSize) {
    struct Case {
        TextStyle style;
        std::string_view face;
        double size;
        double tracking;
        bool monospacedDigits;
    };
    // Tracking grows with the size by a factor for each style: -0.025 for display (26 gives -0.65,
    // 36 gives -0.9), -0.01 for small display, -0.02 for numerals, 0.13 for the eyebrow and none
    // for body text. Two sizes of a style tell a factor from a fixed amount.
    const Case cases[] = {
        {EmberFont::emberDisplay(26), "BricolageGrotesque72pt-Bold", 26, -0.65, false},
        {EmberFont::emberDisplay(36), "BricolageGrotesque72pt-Bold", 36, -0.9, false},
        {EmberFont::emberDisplaySmall(14), "BricolageGrotesque24pt-SemiBold", 14, -0.14, false},
        {EmberFont::emberDisplaySmall(13.5), "BricolageGrotesque24pt-SemiBold", 13.5, -0.135,
         false},
        {EmberFont::emberNumerals(42), "GeistMono-Medium", 42, -0.84, true},
        {EmberFont::emberBody(11.5, BodyWeight::medium), "Onest-Medium", 11.5, 0, false},
        {EmberFont::emberBody(12, BodyWeight::regular), "Onest-Regular", 12, 0, false},
        {EmberFont::emberBody(15, BodyWeight::semibold), "Onest-SemiBold", 15, 0, false},
        {EmberFont::eyebrow(10), "Onest-Bold", 10, 1.3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + std::to_string(c.size));
        EXPECT_EQ(c.style.face, c.face);
        EXPECT_EQ(c.style.size, c.size);
        EXPECT_NEAR(c.style.tracking, c.tracking, 1e-12);
        EXPECT_EQ(c.style.monospacedDigits, c.monospacedDigits);

        const QFont font = EmberFont::font(c.style);
        // Style sizes are pixels at 96 to the inch while the font holds points at 72 to the inch:
        // 26 becomes 19.5 points, and 19.5 * 96 / 72 is 26 again.
        EXPECT_DOUBLE_EQ(font.pointSizeF() * 96 / 72, c.size);
        // Qt keeps letter spacing in 1/64 pixel steps.
        EXPECT_NEAR(font.letterSpacing(), c.tracking, 1.0 / 64);
    }
}

TEST(EmberType, EveryFaceDrawsWithItsBundledFont) {
    // A face that fails to load makes the count fall short, and the test ends here before it
    // reports that face's text as drawn by some other font.
    ASSERT_EQ(EmberFont::loadFonts(), int(EmberFont::faces().size()));
    const std::map<int, QString> styleOfWeight{
        {400, "Regular"}, {500, "Medium"}, {600, "SemiBold"}, {700, "Bold"}};
    for (const EmberFont::Face& face : EmberFont::faces()) {
        SCOPED_TRACE(std::string(face.name));
        EXPECT_TRUE(EmberFont::isAvailable(face.name));
        // Letters, a space and digits together, so that one run shows the face covers all three.
        const auto runs = glyphRuns(QStringLiteral("Kestrova 0123"),
                                    EmberFont::font(EmberFont::plain(face.name, 20)));
        ASSERT_EQ(runs.size(), 1);
        // The raw font is the one the glyphs came from. QFont::family() would repeat the family
        // asked for even where another was substituted.
        EXPECT_EQ(runs[0].rawFont().familyName().toStdString(), face.family);
        EXPECT_EQ(runs[0].rawFont().styleName(), styleOfWeight.at(face.weight));
        EXPECT_NEAR(runs[0].rawFont().pixelSize(), 20, 1e-6);
    }
}

// The body face's own digits differ in width; a tabular line gives each the widest's, so
// times of the same shape take the same width, and other characters keep their own.
TEST(EmberType, ATabularLineGivesEveryDigitTheSameWidth) {
    // Loads the fonts just when the face isn't there yet, so the test also works when run by
    // itself.
    ASSERT_TRUE(EmberFont::isAvailable("Onest-Regular") || EmberFont::loadFonts() > 0);
    const QFont body = EmberFont::font(EmberFont::emberBody(13, BodyWeight::regular));
    const QFontMetricsF metrics(body);
    // If the face's digits were already equal in width, the comparisons below would pass without
    // the tabular line doing anything.
    ASSERT_NE(metrics.horizontalAdvance(QStringLiteral("1")),
              metrics.horizontalAdvance(QStringLiteral("8")))
        << "the face's digits are proportional, or this shows nothing";
    const auto width = [&](const char* text) {
        // Read as UTF-8 because the narrow space and the middle dot take more than one byte each.
        return TabularLine(QString::fromUtf8(text), body, Qt::white).textWidth();
    };
    // Each pair sets narrow ones against wider digits in the same places, so the widths agree only
    // if the digits are evened out.
    const struct {
        const char* one;
        const char* other;
    } sameShape[] = {
        {"11:11\u202fPM \u00b7 Weekdays", "10:08\u202fPM \u00b7 Weekdays"},
        {"1:00", "8:45"},
        {"111", "888"},
    };
    for (const auto& c : sameShape) {
        EXPECT_DOUBLE_EQ(width(c.one), width(c.other)) << c.one;
    }
    // A text without digits must measure exactly as the plain font does, or the line is padding
    // letters too.
    EXPECT_DOUBLE_EQ(width("Weekdays"), metrics.horizontalAdvance(QStringLiteral("Weekdays")));
    EXPECT_EQ(TabularLine(QStringLiteral("1"), body, Qt::white).font().family(),
              QStringLiteral("Onest"));
}

TEST(EmberType, AnUnknownFaceFallsBackToTheDefaultFaceAtTheSameSize) {
    // The unknown name isn't refused: the request yields a usable font in the application's
    // family, and 17 pixels still come out as 12.75 points.
    const QFont font = EmberFont::font(EmberFont::plain("NoSuchFace-Bold", 17));
    EXPECT_EQ(font.family(), QGuiApplication::font().family());
    EXPECT_DOUBLE_EQ(font.pointSizeF() * 96 / 72, 17);
    EXPECT_FALSE(EmberFont::isAvailable("NoSuchFace-Bold"));
}

TEST(EmberType, OnestDrawsTheNarrowSpaceOfLocaleTimes) {
    // ICU's en_US times put U+202F before AM/PM; no other font may step in.
    for (BodyWeight weight : {BodyWeight::regular, BodyWeight::medium, BodyWeight::semibold}) {
        const auto runs = glyphRuns(QStringLiteral("9:41\u202FAM \u2013 5:30\u202FPM · Mon"),
                                    EmberFont::font(EmberFont::emberBody(13, weight)));
        // A second run would mean that another font had supplied one of the characters, most
        // likely the narrow space.
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].rawFont().familyName(), QStringLiteral("Onest"));
        const QList<quint32> glyphs =
            runs[0].rawFont().glyphIndexesForString(QStringLiteral("\u202F\u2009"));
        ASSERT_EQ(glyphs.size(), 2);
        // Glyph 0 is the one a font draws for a character it lacks. The narrow space must have a
        // real glyph, and it is the same one as the thin space U+2009.
        EXPECT_NE(glyphs[0], 0u);
        EXPECT_EQ(glyphs[0], glyphs[1]);
    }
}

TEST(EmberType, NumeralsKeepEveryDigitAtOneWidth) {
    const QFontMetricsF metrics(EmberFont::font(EmberFont::emberNumerals(42)));
    // Measured with the plain font and no TabularLine: this face's digits have to be equal in
    // width by themselves, so a running clock doesn't shift.
    const double width = metrics.horizontalAdvance(QStringLiteral("00:00"));
    for (const char* text : {"11:11", "12:34", "59:59", "88:08"}) {
        EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QString::fromLatin1(text)), width) << text;
    }
}

TEST(EmberEyebrow, UpperCasesTheSameWayInEveryLocale) {
    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // next line replaces it.
    const QLocale saved;
    QLocale::setDefault(QLocale(QStringLiteral("tr_TR")));
    struct Case {
        const char16_t* text;
        const char16_t* shown;
    };
    // Turkish rules would turn the i of "istanbul" into a dotted capital, so this text tells
    // locale-bound upper-casing from the fixed kind. "straße" grows from six letters to seven, and
    // empty text stays empty.
    for (const Case& c : {Case{u"Section label", u"SECTION LABEL"}, Case{u"istanbul", u"ISTANBUL"},
                          Case{u"straße", u"STRASSE"}, Case{u"", u""}}) {
        EXPECT_EQ(Eyebrow::displayText(QString::fromUtf16(c.text)), QString::fromUtf16(c.shown));
    }
    // The checks above are EXPECTs, which don't leave the test on failure, so later tests get
    // their locale back either way.
    QLocale::setDefault(saved);
}

TEST(EmberEyebrow, ShowsOneLineInBoldWithTrackingAndCutsLongTextAtTheEnd) {
    Eyebrow eyebrow(QStringLiteral("Applications and websites that open later today"),
                    Ember::faint(), 10);
    EXPECT_EQ(eyebrow.font().family(), QStringLiteral("Onest"));
    EXPECT_EQ(eyebrow.font().weight(), QFont::Bold);
    EXPECT_NEAR(eyebrow.font().letterSpacing(), 1.3, 1.0 / 64);
    const int oneLine = eyebrow.sizeHint().height();

    // The text shown depends on the widget's present width, so each resize comes before the
    // reading it affects.
    eyebrow.resize(90, oneLine);
    const QString shown = eyebrow.shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("APPL")));
    // Measured with the eyebrow's own font, so the tracking between letters counts toward the 90
    // pixels too.
    EXPECT_LE(QFontMetricsF(eyebrow.font()).horizontalAdvance(shown), 90);
    // The height hint is the same after the cut: a narrow eyebrow shortens its text and never asks
    // for a second line.
    EXPECT_EQ(eyebrow.sizeHint().height(), oneLine);
    EXPECT_EQ(eyebrow.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    // At the width it asks for itself the whole text must fit, with no ellipsis left over from the
    // narrow size.
    eyebrow.resize(eyebrow.sizeHint());
    EXPECT_EQ(eyebrow.shownText(),
              QStringLiteral("APPLICATIONS AND WEBSITES THAT OPEN LATER TODAY"));
}

}  // namespace paletteandtypetest
}  // namespace
}  // namespace kestrova
