/*
 * Lays out one line of text by splitting it into digit runs and other runs, then giving each digit
 * a cell of equal width. textWidth() and paintEvent() walk the same runs and add the same
 * advances, so the size hint agrees with what is drawn; a change to the spacing in one must be
 * made in the other.
 */
#include "ui/TabularLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// The text cut into runs of digits and runs of everything else, in order.
QStringList runs(const QString& text) {
    QStringList result;
    for (const QChar c : text) {
        // Starts a new run when the kind of character changes, so "12:05 pm" becomes "12", ":",
        // "05" and " pm". No run is ever empty, which lets callers read its first character; empty
        // text gives no runs.
        if (result.isEmpty() || result.back().back().isDigit() != c.isDigit()) {
            result.append(QString(c));
        } else {
            result.back().append(c);
        }
    }
    return result;
}

}  // namespace

TabularLine::TabularLine(const QString& text, const QFont& font, const QColor& color,
                         QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TabularLine::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    setAccessibleName(text);
    // New text may have a different width, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

double TabularLine::digitCell() const {
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit) {
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    }
    return widest;
}

double TabularLine::textWidth() const {
    const QFontMetricsF metrics(font());
    double width = 0;
    for (const QString& run : runs(text_)) {
        // With a cell of 7 and a colon 3 wide, "12:05" takes 14 + 3 + 14 = 31.
        width += run.front().isDigit() ? digitCell() * double(run.size())
                                       : metrics.horizontalAdvance(run);
    }
    return width;
}

QSize TabularLine::sizeHint() const {
    return {int(std::ceil(textWidth())), int(std::ceil(QFontMetricsF(font()).height()))};
}

void TabularLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_);
    const QFontMetricsF metrics(font());
    // drawText() with a point takes the baseline, not the top: in a widget 20 high, a font of
    // height 16 and ascent 12 gives 2 + 12 = 14.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    const double cell = digitCell();
    double x = 0;
    for (const QString& run : runs(text_)) {
        if (!run.front().isDigit()) {
            painter.drawText(QPointF(x, baseline), run);
            x += metrics.horizontalAdvance(run);
            continue;
        }
        for (const QChar digit : run) {
            const double advance = metrics.horizontalAdvance(digit);
            // A digit 5 wide in a cell of 7 is shifted by 1, while x still moves on by the full 7.
            painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(digit));
            x += cell;
        }
    }
}

}  // namespace kestrova
