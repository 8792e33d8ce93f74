/*
 * Lays out and paints two label and value pairs, one above the other, with each value wrapped in a
 * column to the right of the labels. One layout function, geometry(), supplies both the height
 * reported to the parent layout and the positions used in painting, so the two agree for a given
 * width. Fonts, column width and wrapping are worked out again on each call, so no cached layout
 * can go stale.
 */
#include "ui/PendingDeltaView.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/TextBlock.h"

namespace kestrova {

PendingDeltaView::PendingDeltaView(PendingText::Delta delta, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setDelta(std::move(delta));
}

void PendingDeltaView::setDelta(PendingText::Delta delta) {
    delta_ = std::move(delta);
    setAccessibleName(nowLabel() + QStringLiteral(": ") + QString::fromStdString(delta_.now) +
                      QStringLiteral(", ") + becomesLabel() + QStringLiteral(": ") +
                      QString::fromStdString(delta_.becomes));
    // New text may wrap onto a different number of lines, so the parent layout has to ask for the
    // height again; update() alone would repaint inside the old box.
    updateGeometry();
    update();
}

QString PendingDeltaView::nowLabel() {
    return QCoreApplication::translate("PendingDeltaView", "Now");
}

QString PendingDeltaView::becomesLabel() {
    return QCoreApplication::translate("PendingDeltaView", "Becomes");
}

QFont PendingDeltaView::labelFont() {
    return EmberFont::font(EmberFont::emberBody(textSize, EmberFont::BodyWeight::semibold));
}

QFont PendingDeltaView::valueFont() {
    return EmberFont::font(EmberFont::emberBody(textSize, EmberFont::BodyWeight::regular));
}

double PendingDeltaView::labelColumnWidth() {
    const QFontMetricsF metrics(labelFont());
    // Both rows use the wider translated label, which makes their values start at the same x.
    return std::ceil(
        std::max(metrics.horizontalAdvance(nowLabel()), metrics.horizontalAdvance(becomesLabel())));
}

// Label and value share the first line's baseline.
PendingDeltaView::Row PendingDeltaView::row(const QString& label, const QString& value, double top,
                                            double width) const {
    const QFontMetricsF labelMetrics(labelFont());
    const QFontMetricsF valueMetrics(valueFont());
    // The larger ascent sets the baseline, so neither font rises above `top`: with ascents of 11
    // and 10 and a top of 0, the baseline is 11, the label's box starts at 0 and the value's at 1.
    const double baseline = top + std::max(labelMetrics.ascent(), valueMetrics.ascent());
    const double valueX = labelColumnWidth() + columnSpacing;
    // A widget narrower than the label column would otherwise give a negative wrapping width.
    const TextBlock block(value, valueFont(), std::max(1.0, width - valueX));
    Row placed;
    placed.baseline = baseline;
    placed.label = {0, baseline - labelMetrics.ascent(), labelMetrics.horizontalAdvance(label),
                    labelMetrics.height()};
    placed.value = {valueX, baseline - valueMetrics.ascent(), block.width(), block.height()};
    return placed;
}

PendingDeltaView::Geometry PendingDeltaView::geometry(double width) const {
    Geometry placed;
    placed.now = row(nowLabel(), QString::fromStdString(delta_.now), 0, width);
    const double nowBottom = std::max(placed.now.label.bottom(), placed.now.value.bottom());
    placed.becomes =
        row(becomesLabel(), QString::fromStdString(delta_.becomes), nowBottom + rowSpacing, width);
    placed.height = std::max(placed.becomes.label.bottom(), placed.becomes.value.bottom());
    return placed;
}

int PendingDeltaView::heightForWidth(int width) const {
    // Rounding up keeps a fractional last pixel row: a height of 30.2 asks for 31.
    return int(std::ceil(geometry(width).height));
}

QSize PendingDeltaView::sizeHint() const {
    return {320, heightForWidth(320)};
}

QSize PendingDeltaView::minimumSizeHint() const {
    // Leaves about 40 pixels for values to wrap in: a label column of 52 gives 52 + 6 + 40 = 98.
    const int width = int(labelColumnWidth() + columnSpacing) + 40;
    return {width, heightForWidth(width)};
}

void PendingDeltaView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Geometry placed = geometry(width());
    const auto draw = [&](const Row& line, const QString& label, const std::string& value,
                          const QColor& valueColor) {
        painter.setFont(labelFont());
        painter.setPen(Ember::faint());
        painter.drawText(QPointF(line.label.left(), line.baseline), label);
        painter.setPen(valueColor);
        const QString text = QString::fromStdString(value);
        // This must equal the width row() wrapped at, or the painted lines would not fit the
        // height reserved for them.
        const double valueWidth = width() - line.value.left();
        TextBlock(text, valueFont(), std::max(1.0, valueWidth)).draw(painter, line.value.topLeft());
    };
    draw(placed.now, nowLabel(), delta_.now, Ember::muted());
    draw(placed.becomes, becomesLabel(), delta_.becomes, Ember::cream());
}

}  // namespace kestrova
