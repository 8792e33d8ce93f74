#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLinearGradient>
#include <QMarginsF>
#include <QPainterPath>
#include <optional>

class QPainter;
class QVariantAnimation;

namespace kestrova {

// Qt has no system glass: the kit always draws its own translucent surface with
// a light rim and a shadow.
namespace EmberGlassStyle {

struct Shadow {
    double opacity;  // of black
    double radius;
    double dx;
    double dy;
};

// The light edge: white at 0.55 to white at 0.06, top-leading to bottom-trailing.
QLinearGradient rim(const QRectF& rect);
constexpr double rimWidth = 1;
// The translucent fill standing in for the ultra-thin material. Nothing behind a
// widget can be blurred here, so it is a plain translucent layer.
QColor material();
// The desktop's accent colour, washed into glass buttons given no tint.
QColor accentColor();
// A glass surface's shadow.
constexpr Shadow surfaceShadow{0.25, 6, 0, 3};

// Paints a glass surface of `shape`: material then rim. The shadow is separate.
void paintSurface(QPainter& painter, const QPainterPath& shape);
// A soft shadow of `shape`, drawn under it.
void paintShadow(QPainter& painter, const QPainterPath& shape, const Shadow& shadow);
// The room a shadow needs around its shape.
QMarginsF shadowMargins(const Shadow& shadow);
// A shape drawn inside its edge by the rim: the path the rim is stroked along.
QPainterPath rimPath(const QRectF& rect, double cornerRadius);

}  // namespace EmberGlassStyle

enum class ControlSize { mini, small, regular, large, extraLarge };

// The numbers of a glass button, independent of any widget.
struct GlassButtonMetrics {
    struct Padding {
        double horizontal;
        double vertical;
        friend bool operator==(const Padding&, const Padding&) = default;
    };
    static constexpr int pressAnimationMs = 150;

    static Padding padding(ControlSize size);
    static double washOpacity(bool prominent);
    static EmberGlassStyle::Shadow shadow(bool prominent);
    // Opacity of the whole button: disabled wins over pressed.
    static double opacity(bool enabled, bool pressed);
    static double scale(bool pressed);
    // The colour washed into the glass: the tint, or the accent when none.
    static QColor wash(bool prominent, const std::optional<QColor>& tint);
};

// Draws a glass surface of a given shape behind its children (the half switch,
// the slider's knob). `interactive` changes nothing in this look.
class EmberGlassSurface : public QWidget {
public:
    enum class Shape { capsule, circle, roundedRect };
    explicit EmberGlassSurface(Shape shape, bool interactive = false, double cornerRadius = 12,
                               QWidget* parent = nullptr);

    QPainterPath surfaceShape() const;
    bool isInteractive() const { return interactive_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shape shape_;
    bool interactive_;
    double cornerRadius_;
};

// A button on a glass capsule. It sets no font or colour of its own beyond what
// the caller gives the label.
class EmberGlassButton : public QAbstractButton {
public:
    EmberGlassButton(const QString& text, bool prominent, std::optional<QColor> tint,
                     QWidget* parent = nullptr);

    void setControlSize(ControlSize size);
    void setTint(std::optional<QColor> tint);
    const std::optional<QColor>& tint() const { return tint_; }
    ControlSize controlSize() const { return controlSize_; }
    void setLabelFont(const QFont& font);
    void setLabelColor(const QColor& color);
    bool isProminent() const { return prominent_; }
    QColor wash() const { return GlassButtonMetrics::wash(prominent_, tint_); }

    // How far the press has gone, 0 to 1 (animated over 0.15 s unless motion is
    // reduced); opacity and scale follow it.
    double pressProgress() const { return pressProgress_; }
    double currentOpacity() const;
    double currentScale() const;
    QRectF capsuleRect() const;
    QRectF labelRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    virtual QSizeF labelSize() const;
    virtual void paintLabel(QPainter& painter, const QRectF& rect);
    const QFont& labelFont() const { return labelFont_; }
    const QColor& labelColor() const { return labelColor_; }

    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void animatePress(bool down);
    QMarginsF margins() const;

    bool prominent_;
    std::optional<QColor> tint_;
    ControlSize controlSize_ = ControlSize::regular;
    QFont labelFont_;
    QColor labelColor_;
    double pressProgress_ = 0;
    QVariantAnimation* pressAnimation_;
    bool keyboardFocus_ = false;
};

}  // namespace kestrova
