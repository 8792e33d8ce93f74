/*
 * Builds the release list from one fixed set of releases and checks it in two ways: drawn at three
 * widths, where nothing may be clipped, and read as text, where labels and row names must match.
 * Both tests find the parts by walking the widget tree with the helpers here. Geometry can be
 * trusted only after the list has been shown and its events processed, so the drawing test does
 * that before it measures.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <memory>

#include "TestSupport.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/Eyebrow.h"
#include "ui/ReleaseList.h"

namespace kestrova {
namespace {
namespace releaselisttest {

using namespace ReleaseNotes;

const std::string longText =
    "A long sentence that cannot fit on one line of a narrow card, so it has to wrap onto "
    "several lines and show every word without cutting any of them off at the end.";

// The first release has all three kinds and platforms with long texts, the second a short version
// and a day that doesn't parse, the third no changes at all. The divider counts, labels and row
// numbers expected below follow from this data and change with it.
std::vector<Release> releases() {
    return {
        {"1.10.0", "2025-03-03", Channel::testFlight, longText, longText,
         {{Kind::added, Platform::both, "Shared", longText},
          {Kind::better, Platform::iphone, longText, "Phone only."},
          {Kind::fixed, Platform::mac, "Here", "Fixed here."}}},
        {"1.9", "not a day", Channel::appStore, "One change", "Lead.",
         {{Kind::fixed, Platform::mac, "Only", "One."}}},
        {"1.9.0", "2024-11-05", Channel::unreleased, "No changes", "Lead.", {}},
    };
}

// The kit's widgets carry no meta-object of their own, so they are told apart by type.
template <class T>
std::vector<T*> all(const QWidget& widget, const QString& name = {}) {
    std::vector<T*> found;
    // The default name is a null string, which matches children of any name. The search goes depth
    // first, so results come in tree order, and the label test relies on that.
    for (auto* child : widget.findChildren<QWidget*>(name)) {
        if (auto* typed = dynamic_cast<T*>(child)) {
            found.push_back(typed);
        }
    }
    return found;
}

// Every descendant lies inside its parent, and every wrapping text is given at least
// the height its width needs: nothing is clipped.
void expectNothingClipped(const QWidget& widget) {
    // A child's geometry is in its parent's coordinates, so each level is compared with its own
    // parent and the recursion handles the next one down.
    for (const auto* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden children may hold a stale geometry. This also means that a list never shown would
        // pass with nothing checked.
        if (!child->isVisible()) {
            continue;
        }
        EXPECT_TRUE(widget.rect().contains(child->geometry()))
            << child->metaObject()->className() << " outside its parent";
        if (child->hasHeightForWidth()) {
            EXPECT_GE(child->height(), child->heightForWidth(child->width()))
                << child->accessibleName().toStdString();
        }
        expectNothingClipped(*child);
    }
}

TEST(ReleaseListRender, DrawsEveryCardWithoutClippingAtEveryWidth) {
    for (const int width : {260, 420, 640}) {
        SCOPED_TRACE(width);
        ReleaseList list(releases(), Version{1, 9, 0}, Platform::mac);
        // heightForWidth gives -1 for a widget whose height doesn't depend on its width; the size
        // hint's height stands in then.
        const QSize size(width, list.heightForWidth(width) > 0 ? list.heightForWidth(width)
                                                              : list.sizeHint().height());
        list.resize(size);
        list.show();
        // Lets the pending layout work run, so the children have their final places before the
        // drawing and the checks.
        QApplication::processEvents();
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Ember::ground());
        list.render(&image);
        image.save(QDir(test::renderDirectory())
                       .filePath(QStringLiteral("release-list-%1.png").arg(width)));
        // Rules out a blank picture: at 260 wide, more than 260 pixels must differ from the
        // ground.
        EXPECT_GT(test::pixelsOtherThan(image, Ember::ground().rgba()), width);
        expectNothingClipped(list);

        // Narrower lists wrap onto more lines, so they stand taller.
        const auto cards = all<EmberCard>(list);
        // Asserted because the cards are indexed below.
        ASSERT_EQ(cards.size(), 3U);
        // One divider between the header and each change; none after the last.
        const int dividers[] = {3, 1, 0};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(all<CardDivider>(*cards[std::size_t(i)]).size(), std::size_t(dividers[i]));
        }
        // "1.9" and "1.9.0" both read as the running build.
        EXPECT_EQ(all<Eyebrow>(*cards[0], QStringLiteral("currentMark")).size(), 0U);
        EXPECT_EQ(all<Eyebrow>(*cards[1], QStringLiteral("currentMark")).size(), 1U);
        EXPECT_EQ(all<Eyebrow>(*cards[2], QStringLiteral("currentMark")).size(), 1U);
        for (const auto* card : cards) {
            EXPECT_EQ(card->width(), width);
        }
    }
}

TEST(ReleaseListRender, LabelsReadAsTheRowsSayAndEmptyShowsNothing) {
    // With no running version there is no current mark among the labels expected below.
    ReleaseList list(releases(), std::nullopt, Platform::mac);
    QStringList eyebrows;
    for (const auto* eyebrow : all<Eyebrow>(list)) {
        eyebrows << Eyebrow::displayText(eyebrow->text());
    }
    // With the list made for the mac, just the phone change carries a platform label. "2025-03-03"
    // is written out as a date, while "not a day" can't be parsed and is shown as it is, in
    // capitals. The cards give 6, 3 and 2 labels.
    const QStringList expected = {
        QStringLiteral("1.10.0 \u00B7 3 MARCH 2025"), QStringLiteral("PREVIEW"),
        QStringLiteral("NEW"), QStringLiteral("BETTER"), QStringLiteral("IPHONE"),
        QStringLiteral("FIXED"),
        QStringLiteral("1.9 \u00B7 NOT A DAY"), QStringLiteral("RELEASE"), QStringLiteral("FIXED"),
        QStringLiteral("1.9.0 \u00B7 5 NOVEMBER 2024"), QStringLiteral("UNRELEASED"),
    };
    EXPECT_EQ(eyebrows, expected);
    const auto rows = list.findChildren<QWidget*>(QStringLiteral("changeRow"));
    ASSERT_EQ(rows.size(), 4);
    // The first release has rows 0 to 2, so row 3 is the second release's single change. Kind,
    // title and text are joined as sentences, and "One." keeps its own full stop without gaining
    // another.
    EXPECT_EQ(rows[3]->accessibleName(), QStringLiteral("Fixed. Only. One."));

    // With no releases the list has no child widgets at all, not even a placeholder.
    ReleaseList empty({}, Version{1, 0, 0}, Platform::mac);
    EXPECT_TRUE(empty.findChildren<QWidget*>().isEmpty());
}

}  // namespace releaselisttest
}  // namespace
}  // namespace kestrova
