/*
 * Draws a clickable row of a sparkle symbol and a sentence that wraps to the width it is given.
 * Measuring and painting each build a TextBlock from the same text, font and remaining width, so
 * the height the layout reserves matches the lines that are drawn. A click runs the stored action
 * through the button's clicked signal.
 */
#include "ui/FocusRing.h"
#include "ui/SuggestionOffer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"
#include "ui/TextBlock.h"

namespace kestrova {

SuggestionOffer::SuggestionOffer(const QString& text, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)) {
    setText(text);
    setAccessibleName(text);
    setFont(textFont());
    setAttribute(Qt::WA_TranslucentBackground);
    // Tab can reach the offer, but a mouse click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    // Its height follows its width: a fixed height would cap it at the one line its size
    // hint is measured for, and a longer sentence would be cut above and below.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty std::function would throw when called, so an offer without an action ignores
        // the click.
        if (action_) {
            action_();
        }
    });
}

QFont SuggestionOffer::textFont() {
    return EmberFont::font(EmberFont::emberBody(textSize, EmberFont::BodyWeight::semibold));
}

QRectF SuggestionOffer::textRect() const {
    const TextBlock block(text(), textFont(), std::max(1.0, width() - textX()));
    return {textX(), (height() - block.height()) / 2, block.width(), block.height()};
}

// Centred on the whole sentence, however many lines it takes.
QRectF SuggestionOffer::symbolRect() const {
    return {0, (height() - symbolSize) / 2, symbolSize, symbolSize};
}

int SuggestionOffer::heightForWidth(int width) const {
    // The text gets what is left after the symbol and its gap, 10 + 5 = 15, and at least 1 so that
    // a very narrow row still has a positive width to wrap in.
    const TextBlock block(text(), textFont(), std::max(1.0, width - textX()));
    return int(std::ceil(std::max(block.height(), symbolSize)));
}

QSize SuggestionOffer::sizeHint() const {
    const double natural = QFontMetricsF(textFont()).horizontalAdvance(text());
    // A long sentence asks for at most 15 + 360 = 375 and wraps there; one measuring 200.4 asks
    // for 215.4, rounded up to 216.
    const int width = int(std::ceil(textX() + std::min(natural, 360.0)));
    return {width, heightForWidth(width)};
}

QSize SuggestionOffer::minimumSizeHint() const {
    const int width = int(textX()) + 40;
    return {width, heightForWidth(width)};
}

void SuggestionOffer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isDown()) {
        // Set before anything is drawn, so the symbol, the sentence and the focus ring all dim
        // while the button is pressed.
        painter.setOpacity(0.7);
    }
    Symbols::paint(painter, symbolRect(), "sparkles", Ember::faint(), Symbols::Weight::semibold);
    painter.setPen(Ember::faint());
    const QRectF where = textRect();
    TextBlock(text(), textFont(), std::max(1.0, width() - textX())).draw(painter, where.topLeft());
    if (FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, QRectF(rect()), 6);
    }
}

}  // namespace kestrova
