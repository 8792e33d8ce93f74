/*
 * Draws wrapped small text and reports how tall it must be at a given width. Measuring and
 * painting build a fresh TextBlock from the same text, font and padded width, so the height a
 * layout grants matches the lines drawn. Painting passes that block's line widths to place() for
 * the horizontal starts, then mirrors them for right-to-left layouts.
 */
#include "ui/Footnote.h"

#include <QPainter>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/TextBlock.h"

namespace kestrova {

namespace {

double textWidth(double width) {
    // Clamped to 1 so a widget narrower than its padding still yields a positive wrapping width.
    return std::max(1.0, width - 2 * Footnote::sidePadding);
}

}  // namespace

Footnote::Placement Footnote::place(Alignment alignment, double width,
                                    const std::vector<double>& lineWidths) {
    double block = 0;
    for (double line : lineWidths) {
        block = std::max(block, line);
    }
    Placement placement;
    placement.blockX = alignment == Alignment::center ? (width - block) / 2 : Footnote::sidePadding;
    for (double line : lineWidths) {
        double offset = 0;
        if (alignment == Alignment::center) {
            offset = (block - line) / 2;
        } else if (alignment == Alignment::trailing) {
            // Trailing lines end where the widest one ends, not at the widget's edge: widths 100
            // and 60 start at 8 and 48.
            offset = block - line;
        }
        placement.lineX.push_back(placement.blockX + offset);
    }
    return placement;
}

Footnote::Footnote(const QString& text, Alignment alignment, QWidget* parent)
    : QWidget(parent), text_(text), alignment_(alignment) {
    setFont(EmberFont::font(EmberFont::plain("Onest-Regular", textSize)));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag a layout would not ask heightForWidth().
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TranslucentBackground);
}

void Footnote::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    // New text may wrap to another height, so the layout has to ask again.
    updateGeometry();
    update();
}

int Footnote::lineCount(int width) const {
    return TextBlock(text_, font(), textWidth(width)).lineCount();
}

int Footnote::heightForWidth(int width) const {
    return int(std::ceil(TextBlock(text_, font(), textWidth(width)).height()));
}

QSize Footnote::sizeHint() const {
    const TextBlock line(text_, font(), 1e6);
    return {int(std::ceil(line.width() + 2 * sidePadding)), int(std::ceil(line.height()))};
}

QSize Footnote::minimumSizeHint() const {
    return {int(2 * sidePadding) + 1, heightForWidth(width())};
}

void Footnote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Ember::faint());
    const TextBlock block(text_, font(), textWidth(width()));
    Placement placement = place(alignment_, width(), block.naturalWidths());
    if (layoutDirection() == Qt::RightToLeft) {
        for (size_t i = 0; i < placement.lineX.size(); ++i) {
            // Mirrors the line's box: in a width of 200, a 60-wide line at 8 moves to 132.
            placement.lineX[i] = width() - placement.lineX[i] - block.naturalWidths()[i];
        }
    }
    block.draw(painter, QPointF(0, 0), placement.lineX);
}

}  // namespace kestrova
