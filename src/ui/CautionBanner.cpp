/*
 * Shows a face's text and mark in one tone on a tinted card. face_ is the only state: text, symbol
 * and tone are derived from it on each use, so replacing it and repainting is enough. geometry()
 * wraps the text for a given width, and both the height asked of the layout and the painting
 * follow from it.
 */
#include "ui/CautionBanner.h"

#include <QPainter>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"
#include "ui/TextBlock.h"
#include "ui/TintedCard.h"

namespace kestrova {

CautionBanner::CautionBanner(const QString& text, bool isSevere, QWidget* parent)
    : CautionBanner(CautionBannerFace{text.toStdString(), isSevere}, parent) {}

CautionBanner::CautionBanner(const CautionBannerFace& face, QWidget* parent)
    : QWidget(parent), face_(face) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // text() reads face_, so the accessible name has to be set after the face is stored, here and
    // in setFace().
    setAccessibleName(text());
}

void CautionBanner::setFace(const CautionBannerFace& face) {
    if (face == face_) {
        return;
    }
    face_ = face;
    setAccessibleName(text());
    updateGeometry();
    update();
}

const QColor& CautionBanner::tone() const {
    return face_.tone() == CautionBannerFace::Tone::ember ? Ember::ember() : Ember::pending();
}

QFont CautionBanner::textFont() {
    return EmberFont::font(EmberFont::emberBody(textSize, EmberFont::BodyWeight::semibold));
}

CautionBanner::Geometry CautionBanner::geometry(double width) const {
    // At width 360 the text starts at 12 + 13 + 9 = 34 and has 360 - 34 - 12 = 314 to wrap in.
    const double textX = horizontalPadding + symbolSize + spacing;
    const TextBlock block(text(), textFont(), std::max(1.0, width - textX - horizontalPadding));
    // Top-aligned row: the mark sits on the first line however many follow.
    const double firstLine = block.lineCount() > 0 ? block.firstLineHeight() : symbolSize;
    Geometry result;
    result.symbol =
        QRectF(horizontalPadding,
               verticalPadding + std::max(0.0, (firstLine - symbolSize) / 2) + symbolDrop,
               symbolSize, symbolSize);
    result.text = QRectF(textX, verticalPadding, block.width(), block.height());
    // The dropped mark can reach below a short text. With a 13 high line it spans 12 to 25 and
    // needs 14, so the height is 36 rather than 35.
    result.height =
        std::max(block.height(), result.symbol.bottom() - verticalPadding) + 2 * verticalPadding;
    result.lineCount = block.lineCount();
    return result;
}

int CautionBanner::heightForWidth(int width) const {
    return int(std::ceil(geometry(width).height));
}

QSize CautionBanner::sizeHint() const {
    const int width = 360;
    return {width, heightForWidth(width)};
}

QSize CautionBanner::minimumSizeHint() const {
    // 24 + 13 + 9 + 40 = 86, which leaves 40 for the text.
    const int width = int(2 * horizontalPadding + symbolSize + spacing) + 40;
    return {width, heightForWidth(width)};
}

void CautionBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    TintedCard{cornerRadius, fillOpacity, borderOpacity}.paint(painter, QRectF(rect()), tone());
    const Geometry placed = geometry(width());
    Symbols::paint(painter, placed.symbol, face_.symbol(), tone(), Symbols::Weight::semibold);
    painter.setPen(tone());
    // Repeats the wrap width of geometry(), so the drawn lines match the height reserved for them.
    TextBlock(text(), textFont(), std::max(1.0, width() - placed.text.left() - horizontalPadding))
        .draw(painter, placed.text.topLeft());
}

}  // namespace kestrova
