/*
 * Draws a minute count, its unit and an optional caption as text on one shared baseline. The three
 * font helpers feed both the size hint and the painting, so the measured and the drawn widths
 * agree. The setters compare first, then ask the layout to measure again and the widget to
 * repaint.
 */
#include "app/views/editor/BudgetFigure.h"

#include <QPainter>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"

namespace kestrova::app {

BudgetFigure::BudgetFigure(std::int64_t minutes, const Style& style, QWidget* parent)
    : QWidget(parent), minutes_(minutes), style_(style) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QFont BudgetFigure::numberFont() const {
    return EmberFont::font(EmberFont::emberNumerals(style_.numberSize));
}

QFont BudgetFigure::unitFont() const {
    QFont font = EmberFont::font(EmberFont::plain("Onest-Bold", style_.unitSize));
    font.setLetterSpacing(QFont::AbsoluteSpacing, style_.unitTracking);
    return font;
}

QFont BudgetFigure::captionFont() const {
    return EmberFont::font(EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular));
}

// The width follows the digits, so going from 60 to 120 needs a new layout pass as well as a
// repaint; an unchanged value costs neither.
void BudgetFigure::setMinutes(std::int64_t minutes) {
    if (minutes == minutes_) {
        return;
    }
    minutes_ = minutes;
    updateGeometry();
    update();
}

void BudgetFigure::setCaption(const QString& caption) {
    if (caption == caption_) {
        return;
    }
    caption_ = caption;
    updateGeometry();
    update();
}

QSize BudgetFigure::sizeHint() const {
    const QFontMetricsF number(numberFont());
    const QFontMetricsF unit(unitFont());
    double width = number.horizontalAdvance(numberText()) + style_.unitGap +
                   unit.horizontalAdvance(QStringLiteral("MIN"));
    // The 12 is the smallest gap before the caption. Rounding up keeps a fractional text width
    // from being cut off.
    if (!caption_.isEmpty()) {
        width += 12 + QFontMetricsF(captionFont()).horizontalAdvance(caption_);
    }
    return {int(std::ceil(width)), int(std::ceil(number.height()))};
}

QSize BudgetFigure::minimumSizeHint() const {
    return sizeHint();
}

void BudgetFigure::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF number(numberFont());
    const double baseline = number.ascent();
    // Only a figure with no caption moves, and only when it has room to spare: in a frame 62 wide
    // with a hint of 50, drawing starts at x = 12. Otherwise it starts at 0.
    const bool trailing =
        caption_.isEmpty() && layoutDirection() == Qt::LeftToRight && width() > sizeHint().width();
    // A weekday row's figure stands at the trailing edge of its frame.
    double x = trailing ? width() - sizeHint().width() : 0;
    painter.setFont(numberFont());
    painter.setPen(Ember::cream());
    painter.drawText(QPointF(x, baseline), numberText());
    x += number.horizontalAdvance(numberText()) + style_.unitGap;
    painter.setFont(unitFont());
    painter.setPen(Ember::faint());
    painter.drawText(QPointF(x, baseline), QStringLiteral("MIN"));
    if (!caption_.isEmpty()) {
        painter.setFont(captionFont());
        painter.setPen(Ember::muted());
        const double captionWidth = QFontMetricsF(captionFont()).horizontalAdvance(caption_);
        // The caption is placed from the right edge, so extra width opens up between it and the
        // unit.
        painter.drawText(QPointF(width() - captionWidth, baseline), caption_);
    }
}

}  // namespace kestrova::app
