/*
 * Sizes and paints a button label made of an optional symbol and a title, centred as one group.
 * labelSize() reports the room needed and paintLabel() measures with it again, so the two must
 * count the same padding, symbol and gap or the label drifts off centre.
 */
#include "app/views/guide/GuideButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"

namespace kestrova::app {

GuideButton::GuideButton(const QString& title, std::optional<QString> systemImage,
                         std::function<void()> action, QWidget* parent)
    : EmberGlassButton(title, true, Ember::ember(), parent), systemImage_(std::move(systemImage)) {
    setLabelFont(EmberFont::font(EmberFont::plain("Onest-Bold", titleSize)));
    setLabelColor(Ember::cream());
    setAccessibleName(title);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) {
            action();
        }
    });
}

QSizeF GuideButton::labelSize() const {
    const QFontMetricsF metrics(labelFont());
    double width = metrics.horizontalAdvance(text()) + 2 * sidePadding;
    if (systemImage_) {
        width += symbolSize + spacing;
    }
    return {width, std::max(metrics.height(), symbolSize)};
}

void GuideButton::paintLabel(QPainter& painter, const QRectF& rect) {
    const QSizeF size = labelSize();
    // With a 100-point title and a symbol the size is 126 wide. Centred on 100, the symbol starts
    // at 41 and the title at 59, ending at 159 with 4 points of padding left.
    double x = rect.center().x() - size.width() / 2 + sidePadding;
    if (systemImage_) {
        const QRectF symbol(x, rect.center().y() - symbolSize / 2, symbolSize, symbolSize);
        Symbols::paint(painter, symbol, systemImage_->toStdString(), labelColor(),
                       Symbols::Weight::bold);
        x += symbolSize + spacing;
    }
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace kestrova::app
