/*
 * Paints translucent glass shapes, and the surface widget and push button built on them. A shape
 * is painted from the bottom up: blurred shadow, material fill, then a rim clipped to the inside
 * of the edge; the button adds a colour wash, its label and a focus ring. Shadows fall outside the
 * shape, so both widgets reserve shadowMargins around it, and the button's size hint and
 * rectangles all count that same room. Pressing a button moves one progress value, from which its
 * opacity and scale are worked out at each paint.
 */
#include "ui/EmberGlass.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/Ember.h"
#include "ui/FocusRing.h"
#include "ui/ReduceMotion.h"

namespace kestrova {

namespace EmberGlassStyle {

QLinearGradient rim(const QRectF& rect) {
    // The gradient runs in the painter's own coordinates, so it has to be built from the bounds of
    // the very shape being stroked.
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.55f));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.06f));
    return gradient;
}

QColor material() {
    return QColor::fromRgbF(0.55f, 0.52f, 0.49f, 0.16f);
}

QColor accentColor() {
    // Read at each call, so an untinted button takes up a changed palette the next time it paints.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QPainterPath rimPath(const QRectF& rect, double cornerRadius) {
    // Half the rim's width puts the stroke's outer side on the rectangle's edge: a corner radius
    // of 12 becomes 11.5 and the 1-wide line covers 0 to 1 inside. The radius is held at zero for
    // corners sharper than the inset.
    const double inset = rimWidth / 2;
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset),
                        std::max(0.0, cornerRadius - inset), std::max(0.0, cornerRadius - inset));
    return path;
}

void paintSurface(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, material());
    // Stroking a path clipped to itself keeps the rim inside the edge for any shape.
    painter.setClipPath(shape, Qt::IntersectClip);
    QPen pen(QBrush(rim(shape.boundingRect())), 2 * rimWidth, Qt::SolidLine, Qt::FlatCap,
             Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(shape, pen);
    painter.restore();
}

namespace {

// Three box blurs approach a Gaussian blur; applied to the alpha channel only.
void boxBlur(std::vector<float>& values, int width, int height, int radius) {
    if (radius <= 0) {
        return;
    }
    std::vector<float> buffer(values.size());
    // Each output is the mean of a window of 2 * radius + 1 samples, so radius 3 averages 7 of
    // them.
    const float scale = 1.0f / float(2 * radius + 1);
    auto pass = [&](bool horizontal) {
        const int lines = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int line = 0; line < lines; ++line) {
            auto at = [&](int i) -> float& {
                // Positions past either end read the end sample, which keeps the sliding window in
                // bounds. This needs a length of at least 1, which paintShadow ensures.
                const int clamped = std::clamp(i, 0, length - 1);
                return horizontal ? values[size_t(line * width + clamped)]
                                  : values[size_t(clamped * width + line)];
            };
            float sum = 0;
            for (int i = -radius; i <= radius; ++i) {
                sum += at(i);
            }
            for (int i = 0; i < length; ++i) {
                const size_t index =
                    horizontal ? size_t(line * width + i) : size_t(i * width + line);
                // Results go to a second buffer because the running sum still has to subtract the
                // original samples behind i.
                buffer[index] = sum * scale;
                // Slides the window by one sample, so the cost does not grow with the radius. With
                // radius 3 at i = 10 the window 7 to 13 becomes 8 to 14: sample 14 is added and
                // sample 7 dropped.
                sum += at(i + radius + 1) - at(i - radius);
            }
        }
        // The output becomes the next pass's input; after the vertical pass the values are blurred
        // both ways.
        values.swap(buffer);
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

}  // namespace

QMarginsF shadowMargins(const Shadow& shadow) {
    // The offset widens only the side the shadow moves towards. A radius of 6 with dx 0 and dy 3
    // needs 6 at the left, top and right, and 9 at the bottom.
    const double spread = std::ceil(shadow.radius);
    return {spread + std::max(0.0, -shadow.dx), spread + std::max(0.0, -shadow.dy),
            spread + std::max(0.0, shadow.dx), spread + std::max(0.0, shadow.dy)};
}

void paintShadow(QPainter& painter, const QPainterPath& shape, const Shadow& shadow) {
    if (shadow.opacity <= 0 || shape.isEmpty()) {
        return;
    }
    // The mask is made in device pixels, so the shadow stays smooth on a high-density screen.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Clear space around the shape gives the blur somewhere to fade out.
    const double spread = std::ceil(shadow.radius) + 1;
    const QRectF bounds = shape.boundingRect().adjusted(-spread, -spread, spread, spread);
    // At least one pixel each way, since an image without pixels could not be painted on and the
    // blur could not clamp its indices.
    const int width = std::max(1, int(std::ceil(bounds.width() * ratio)));
    const int height = std::max(1, int(std::ceil(bounds.height() * ratio)));
    QImage mask(width, height, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        // Together these take a point p to (p - bounds.topLeft()) * ratio, so the corner of the
        // bounds lands on pixel 0, 0. The translation is in logical units because it follows the
        // scale.
        maskPainter.scale(ratio, ratio);
        maskPainter.translate(-bounds.topLeft());
        maskPainter.fillPath(shape, Qt::black);
    }
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes, while
        // the alpha vector is packed.
        const uchar* line = mask.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            alpha[size_t(y * width + x)] = float(line[x]);
        }
    }
    // A shadow's radius is about twice the blur's standard deviation.
    boxBlur(alpha, width, height, int(std::lround(shadow.radius * ratio / 2)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Full coverage of 255 at an opacity of 0.25 gives 63.75, rounded to 64.
            const int a =
                std::clamp(int(std::lround(alpha[size_t(y * width + x)] * shadow.opacity)), 0, 255);
            // Black has no colour to multiply, so this value is already premultiplied as the
            // format demands. Every pixel is written, which is why the image is not cleared first.
            line[x] = qRgba(0, 0, 0, a);
        }
    }
    // Without the ratio the image would be drawn at its pixel size, twice too large at a ratio of
    // 2.
    image.setDevicePixelRatio(ratio);
    // The shadow's offset enters only here; the mask itself is centred on the shape.
    painter.drawImage(bounds.topLeft() + QPointF(shadow.dx, shadow.dy), image);
}

}  // namespace EmberGlassStyle

GlassButtonMetrics::Padding GlassButtonMetrics::padding(ControlSize size) {
    switch (size) {
        case ControlSize::mini:
            return {8, 4};
        case ControlSize::small:
            return {10, 6};
        case ControlSize::regular:
            return {14, 8};
        case ControlSize::large:
            return {18, 10};
        case ControlSize::extraLarge:
            return {22, 12};
    }
    // Reached only by a value outside the enumerators, and equal to the regular padding.
    return {14, 8};
}

double GlassButtonMetrics::washOpacity(bool prominent) {
    return prominent ? 0.55 : 0.12;
}

EmberGlassStyle::Shadow GlassButtonMetrics::shadow(bool prominent) {
    return prominent ? EmberGlassStyle::Shadow{0.3, 6, 0, 2}
                     : EmberGlassStyle::Shadow{0.15, 3, 0, 2};
}

double GlassButtonMetrics::opacity(bool enabled, bool pressed) {
    if (!enabled) {
        return 0.4;
    }
    return pressed ? 0.75 : 1.0;
}

double GlassButtonMetrics::scale(bool pressed) {
    return pressed ? 0.97 : 1.0;
}

QColor GlassButtonMetrics::wash(bool prominent, const std::optional<QColor>& tint) {
    QColor color = tint.value_or(EmberGlassStyle::accentColor());
    // Replaces the alpha of a given tint, so a half-transparent tint washes exactly as strongly as
    // an opaque one.
    color.setAlphaF(float(washOpacity(prominent)));
    return color;
}

EmberGlassSurface::EmberGlassSurface(Shape shape, bool interactive, double cornerRadius,
                                     QWidget* parent)
    : QWidget(parent), shape_(shape), interactive_(interactive), cornerRadius_(cornerRadius) {
    setAttribute(Qt::WA_TranslucentBackground);
    const QMarginsF room = EmberGlassStyle::shadowMargins(EmberGlassStyle::surfaceShadow);
    // surfaceShape works from contentsRect, so these margins keep the shadow within the widget: 6
    // at the left, top and right, 9 at the bottom.
    setContentsMargins(int(room.left()), int(room.top()), int(room.right()), int(room.bottom()));
}

QPainterPath EmberGlassSurface::surfaceShape() const {
    const QRectF box = contentsRect();
    QPainterPath path;
    switch (shape_) {
        case Shape::capsule: {
            // Half the shorter side makes the ends full half-circles: a 100 by 40 box gets a
            // radius of 20.
            const double radius = std::min(box.width(), box.height()) / 2;
            path.addRoundedRect(box, radius, radius);
            break;
        }
        case Shape::circle: {
            // The largest circle that fits, centred in the box; the longer side keeps the rest as
            // empty space.
            const double side = std::min(box.width(), box.height());
            path.addEllipse(QRectF(box.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
            break;
        }
        case Shape::roundedRect:
            path.addRoundedRect(box, cornerRadius_, cornerRadius_);
            break;
    }
    return path;
}

void EmberGlassSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = surfaceShape();
    EmberGlassStyle::paintShadow(painter, path, EmberGlassStyle::surfaceShadow);
    EmberGlassStyle::paintSurface(painter, path);
}

EmberGlassButton::EmberGlassButton(const QString& text, bool prominent, std::optional<QColor> tint,
                                   QWidget* parent)
    : QAbstractButton(parent),
      prominent_(prominent),
      tint_(tint),
      labelFont_(font()),
      labelColor_(Ember::cream()),
      pressAnimation_(new QVariantAnimation(this)) {
    setText(text);
    setAttribute(Qt::WA_TranslucentBackground);
    // Tab reaches the button, but a click does not take focus from the widget that has it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pressAnimation_->setDuration(GlassButtonMetrics::pressAnimationMs);
    pressAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(pressAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        pressProgress_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
    connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
}

void EmberGlassButton::setTint(std::optional<QColor> tint) {
    if (tint == tint_) {
        return;
    }
    tint_ = std::move(tint);
    update();
}

void EmberGlassButton::setControlSize(ControlSize size) {
    controlSize_ = size;
    // The padding is part of sizeHint, so the layout has to ask for the size again; a repaint
    // alone would keep the old one.
    updateGeometry();
    update();
}

void EmberGlassButton::setLabelFont(const QFont& font) {
    labelFont_ = font;
    updateGeometry();
    update();
}

void EmberGlassButton::setLabelColor(const QColor& color) {
    labelColor_ = color;
    update();
}

double EmberGlassButton::currentOpacity() const {
    // Disabled ignores the press progress. Otherwise opacity falls evenly with it: halfway through
    // a press it is 0.875, between 1 and 0.75.
    if (!isEnabled()) {
        return GlassButtonMetrics::opacity(false, false);
    }
    const double released = GlassButtonMetrics::opacity(true, false);
    return released + (GlassButtonMetrics::opacity(true, true) - released) * pressProgress_;
}

double EmberGlassButton::currentScale() const {
    const double released = GlassButtonMetrics::scale(false);
    return released + (GlassButtonMetrics::scale(true) - released) * pressProgress_;
}

QMarginsF EmberGlassButton::margins() const {
    return EmberGlassStyle::shadowMargins(GlassButtonMetrics::shadow(prominent_));
}

QRectF EmberGlassButton::capsuleRect() const {
    // A prominent button's shadow takes 6 at the left, top and right and 8 at the bottom, so a 100
    // by 50 widget holds an 88 by 36 capsule.
    return QRectF(rect()).marginsRemoved(margins());
}

QRectF EmberGlassButton::labelRect() const {
    const auto pad = GlassButtonMetrics::padding(controlSize_);
    return capsuleRect().adjusted(pad.horizontal, pad.vertical, -pad.horizontal, -pad.vertical);
}

// Feeds sizeHint, so a subclass whose paintLabel draws something larger than the text has to
// override this as well.
QSizeF EmberGlassButton::labelSize() const {
    const QFontMetricsF metrics(labelFont_);
    return {metrics.horizontalAdvance(text()), metrics.height()};
}

QSize EmberGlassButton::sizeHint() const {
    const auto pad = GlassButtonMetrics::padding(controlSize_);
    const QMarginsF room = margins();
    const QSizeF label = labelSize();
    // The reverse of labelRect: at this size the label's rectangle is at least as large as the
    // label. A 40 by 16 label in a prominent regular button gives 80 by 46. Rounding up avoids
    // cutting off a fraction.
    return {int(std::ceil(label.width() + 2 * pad.horizontal + room.left() + room.right())),
            int(std::ceil(label.height() + 2 * pad.vertical + room.top() + room.bottom()))};
}

QSize EmberGlassButton::minimumSizeHint() const {
    return sizeHint();
}

void EmberGlassButton::paintLabel(QPainter& painter, const QRectF& rect) {
    painter.setFont(labelFont_);
    painter.setPen(labelColor_);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text());
}

void EmberGlassButton::paintEvent(QPaintEvent*) {
    // The button is drawn as one layer so that its opacity applies to the
    // whole, not to each of its overlapping parts.
    const qreal ratio = devicePixelRatioF();
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, which would show around the capsule.
    layer.fill(Qt::transparent);
    {
        // This painter lives in its own block so that it has finished with the layer before the
        // layer is drawn.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRectF capsule = capsuleRect();
        const double radius = capsule.height() / 2;
        QPainterPath shape;
        shape.addRoundedRect(capsule, radius, radius);
        EmberGlassStyle::paintShadow(painter, shape, GlassButtonMetrics::shadow(prominent_));
        painter.fillPath(shape, EmberGlassStyle::material());
        painter.fillPath(shape, wash());
        // The clip is for the rim alone; it is undone before the label and the focus ring, which
        // may reach past the capsule.
        painter.save();
        painter.setClipPath(shape);
        painter.strokePath(
            shape, QPen(QBrush(EmberGlassStyle::rim(capsule)), 2 * EmberGlassStyle::rimWidth));
        painter.restore();
        paintLabel(painter, labelRect());
        if ((keyboardFocus_ || FocusRing::showsOn(*this)) && hasFocus()) {
            // The kit's ring, dark where the wash is amber enough to hide it.
            FocusRing::paint(painter, shape, wash());
        }
    }
    QPainter painter(this);
    painter.setOpacity(currentOpacity());
    const QPointF centre = QRectF(rect()).center();
    // Moving the centre to the origin and back makes the button shrink towards its middle instead
    // of its top-left corner.
    painter.translate(centre);
    painter.scale(currentScale(), currentScale());
    painter.translate(-centre);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QPointF(0, 0), layer);
}

void EmberGlassButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

void EmberGlassButton::animatePress(bool down) {
    // Stopped first so that a running animation cannot overwrite the value set below when motion
    // is reduced.
    pressAnimation_->stop();
    const double target = down ? 1.0 : 0.0;
    if (ReduceMotion::isOn()) {
        pressProgress_ = target;
        update();
        return;
    }
    // Starts from the present progress, so letting go at 0.6 runs back from 0.6 without a jump.
    pressAnimation_->setStartValue(pressProgress_);
    pressAnimation_->setEndValue(target);
    pressAnimation_->start();
}

// A focus ring only after the keyboard moved focus here, not when a window
// hands focus to its first control.
void EmberGlassButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = FocusRing::byKeyboard(event->reason());
    QAbstractButton::focusInEvent(event);
}

void EmberGlassButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

}  // namespace kestrova
