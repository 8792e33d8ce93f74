#include "ui/LivingHourglass.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/hourglass/HourglassGeometry.h"
#include "core/hourglass/SandLevels.h"
#include "ui/ReduceMotion.h"
#include "ui/SandAnimation.h"
#include "ui/WindowShowing.h"

namespace kestrova {

namespace {

// The animation clock counts from 2001-01-01 00:00:00 UTC, the same epoch on
// every figure, so figures on screen together move together.
const QDateTime& clockEpoch() {
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return epoch;
}

double seconds(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000.0;
}

// What a drop shadow effect of `blurRadius` would cast from `figure`, alone: the
// effect's own blur, its shadow thrown clear of the figure and cut out, so the
// shadow looks as it did when the effect drew every frame. `margin` on each side.
QPixmap dropShadow(const QImage& figure, const QColor& color, double blurRadius, int margin) {
    QGraphicsScene scene;
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(figure));
    auto* effect = new QGraphicsDropShadowEffect;
    const double clear = figure.width() + 4.0 * margin;
    effect->setBlurRadius(blurRadius);
    effect->setColor(color);
    effect->setOffset(clear, 0);
    item->setGraphicsEffect(effect);
    scene.addItem(item);
    // The scene drawn whole, figure and shadow, and the shadow cut out of it.
    const QRect whole(-margin, -margin, int(std::ceil(clear)) + figure.width() + 2 * margin,
                      figure.height() + 2 * margin);
    scene.setSceneRect(whole);
    QImage drawn(whole.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    scene.render(&painter, QRectF(drawn.rect()), QRectF(whole));
    painter.end();
    const QImage shadow = drawn.copy(int(std::ceil(clear)), 0, figure.width() + 2 * margin,
                                     figure.height() + 2 * margin);
    return QPixmap::fromImage(shadow);
}

}  // namespace

LivingHourglass::LivingHourglass(HourglassState state, QWidget* parent)
    : QWidget(parent),
      state_(std::move(state)),
      frameDate_(QDateTime::currentDateTimeUtc()),
      sand_(new SandAnimation(SandLevels::of(state_), this)),
      showing_(new WindowShowing(this, [this] { updateTicker(); })) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // Rounded up, so the timer never comes round more often than the figure's rate.
    ticker_.setInterval((1000 + framesPerSecond - 1) / framesPerSecond);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, [this] {
        settled_ = true;
        updateTicker();
    });
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, [this](bool) {
        lastFrameArea_.reset();
        updateTicker();
        update();
    });
}

bool LivingHourglass::moving(const HourglassState& state) {
    return state.isRunning || state.pulse != HourglassState::Pulse::none || state.dropsGrain;
}

bool LivingHourglass::paused() const {
    return ReduceMotion::isOn() || (!moving(state_) && settled_);
}

void LivingHourglass::setState(const HourglassState& state) {
    const bool wasMoving = moving(state_);
    // New levels alone (the model's tick): the pour repaints what they change.
    const bool beyondLevels = SandLevels::of(state_).applied(state) != state_;
    state_ = state;
    lastFrameArea_.reset();
    if (isVisible() && moving(state_) != wasMoving) {
        restartSettling();
    }
    sand_->moveTo(SandLevels::of(state_));
    if (beyondLevels) {
        update();
    }
    if (beyondLevels || shadowStale()) {
        updateShadow();
    }
}

HourglassView LivingHourglass::view() const {
    HourglassView view{sand_->shown().applied(state_), seconds(clockEpoch(), frameDate_),
                       !ReduceMotion::isOn(), std::nullopt};
    if (appearedAt_) {
        view.appearSeconds = seconds(*appearedAt_, frameDate_);
    }
    return view;
}

QVariantAnimation& LivingHourglass::levelAnimation() {
    return sand_->animation();
}

std::vector<LivingHourglass::Step>& LivingHourglass::steps(const HourglassView& view) {
    const QRectF area(rect());
    std::vector<std::pair<HourglassLayer, bool>> plan;
    for (HourglassLayer layer : view.layers(HourglassView::frame(area).height())) {
        plan.emplace_back(layer, !view.moves(layer));
    }
    // Most frames differ from the last by the clock alone: the same steps, pictures and all.
    if (stillKey_ && plan == plan_ && stillKey_->state == view.state &&
        stillKey_->motion == view.motion && stillKey_->size == size() &&
        stillKey_->ratio == devicePixelRatioF()) {
        return steps_;
    }
    plan_ = plan;
    std::vector<Step> made;
    for (const auto& [layer, still] : plan) {
        if (still && !made.empty() && made.back().still) {
            made.back().layers.push_back(layer);
        } else {
            made.push_back({{layer}, still, {}});
        }
    }
    StillKey key{view.state, view.motion, size(), devicePixelRatioF(), {}};
    for (const Step& step : made) {
        if (step.still) {
            key.runs.push_back(step.layers);
        }
    }
    if (key == stillKey_) {
        // The same still pictures, between this frame's moving layers: a layer that comes
        // and goes between the same still runs (the lone grain) changes no picture.
        auto cached = steps_.begin();
        for (Step& step : made) {
            if (step.still) {
                cached = std::find_if(cached, steps_.end(), [](const Step& s) { return s.still; });
                step.picture = cached->picture;
                ++cached;
            }
        }
        steps_ = std::move(made);
        return steps_;
    }
    for (Step& step : made) {
        if (!step.still) {
            continue;
        }
        step.picture = QPixmap((QSizeF(size()) * key.ratio).toSize());
        step.picture.setDevicePixelRatio(key.ratio);
        step.picture.fill(Qt::transparent);
        QPainter painter(&step.picture);
        view.paint(painter, area, step.layers);
    }
    ++stillDraws_;
    stillKey_ = std::move(key);
    steps_ = std::move(made);
    return steps_;
}

void LivingHourglass::paintEvent(QPaintEvent* event) {
    const HourglassView shown = view();
    QPainter painter(this);
    if (frameOverBackdrop_) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(rect()), backdrop_);
        painter.restore();
        // Anything else dirty under the glass was painted without its parents.
        paintedBeyondFrame_ = event->region() - *frameOverBackdrop_;
        ++framesOverBackdrop_;
    } else {
        keepBackdrop(painter, event->region());
    }
    drawFigure(painter, shown);
}

void LivingHourglass::drawFigure(QPainter& painter, const HourglassView& shown) {
    for (const Step& step : steps(shown)) {
        if (step.still) {
            painter.drawPixmap(QPointF(0, 0), step.picture);
        } else {
            shown.paint(painter, QRectF(rect()), step.layers);
        }
    }
    ++framesPainted_;
}

bool LivingHourglass::paintedOver(QRect area) const {
    // What Qt would paint over the figure, clip it to or draw it through: a frame of its
    // own would cover the one, pass the other or skip the last.
    for (const QWidget* widget = this; !widget->isWindow(); widget = widget->parentWidget()) {
        if (widget->graphicsEffect() != nullptr) {
            return true;
        }
        area.translate(widget->pos());
        if (!widget->parentWidget()->rect().contains(area)) {
            return true;
        }
        const QObjectList& siblings = widget->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(widget) + 1; i < siblings.size(); ++i) {
            const QObject* sibling = siblings.at(i);
            if (sibling->isWidgetType()) {
                const auto* above = static_cast<const QWidget*>(sibling);
                if (above->isVisible() && !above->isWindow() && above->geometry().intersects(area)) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool LivingHourglass::paintOnStore(const QRegion& area) {
    // X11's backing store makes each paint of a region it sent wait for the server to have
    // read it, a round trip per frame; a frame is sent some 40 ms after the last, which the
    // server has long read by then. Elsewhere a store's buffer may be the compositor's.
    static const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    QBackingStore* store = x11 ? window()->backingStore() : nullptr;
    QWindow* handle = window()->windowHandle();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    // At twice the scale a frame after a move, a resize or a cover closing stayed painted
    // where the glass no longer showed it; there frames go the old way.
    if (device == nullptr || handle == nullptr || device != backdropDevice_ ||
        devicePixelRatioF() != 1 ||
        device->devType() != QInternal::Image ||
        static_cast<const QImage*>(device)->format() != backdrop_.format() ||
        paintedOver(area.boundingRect())) {
        return false;
    }
    const int scale = backdrop_.width() / std::max(1, width());
    QPainter painter(device);
    painter.setTransform(QTransform::fromScale(scale, scale) *
                         QTransform::fromTranslate(backdropOrigin_.x(), backdropOrigin_.y()));
    painter.setClipRegion(area);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(rect()), backdrop_);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawFigure(painter, view());
    painter.end();
    ++framesOverBackdrop_;
    store->flush(area.translated(backdropAt_), handle);
    return true;
}

void LivingHourglass::keepBackdrop(const QPainter& painter, const QRegion& region) {
    // Only the window's own backing store holds the parents' painting under the figure: a
    // grab or a render paints it elsewhere, alone. A figure that is a window of its own
    // has nothing under it to spare.
    if (isWindow()) {
        return;
    }
    QBackingStore* store = window()->backingStore();
    QPaintDevice* device = painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
    const QTransform placed = painter.deviceTransform();
    const double ratio = placed.m11();
    const bool wholePixels = placed.type() <= QTransform::TxScale && ratio == placed.m22() &&
                             ratio >= 1 && ratio == std::round(ratio) &&
                             placed.dx() == std::round(placed.dx()) &&
                             placed.dy() == std::round(placed.dy());
    if (store == nullptr || device == nullptr || device != store->paintDevice() ||
        device->devType() != QInternal::Image || !wholePixels ||
        static_cast<const QImage*>(device)->depth() % 8 != 0) {
        return;
    }
    const auto& drawn = *static_cast<const QImage*>(device);
    backdropDevice_ = device;
    const int scale = int(ratio);
    const QPoint at = mapTo(window(), QPoint(0, 0));
    if (at != backdropAt_ || backdrop_.size() != size() * scale ||
        backdrop_.format() != drawn.format()) {
        backdrop_ = QImage(size() * scale, drawn.format());
        backdropKept_ = {};
        backdropAt_ = at;
    }
    const QPoint origin(int(placed.dx()), int(placed.dy()));
    backdropOrigin_ = origin;
    const QRect within = drawn.rect().translated(-origin) & backdrop_.rect();
    const int bytesPerPixel = drawn.depth() / 8;
    QRegion kept;
    for (const QRect& area : region & rect()) {
        const QRect pixels = QRect(area.topLeft() * scale, area.size() * scale) & within;
        if (pixels.isEmpty()) {
            continue;
        }
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            std::memcpy(backdrop_.scanLine(y) + pixels.left() * bytesPerPixel,
                        drawn.constScanLine(y + origin.y()) + (pixels.left() + origin.x()) * bytesPerPixel,
                        size_t(pixels.width()) * bytesPerPixel);
        }
        kept += QRect(pixels.topLeft() / scale, pixels.size() / scale);
    }
    backdropKept_ += kept;
}

void LivingHourglass::dropBackdrop() {
    backdropKept_ = {};
}

bool LivingHourglass::backdropCovers(const QRegion& area) const {
    return (area - backdropKept_).isEmpty() && mapTo(window(), QPoint(0, 0)) == backdropAt_ &&
           backdrop_.size() == size() * int(devicePixelRatioF());
}

void LivingHourglass::paintFrame(const QRegion& area) {
    if (!backdropCovers(area)) {
        repaint(area);
        return;
    }
    // Whatever else waits to be painted goes first, with the parents under the glass, so
    // that none of it is left to be painted with the frame.
    QCoreApplication::sendPostedEvents(window(), QEvent::UpdateRequest);
    if (!backdropCovers(area)) {
        repaint(area);
        return;
    }
    if (paintOnStore(area)) {
        return;
    }
    setAttribute(Qt::WA_OpaquePaintEvent);
    frameOverBackdrop_ = area;
    repaint(area);
    frameOverBackdrop_.reset();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (!paintedBeyondFrame_.isEmpty()) {
        backdropKept_ -= paintedBeyondFrame_;
        update(paintedBeyondFrame_);
        paintedBeyondFrame_ = {};
    }
}

void LivingHourglass::setShadow(const QColor& color, double blurRadius) {
    if (color == shadowColor_ && blurRadius == shadowBlur_) {
        return;
    }
    shadowColor_ = color;
    shadowBlur_ = blurRadius;
    updateShadow();
}

QRect LivingHourglass::shadowRect() const {
    const int margin = int(std::ceil(shadowBlur_));
    return geometry().adjusted(-margin, -margin, margin, margin);
}

void LivingHourglass::updateShadow() {
    if (parentWidget() != nullptr && shadowBlur_ > 0) {
        parentWidget()->update(shadowRect());
    }
}

void LivingHourglass::paintShadow(QPainter& painter) const {
    if (shadowColor_.alpha() == 0 || shadowBlur_ <= 0 || size().isEmpty()) {
        return;
    }
    if (shadowStale()) {
        // The still figure casts it, at the levels it comes to rest on.
        const HourglassView still{state_, 0, false, std::nullopt};
        shadow_ = dropShadow(still.image(QSizeF(size()), 1), shadowColor_, shadowBlur_,
                             int(std::ceil(shadowBlur_)));
        shadowKey_ = ShadowKey{state_, size(), devicePixelRatioF(), shadowColor_, shadowBlur_};
    }
    painter.drawPixmap(shadowRect().topLeft(), shadow_);
}

bool LivingHourglass::shadowStale() const {
    if (!shadowKey_) {
        return true;
    }
    const ShadowKey key{state_, size(), devicePixelRatioF(), shadowColor_, shadowBlur_};
    const SandLevels cast = SandLevels::of(shadowKey_->state);
    ShadowKey atCastLevels = key;
    atCastLevels.state = cast.applied(key.state);
    if (atCastLevels != *shadowKey_) {
        return true;
    }
    // The blur spreads a move of the sand's edge over tens of pixels: one of under half a
    // device pixel (the model's tick moves a running figure's sand by a hundredth or so)
    // changes no level of the shadow.
    constexpr double leastMove = 0.5;  // device pixels
    const double pixelsPerUnit = HourglassView::frame(QRectF(rect())).height() /
                                 HourglassGeometry::designHeight * key.ratio;
    return SandLevels::moved(cast, SandLevels::of(state_)) * pixelsPerUnit >= leastMove;
}

void LivingHourglass::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    lastFrameArea_.reset();
    dropBackdrop();
    updateShadow();
}

void LivingHourglass::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    dropBackdrop();
}

bool LivingHourglass::onScreen() const {
    return showing_->showing();
}

void LivingHourglass::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showing_->watch();
    appearedAt_ = QDateTime::currentDateTimeUtc();
    frameDate_ = *appearedAt_;
    lastFrameArea_.reset();
    restartSettling();
}

void LivingHourglass::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    dropBackdrop();
    settle_.stop();
    ticker_.stop();
    appearedAt_.reset();
}

void LivingHourglass::restartSettling() {
    settled_ = false;
    settle_.stop();
    if (!moving(state_)) {
        settle_.start();
    }
    updateTicker();
}

void LivingHourglass::updateTicker() {
    if (isVisible() && !paused() && onScreen()) {
        if (!ticker_.isActive()) {
            frameDate_ = QDateTime::currentDateTimeUtc();
            lastFrameArea_.reset();
            ticker_.start();
        }
    } else {
        ticker_.stop();
    }
}

QRect LivingHourglass::padded(const QRectF& area) const {
    if (area.isEmpty()) {
        return {};
    }
    // With the antialiased edge.
    return area.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(rect());
}

QRect LivingHourglass::frameArea() const {
    return padded(view().movingArea(QRectF(rect())));
}

void LivingHourglass::tick() {
    const HourglassView last = view();
    frameDate_ = QDateTime::currentDateTimeUtc();
    // Only what looks otherwise than in the last frame: a glow between two of its steps, or
    // a waiting glass between its grain's falls, draws nothing. After a change beyond the
    // clock, everything that moves is drawn once.
    QRect area = padded(view().changedArea(last, QRectF(rect())));
    if (!lastFrameArea_) {
        area |= frameArea();
    }
    lastFrameArea_ = frameArea();
    if (area.isEmpty()) {
        return;
    }
    // Painted now rather than posted: a frame is what this tick is for, and a posted
    // request costs the event loop another wake each frame.
    paintFrame(QRegion(area));
}

}  // namespace kestrova
