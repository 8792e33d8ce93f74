#include "ui/EmberWall.h"

#include <QDateTime>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <cmath>
#include <numbers>
#include <random>

#include "ui/Ember.h"
#include "ui/ReduceMotion.h"

namespace kestrova {

EmberWall::EmberWall(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_->setInterval(frameIntervalMs);
    connect(timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, [this] {
        follow();
        update();
    });
}

QPointF EmberWall::emberCenter(double t, bool reduceMotion) {
    if (reduceMotion) {
        return {0.28, 1.04};
    }
    constexpr double tau = 2 * std::numbers::pi;
    const double a = tau * t / 103 + 0.18 * std::sin(tau * t / 32);
    const double r = 0.86 + 0.2 * std::sin(tau * t / 41);
    return {0.5 + 0.7 * r * std::cos(a), 0.5 + 0.56 * r * std::sin(a)};
}

Glow EmberWall::movingGlow(QSizeF size, double t, bool reduceMotion) {
    QColor color = Ember::ember();
    color.setAlphaF(0.6f);
    const QPointF unit = emberCenter(t, reduceMotion);
    return {color,
            0.58 * size.width(),
            0.35 * size.height(),
            0.62,
            {unit.x() * size.width(), unit.y() * size.height()}};
}

Glow EmberWall::cornerGlow(QSizeF size) {
    QColor color = Ember::amber();
    color.setAlphaF(0.14f);
    return {color,
            0.6 * size.width(),
            0.4 * size.height(),
            0.6,
            {0.9 * size.width(), -0.04 * size.height()}};
}

double EmberWall::now() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

const QImage& EmberWall::noiseTile() {
    static const QImage tile = [] {
        QImage image(noiseTileSize, noiseTileSize, QImage::Format_RGB32);
        // A fixed seed: every wall shows the same grain.
        std::minstd_rand random(20011);
        std::uniform_int_distribution<int> grey(0, 255);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int value = grey(random);
                line[x] = qRgb(value, value, value);
            }
        }
        return image;
    }();
    return tile;
}

void EmberWall::paintGlow(QPainter& painter, const Glow& glow) {
    if (glow.radiusX <= 0) {
        return;
    }
    QColor clear = glow.color;
    clear.setAlpha(0);
    QRadialGradient gradient(QPointF(0, 0), glow.radiusX);
    gradient.setColorAt(0, glow.color);
    gradient.setColorAt(glow.fade, clear);
    gradient.setColorAt(1, clear);
    painter.save();
    painter.translate(glow.centre);
    painter.scale(1, glow.verticalScale());
    painter.fillRect(QRectF(-glow.radiusX, -glow.radiusX, 2 * glow.radiusX, 2 * glow.radiusX),
                     gradient);
    painter.restore();
}

void EmberWall::paint(QPainter& painter, const QRectF& rect, double t, bool reduceMotion) {
    painter.save();
    painter.setClipRect(rect);
    painter.translate(rect.topLeft());
    const QRectF area(QPointF(0, 0), rect.size());
    painter.fillRect(area, Ember::ground());
    painter.setRenderHint(QPainter::Antialiasing);
    paintGlow(painter, movingGlow(rect.size(), t, reduceMotion));
    paintGlow(painter, cornerGlow(rect.size()));
    // The ground is opaque, so blending onto what is already drawn mixes the
    // grain with the three layers below only.
    painter.setCompositionMode(QPainter::CompositionMode_Overlay);
    painter.setOpacity(noiseOpacity);
    painter.fillRect(area, QBrush(noiseTile()));
    painter.restore();
}

bool EmberWall::isAnimating() const {
    return timer_->isActive();
}

void EmberWall::follow() {
    if (isVisible() && !ReduceMotion::isOn()) {
        timer_->start();
    } else {
        timer_->stop();
    }
}

void EmberWall::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect(), now(), ReduceMotion::isOn());
}

void EmberWall::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void EmberWall::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

}  // namespace kestrova
