/*
 * Builds a row of icon and wrapping text in the constructor. Later text changes touch the label
 * alone, because the icon's offset comes from the font and not from the words.
 */
#include "app/views/webfilter/WarningLine.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"

namespace kestrova::app {

WarningLine::WarningLine(const QString& text, double size, QWidget* parent)
    : QWidget(parent), size_(size), triangle_(new QLabel), label_(new QLabel(text)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);

    const double symbol = size - 1;
    // The image is drawn at the widget's pixel ratio as it is during construction.
    triangle_->setPixmap(
        QPixmap::fromImage(Symbols::image("exclamationmark.triangle.fill", symbol, Ember::pending(),
                                          Symbols::Weight::bold, devicePixelRatioF())));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(EmberFont::font(EmberFont::plain("Onest-Regular", size)));
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Ember::faint());
    label_->setPalette(palette);
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    // Qt has no first-baseline alignment: the triangle sits on the first line's middle.
    const double line = QFontMetricsF(label_->font()).height();
    // Half the height left over goes above the icon. With a symbol of 12 and a line height of 17,
    // 2.5 rounds to 3. A line lower than the symbol would give a negative margin, so the result
    // stops at 0.
    const int above = std::max(0, int(std::round((line - symbol) / 2)));
    triangle_->setContentsMargins(0, above, 0, 0);
    row->addWidget(triangle_, 0, Qt::AlignTop);
    row->addWidget(label_, 1, Qt::AlignTop);
}

void WarningLine::setText(const QString& text) {
    label_->setText(text);
}

QString WarningLine::text() const {
    return label_->text();
}

}  // namespace kestrova::app
