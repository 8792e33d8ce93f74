/*
 * Breaks text into lines once, in the constructor, and keeps the finished layout with each line's
 * natural width and the total height. Measuring and drawing then read that stored result, so a
 * different width or text needs a new block.
 */
#include "ui/TextBlock.h"

#include <QPainter>
#include <QTextOption>
#include <algorithm>

namespace kestrova {

// QTextLayout breaks lines at the line separator character, not at a newline, so newlines are
// replaced in a copy of the text.
TextBlock::TextBlock(const QString& text, const QFont& font, double width)
    : layout_(
          std::make_unique<QTextLayout>(QString(text).replace(u'\n', QChar::LineSeparator), font)) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);
    layout_->beginLayout();
    double y = 0;
    while (true) {
        QTextLine line = layout_->createLine();
        if (!line.isValid()) {
            break;
        }
        // The width is set first because it decides which text falls on the line, and with it the
        // height added to y.
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
        naturalWidths_.push_back(line.naturalTextWidth());
    }
    layout_->endLayout();
    height_ = y;
    if (naturalWidths_.empty()) {
        // If no line was made, the block still reports the height of one line in this font.
        height_ = QFontMetricsF(font).height();
    }
}

double TextBlock::width() const {
    return naturalWidths_.empty() ? 0
                                  : *std::max_element(naturalWidths_.begin(), naturalWidths_.end());
}

double TextBlock::firstLineHeight() const {
    return layout_->lineCount() > 0 ? layout_->lineAt(0).height() : height_;
}

void TextBlock::draw(QPainter& painter, QPointF origin, const std::vector<double>& offsets) const {
    for (int i = 0; i < layout_->lineCount(); ++i) {
        // Missing offsets count as 0, so a short list shifts only the first lines.
        const double dx = size_t(i) < offsets.size() ? offsets[size_t(i)] : 0;
        layout_->lineAt(i).draw(&painter, origin + QPointF(dx, 0));
    }
}

}  // namespace kestrova
