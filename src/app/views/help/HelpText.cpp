/*
 * Measures and paints wrapped text, with TextBlock breaking the lines. The size methods lay out a
 * temporary block for the width in question, while painting keeps its block in shown_ along with
 * the width it was made for. Whatever else changes the lines has to reset shown_, as setText and a
 * font change do; shownBlock notices a new width by itself.
 */
#include "app/views/help/HelpText.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <cmath>

namespace kestrova::app {

HelpText::HelpText(const QString& text, const EmberFont::TextStyle& style, const QColor& color,
                   Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), alignment_(alignment) {
    setFont(EmberFont::font(style));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(text);
}

void HelpText::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    shown_.reset();
    setAccessibleName(text);
    // The new text may need another height, so the layout has to ask again; update() alone would
    // repaint at the old size.
    updateGeometry();
    update();
}

int HelpText::lineCount(int width) const {
    const QMargins margins = contentsMargins();
    return TextBlock(text_, font(), std::max(1, width - margins.left() - margins.right()))
        .lineCount();
}

int HelpText::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // The margins come off the width before wrapping and go back onto the height: at 200 with 8 on
    // each side, the text wraps at 184. A width smaller than the margins still gives 1, never zero
    // or less.
    const int inside = std::max(1, width - margins.left() - margins.right());
    return int(std::ceil(TextBlock(text_, font(), inside).height())) + margins.top() +
           margins.bottom();
}

QSize HelpText::sizeHint() const {
    // The width is so large that ordinary text does not wrap, which makes the hint its natural
    // width.
    const TextBlock line(text_, font(), 1e6);
    const QMargins margins = contentsMargins();
    return {int(std::ceil(line.width())) + margins.left() + margins.right(),
            int(std::ceil(line.height())) + margins.top() + margins.bottom()};
}

// A width of 1 lets a layout narrow the text freely, while the height keeps room for the lines at
// the current width.
QSize HelpText::minimumSizeHint() const { return {1, heightForWidth(width())}; }

void HelpText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    const QRect inside = contentsRect();
    const TextBlock& block = shownBlock(std::max(1, inside.width()));
    // Leading and trailing become left or right by layout direction, so leading text sits at the
    // right in a right-to-left layout.
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(layoutDirection(), alignment_) & Qt::AlignHorizontal_Mask;
    std::vector<double> offsets;
    // Each line is shifted by its own spare width: one of 120 inside 200 starts at 80 when
    // right-aligned and at 40 when centred.
    for (double line : block.naturalWidths()) {
        double offset = 0;
        if (horizontal & Qt::AlignRight) {
            offset = inside.width() - line;
        } else if (horizontal & Qt::AlignHCenter) {
            offset = (inside.width() - line) / 2;
        }
        offsets.push_back(offset);
    }
    block.draw(painter, QPointF(inside.left(), inside.top()), offsets);
}

const TextBlock& HelpText::shownBlock(int width) {
    if (!shown_ || shownWidth_ != width) {
        shown_.emplace(text_, font(), width);
        shownWidth_ = width;
    }
    return *shown_;
}

void HelpText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        shown_.reset();
    }
    QWidget::changeEvent(event);
}

}  // namespace kestrova::app
