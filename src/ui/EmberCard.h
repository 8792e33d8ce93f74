#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QWidget>

class QMargins;
class QPainter;

namespace kestrova {

// A faintly lit rounded panel with a thin light border, behind its children.
// It adds no padding: callers pad their content.
class EmberCard : public QWidget {
public:
    static constexpr double cornerRadius = 20;
    static constexpr double borderWidth = 1;

    explicit EmberCard(QWidget* parent = nullptr);
    // A card holding `content` alone, padded by `padding`.
    static EmberCard* around(QWidget* content, const QMargins& padding);

    // The card's outline. Continuous corners are drawn as circular ones: Qt has
    // no smoothly curved corner, and at this radius the two differ by a pixel.
    static QPainterPath shape(const QRectF& frame);
    // The path the border is stroked along: inset by half the line width so
    // the stroke's outer edge lies exactly on the frame.
    static QPainterPath borderPath(const QRectF& frame);
    static void paint(QPainter& painter, const QRectF& frame);
    // `inside`'s own rectangle, kept within the rounded corners of the card that holds it,
    // in its own coordinates: a row's shade or ring at a card's first or last place.
    static QPainterPath clipWithin(const QWidget& inside);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrova
