/*
 * Lays out and paints a button made of a title row and an optional wrapped line below it.
 * geometry() is the one source of positions: heightForWidth() takes its height and paintEvent()
 * its rectangles, always measured from the leading edge and mirrored only while painting. The
 * title lives in the button's own text, and the press handling is QAbstractButton's. Focus events
 * record how focus arrived, which helps decide whether the ring is drawn.
 */
#include "ui/CardAction.h"

#include <QFocusEvent>
#include <QPainter>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/Symbols.h"
#include "ui/TextBlock.h"

namespace kestrova {

CardAction::CardAction(const QString& title, std::optional<QString> symbol,
                       std::optional<QString> detail, const QColor& color,
                       std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      symbol_(std::move(symbol)),
      detail_(std::move(detail)),
      color_(color) {
    setText(title);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TranslucentBackground);
    // Tab reaches the row, but a mouse press does not move focus to it.
    setFocusPolicy(Qt::TabFocus);
    // An empty std::function would throw when called, so it is not connected.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

void CardAction::setDetail(std::optional<QString> detail) {
    if (detail == detail_) {
        return;
    }
    detail_ = std::move(detail);
    // A new detail can change the height, so the layout has to ask again; a new colour needs only
    // a repaint.
    updateGeometry();
    update();
}

void CardAction::setColor(const QColor& color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    update();
}

QFont CardAction::titleFont() const {
    return EmberFont::font(EmberFont::plain("Onest-SemiBold", titleSize));
}

QFont CardAction::detailFont() const {
    return EmberFont::font(EmberFont::plain("Onest-Regular", detailSize));
}

CardAction::Geometry CardAction::geometry(double width) const {
    const double inner = std::max(1.0, width - 2 * horizontalPadding);
    Geometry result{};
    double titleX = horizontalPadding;
    if (symbol_) {
        titleX += symbolSize + symbolSpacing;
    }
    // At width 200 with a symbol, inner is 176 and titleX is 12 + 12 + 6 = 30, which leaves 158
    // for the title. The floor of 1 keeps the wrap width positive in very narrow rows.
    const TextBlock title(text(), titleFont(), std::max(1.0, horizontalPadding + inner - titleX));
    // Symbol and title are centred on the taller of the two.
    const double rowHeight = std::max(title.height(), symbol_ ? symbolSize : 0.0);
    if (symbol_) {
        result.symbol = QRectF(horizontalPadding, verticalPadding + (rowHeight - symbolSize) / 2,
                               symbolSize, symbolSize);
    }
    result.title = QRectF(titleX, verticalPadding + (rowHeight - title.height()) / 2, title.width(),
                          title.height());
    double bottom = verticalPadding + rowHeight;
    if (detail_) {
        const TextBlock block(*detail_, detailFont(), inner);
        result.detail =
            QRectF(horizontalPadding, bottom + rowSpacing, block.width(), block.height());
        bottom = result.detail.bottom();
    }
    // A 16 high title without a detail gives 11 + 16 + 11 = 38.
    result.height = bottom + verticalPadding;
    return result;
}

int CardAction::heightForWidth(int width) const {
    // Rounded up so that a fractional height does not cut off the last line.
    return int(std::ceil(geometry(width).height));
}

QSize CardAction::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    // Wide enough for the title on one line. The detail is left out, because it wraps to whatever
    // width results.
    double width = metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    if (symbol_) {
        width += symbolSize + symbolSpacing;
    }
    return {int(std::ceil(width)), heightForWidth(int(std::ceil(width)))};
}

QSize CardAction::minimumSizeHint() const {
    // The width may shrink to the bare padding, but the height is the one for the preferred width;
    // narrower rows get theirs from heightForWidth().
    return {int(2 * horizontalPadding), sizeHint().height()};
}

void CardAction::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    } else if (isDown()) {
        painter.setOpacity(0.6);
    }
    const Geometry placed = geometry(width());
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    auto visual = [&](const QRectF& rect) {
        // At width 200 a symbol spanning 12 to 24 moves to 176 to 188.
        return mirrored ? QRectF(width() - rect.right(), rect.top(), rect.width(), rect.height())
                        : rect;
    };
    if (symbol_) {
        Symbols::paint(painter, visual(placed.symbol), symbol_->toStdString(), color_,
                       Symbols::Weight::bold);
    }
    painter.setPen(color_);
    // Must be the same wrap width geometry() used, or the lines would break differently from the
    // space reserved. It therefore reads the unmirrored left edge.
    const TextBlock title(text(), titleFont(),
                          std::max(1.0, width() - horizontalPadding - placed.title.left()));
    title.draw(painter, visual(placed.title).topLeft());
    if (detail_) {
        painter.setPen(Ember::muted());
        const TextBlock block(*detail_, detailFont(),
                              std::max(1.0, width() - 2 * horizontalPadding));
        block.draw(painter, visual(placed.detail).topLeft());
    }
    if ((keyboardFocus_ || FocusRing::showsOn(*this)) && hasFocus()) {
        // Undoes the dimming above, so the ring stays at full strength on a pressed row.
        painter.setOpacity(1);
        FocusRing::paint(painter, QRectF(rect()), 6);
    }
}

// A focus ring only after the keyboard moved focus here, not when a window
// hands focus to its first control.
void CardAction::focusInEvent(QFocusEvent* event) {
    // Set before the base handler, which requests the repaint that reads it.
    keyboardFocus_ = FocusRing::byKeyboard(event->reason());
    QAbstractButton::focusInEvent(event);
}

void CardAction::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

}  // namespace kestrova
