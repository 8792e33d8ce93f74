/*
 * Draws the Anchor's small marks together on one card so that their sizes and alignment can be
 * compared. The card holds three rows: the glyph tiles, a time range with its held mark, and a
 * site name with its rule badge. No model state is read; every text and size is fixed here.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/views/anchor/HeldMark.h"
#include "app/views/anchor/RuledBadge.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "ui/AnchorGlyph.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"

namespace kestrova::app {

namespace {

// QLabel draws plain text in the WindowText colour, so changing that one role mutes the caption
// and leaves the rest of the palette alone.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(EmberFont::font(EmberFont::emberBody(11, EmberFont::BodyWeight::regular)));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Ember::muted());
    label->setPalette(colours);
    return label;
}

// The marks at the sizes their screens use: the state card's tile lit and dim (44),
// onboarding's tile (34), a rules row's held mark (9) and a list row's rule badge (13).
QWidget* marks(PreviewModel&) {
    auto* page = new QWidget;
    page->setAttribute(Qt::WA_TranslucentBackground);  // the window's ground shows through
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(20, 20, 20, 20);
    auto* card = new EmberCard(page);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(18);
    // The first argument picks lit or dim and the second is the size, so the two 44 tiles differ
    // only in their light.
    tiles->addWidget(new AnchorGlyph(true, 44, card), 0, Qt::AlignVCenter);
    tiles->addWidget(new AnchorGlyph(false, 44, card), 0, Qt::AlignVCenter);
    tiles->addWidget(new AnchorGlyph(false, 34, card), 0, Qt::AlignVCenter);
    // The stretch at the end of each row keeps the marks at their own width on the left instead of
    // spreading them across the card.
    tiles->addStretch(1);
    column->addLayout(tiles);

    auto* held = new QHBoxLayout;
    held->setSpacing(5);
    held->addWidget(caption(QStringLiteral("9:00 AM – 5:00 PM"), card), 0, Qt::AlignVCenter);
    held->addWidget(new HeldMark(9, card), 0, Qt::AlignVCenter);
    held->addStretch(1);
    column->addLayout(held);

    auto* ruled = new QHBoxLayout;
    ruled->setSpacing(10);
    ruled->addWidget(caption(QStringLiteral("video.example"), card), 0, Qt::AlignVCenter);
    ruled->addWidget(new RuledBadge(13, card), 0, Qt::AlignVCenter);
    ruled->addStretch(1);
    column->addLayout(ruled);

    outer->addWidget(card);
    // Keeps the card at its natural height at the top of the page.
    outer->addStretch(1);
    return page;
}

}  // namespace

std::vector<ScreenPreview> anchorMarksPreviews() {
    return {{"anchor-marks", {QSize(360, 200)}, marks}};
}

}  // namespace kestrova::app
