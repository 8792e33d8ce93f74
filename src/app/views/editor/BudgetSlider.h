#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

namespace kestrova {
class Motion;
}

namespace kestrova::app {

// A daily budget from 5 to 240 minutes in steps of 5 on a track whose four quarters
// run 5-30, 30-60, 60-120 and 120-240, with those knots labelled beneath. A press
// puts the knob under the pointer and a drag moves it; with focus, the arrow keys move
// one step, Page Up and Page Down to the next knot, Home and End to the ends. Every
// change goes to `onChange` at once; the slider holds the value only to draw it. A press
// eases the knob to the pointer and grows it; while dragged it follows the pointer as is.
class BudgetSlider : public QWidget {
public:
    static constexpr double defaultKnob = 20;
    static constexpr double trackHeight = 6;
    static constexpr double labelHeight = 12;
    static constexpr double labelGap = 6;
    static constexpr double labelSize = 9.5;
    static constexpr double dragScale = 1.12;

    explicit BudgetSlider(std::int64_t value, double knob = defaultKnob, QWidget* parent = nullptr);

    std::int64_t value() const { return value_; }
    // Shows the host's value; calls nothing back. `animated`, the knob springs there.
    void setValue(std::int64_t value, bool animated = false);
    void setOnChange(std::function<void(std::int64_t)> onChange) {
        onChange_ = std::move(onChange);
    }
    bool isDragging() const { return dragging_; }
    double knob() const { return knob_; }
    // Where the knob is drawn along the track, 0 to 1: it trails the value while it moves.
    double shownFraction() const { return shown_; }
    // The knob's drawn scale: 1 at rest, dragScale while dragged, in between meanwhile.
    double shownScale() const { return scale_; }
    static constexpr int pressMilliseconds = 150;

    // Geometry, in the widget's coordinates.
    QRectF trackArea() const;
    QRectF knobRect() const;
    // Where the label of a knot is centred.
    QPointF labelCentre(std::int64_t knot) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void choose(std::int64_t value, Motion* glide = nullptr);
    void glide(Motion* motion);
    void grow(double scale);

    std::int64_t value_;
    double knob_;
    bool dragging_ = false;
    double shown_;
    double from_ = 0;
    double scale_ = 1;
    double scaleFrom_ = 1;
    double scaleTo_ = 1;
    Motion* spring_;
    Motion* press_;
    Motion* scaling_;
    std::function<void(std::int64_t)> onChange_;
};

}  // namespace kestrova::app
