#include "ui/EmberWall.h"

#include <QDateTime>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "ui/Ember.h"
#include "ui/ReduceMotion.h"
#include "ui/WindowShowing.h"

namespace kestrova {

QRectF Glow::litArea() const {
    const double x = radiusX * fade;
    const double y = radiusY * fade;
    return {centre.x() - x, centre.y() - y, 2 * x, 2 * y};
}

namespace {

// Rows of the wall a band of a lit ellipse takes.
constexpr int bandRows = 8;

// The lit ellipse of `glow`, within a pixel or two of its antialiased rim and its
// gradient's table, as bands of rows each as wide as the ellipse anywhere within them.
QRegion litRegion(const Glow& glow, const QRect& bounds) {
    const double a = glow.radiusX * glow.fade;
    const double b = glow.radiusY * glow.fade;
    if (a <= 0 || b <= 0) {
        return {};
    }
    constexpr double margin = 2;
    const QRect box = (glow.litArea().toAlignedRect().adjusted(-1, -1, 1, 1) & bounds);
    const double cx = glow.centre.x();
    const double cy = glow.centre.y();
    QRegion region;
    // Bands on the wall's own rows, so that two glows' bands join into one rectangle each.
    const int first = box.top() - ((box.top() % bandRows) + bandRows) % bandRows;
    for (int top = first; top <= box.bottom(); top += bandRows) {
        const int end = top + bandRows;
        // The height within the band (and its margin) nearest the centre: the widest there.
        const double dy = (std::clamp(cy, top - margin, end + margin) - cy) / b;
        if (std::abs(dy) >= 1) {
            continue;
        }
        const double half = a * std::sqrt(1 - dy * dy) + margin;
        region += QRect(QPoint(int(std::floor(cx - half)), top), QPoint(int(std::floor(cx + half)), end - 1)) &
                  box;
    }
    return region;
}

}  // namespace

EmberWall::EmberWall(QWidget* parent)
    : QWidget(parent), timer_(new QTimer(this)), shown_(now()), showing_(new WindowShowing(this, [this] { follow(); })) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &EmberWall::step);
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, [this] {
        shown_ = now();
        follow();
        redraw(rect());
    });
}

double EmberWall::moved(const Glow& from, const Glow& to) {
    const double x = from.radiusX * from.fade;
    const double y = from.radiusY * from.fade;
    const double across = x > 0 ? std::abs(to.centre.x() - from.centre.x()) / x : 0;
    const double down = y > 0 ? std::abs(to.centre.y() - from.centre.y()) / y : 0;
    return std::max(across, down);
}

QRect EmberWall::changedArea(const Glow& from, const Glow& to, const QRect& bounds) {
    // A pixel of margin for the antialiased edge.
    const QRect area = from.litArea().united(to.litArea()).toAlignedRect().adjusted(-1, -1, 1, 1);
    return area.intersected(bounds);
}

QRegion EmberWall::changedRegion(const Glow& from, const Glow& to, const QRect& bounds) {
    return litRegion(from, bounds) + litRegion(to, bounds);
}

int EmberWall::waitForStepMs(QSizeF size, double t) {
    constexpr double probe = 0.25;  // seconds: the glow's speed barely changes in that time
    const double perSecond = moved(movingGlow(size, t, false), movingGlow(size, t + probe, false)) / probe;
    if (perSecond <= 0) {
        return longestWaitMs;
    }
    return std::clamp(int(stepOfFade / perSecond * 1000), frameIntervalMs, longestWaitMs);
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
    // Past `fade` the gradient is clear: only the square around the lit circle is filled.
    const double lit = glow.radiusX * std::clamp(glow.fade, 0.0, 1.0);
    painter.fillRect(QRectF(-lit, -lit, 2 * lit, 2 * lit), gradient);
    painter.restore();
}

void EmberWall::paint(QPainter& painter, const QRectF& rect, double t, bool reduceMotion) {
    painter.save();
    // Within a clip already set: a step draws only where it asks.
    painter.setClipRect(rect, Qt::IntersectClip);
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

bool EmberWall::windowShowing() const {
    return isVisible() && showing_->showing();
}

void EmberWall::follow() {
    if (windowShowing() && !ReduceMotion::isOn()) {
        if (!timer_->isActive()) {
            // Where the glow is now, not where it stood when the wall stopped.
            const double t = now();
            const QSizeF size = this->size();
            if (moved(movingGlow(size, shown_, false), movingGlow(size, t, false)) > 0) {
                shown_ = t;
                redraw(rect());
            }
            timer_->start(waitForStepMs(size, shown_));
        }
    } else {
        timer_->stop();
    }
}

void EmberWall::step() {
    const QSizeF size = this->size();
    const double t = now();
    const Glow painted = movingGlow(size, shown_, false);
    const Glow current = movingGlow(size, t, false);
    if (moved(painted, current) >= stepOfFade) {
        shown_ = t;
        redraw(changedRegion(painted, current, rect()));
    }
    if (windowShowing() && !ReduceMotion::isOn()) {
        timer_->start(waitForStepMs(size, shown_));
    }
}

void EmberWall::redraw(const QRegion& area) {
    stale_ += area;
    update(area);
}

// A step draws the wall again only where the glow lights; what is drawn over the wall is
// repainted from its picture.
void EmberWall::paintEvent(QPaintEvent* event) {
    const double ratio = devicePixelRatioF();
    const bool still = ReduceMotion::isOn();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio || pictureStill_ != still) {
        picture_ = QPixmap(pixels);
        picture_.setDevicePixelRatio(ratio);
        pictureStill_ = still;
        stale_ = rect();
    }
    if (!stale_.isEmpty()) {
        QPainter drawing(&picture_);
        drawing.setClipRegion(stale_);
        paint(drawing, rect(), shown_, still);
        stale_ = {};
    }
    QPainter painter(this);
    for (const QRect& area : event->region()) {
        painter.drawPixmap(area, picture_, QRectF(QRectF(area).topLeft() * ratio, QSizeF(area.size()) * ratio));
    }
}

void EmberWall::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showing_->watch();
    follow();
}

void EmberWall::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    picture_ = {};
    follow();
}

void EmberWall::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    shown_ = now();
    stale_ = rect();
}

}  // namespace kestrova
