/*
 * Turns a clock reason into a sentence and a symbol, keeps both, and paints them in amber on a
 * tinted card. The constructor goes through setReason(), so first display and later changes share
 * one path. The sentence is worked out from the moment and calendar passed in and then stays as it
 * is until the next setReason(). geometry() serves both the height calculation and the painting.
 */
#include "ui/ClockBanner.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"
#include "ui/TextBlock.h"
#include "ui/TintedCard.h"

namespace kestrova {

ClockBanner::ClockBanner(const ClockBannerText::Reason& reason, Date now,
                         const Calendar& calendar, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setReason(reason, now, calendar);
}

void ClockBanner::setReason(const ClockBannerText::Reason& reason, Date now,
                            const Calendar& calendar) {
    QString text = QString::fromStdString(ClockBannerText::text(reason, now, calendar));
    symbol_ = ClockBannerText::symbol(reason);
    // Only a different sentence can change the height, so an equal one skips the new layout.
    if (text != text_) {
        text_ = std::move(text);
        setAccessibleName(text_);
        updateGeometry();
    }
    // Outside the branch because the symbol may differ even when the sentence does not.
    update();
}

QFont ClockBanner::textFont() const {
    return EmberFont::font(EmberFont::emberBody(textSize, EmberFont::BodyWeight::semibold));
}

ClockBanner::Geometry ClockBanner::geometry(double width) const {
    const double textX = horizontalPadding + symbolSize + spacing;
    const TextBlock block(text_, textFont(), std::max(1.0, width - textX - horizontalPadding));
    const double rowHeight = std::max(block.height(), symbolSize);
    Geometry result;
    // The mark is centred on the whole text block, not on its first line: beside 30 high text it
    // sits at 10 + (30 - 13) / 2 = 18.5, and the banner is 50 high.
    result.symbol = QRectF(horizontalPadding, verticalPadding + (rowHeight - symbolSize) / 2,
                           symbolSize, symbolSize);
    result.text = QRectF(textX, verticalPadding + (rowHeight - block.height()) / 2, block.width(),
                         block.height());
    result.height = rowHeight + 2 * verticalPadding;
    return result;
}

int ClockBanner::heightForWidth(int width) const {
    return int(std::ceil(geometry(width).height));
}

QSize ClockBanner::sizeHint() const {
    // A nominal width that only serves to give a matching height; the real height comes from
    // heightForWidth().
    const int width = 360;
    return {width, heightForWidth(width)};
}

QSize ClockBanner::minimumSizeHint() const {
    // 24 + 13 + 8 + 40 = 85, so 40 remains for the text.
    const int width = int(2 * horizontalPadding + symbolSize + spacing) + 40;
    return {width, heightForWidth(width)};
}

void ClockBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF frame(rect());
    TintedCard{cornerRadius, fillOpacity, borderOpacity}.paint(painter, frame, Ember::amber());

    const Geometry placed = geometry(width());
    Symbols::paint(painter, placed.symbol, symbol_, Ember::amber(), Symbols::Weight::semibold);
    painter.setPen(Ember::amber());
    // The same start and wrap width as in geometry(); if they differed, the text could break into
    // more lines than the height allows.
    const double textX = horizontalPadding + symbolSize + spacing;
    TextBlock(text_, textFont(), std::max(1.0, width() - textX - horizontalPadding))
        .draw(painter, placed.text.topLeft());
}

}  // namespace kestrova
