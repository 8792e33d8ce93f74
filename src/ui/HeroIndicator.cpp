/*
 * Shows a strip of hourglasses, one for each page, in which the featured glass grows and brightens
 * while the one featured before it returns to rest. IndicatorStrip places the slots from the page
 * count and the widget's size; featuredness() then sets each glass's size and opacity within its
 * slot. The setters repaint only what changed where they can, and painting goes through picture(),
 * which keeps a rendered image for each index and redraws it only when something it depends on
 * differs. A tap features the page here first and then reports it to the caller.
 */
#include "ui/HeroIndicator.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/kit/IndicatorStrip.h"
#include "ui/HourglassView.h"
#include "ui/ReduceMotion.h"

namespace kestrova {

namespace {

QRectF qrect(const FigureRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

}  // namespace

HeroIndicator::HeroIndicator(std::function<void(const Uuid&)> onFeature, QWidget* parent)
    : QWidget(parent), onFeature_(std::move(onFeature)), animation_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Close to a spring of 0.5 s with little overshoot.
    animation_->setDuration(springMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        updatePages({previous_, featured_});
    });
}

// The size hints depend on the number of pages and not on which they are, so the layout is asked
// again only when the count changes. Kept pictures needn't be dropped: picture() compares what it
// would draw, not the page.
void HeroIndicator::setPages(std::vector<Uuid> pages) {
    if (pages == pages_) {
        return;
    }
    const bool resized = pages.size() != pages_.size();
    pages_ = std::move(pages);
    if (resized) {
        updateGeometry();
    }
    update();
}

void HeroIndicator::setGlasses(std::unordered_map<Uuid, HourglassState> glasses) {
    // A glass that draws as the one on screen keeps the state drawn, so that sand creeping
    // by less than a pixel's level repaints nothing until it has moved visibly.
    const double pixels = glassPixels();
    // The comparison is with the state last accepted for drawing, not the last one passed in, so
    // small steps add up until they show. Putting the drawn state back into the new map also lets
    // picture() find its image still valid when another glass changes.
    std::unordered_set<Uuid> changed;
    for (auto& [page, state] : glasses) {
        const auto drawn = glasses_.find(page);
        if (drawn != glasses_.end() && HourglassView::drawsAlike(drawn->second, state, pixels)) {
            state = drawn->second;
        } else {
            changed.insert(page);
        }
    }
    // A page that lost its state is drawn as unset from now on, so its slot needs a repaint too.
    for (const auto& [page, state] : glasses_) {
        if (!glasses.contains(page)) {
            changed.insert(page);
        }
    }
    if (changed.empty()) {
        return;
    }
    glasses_ = std::move(glasses);
    const std::vector<QRectF> placed = slotRects();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (changed.contains(pages_[i])) {
            update(slotArea(placed, i));
        }
    }
}

// With no page given, the featured glass shrinks and no other grows.
void HeroIndicator::setFeatured(std::optional<Uuid> featured) {
    if (featured == featured_) {
        return;
    }
    // A glass still shrinking from an earlier change drops to its resting size.
    updatePages({previous_, featured_, featured});
    // update() only schedules a paint, and the slots don't depend on what is featured, so the
    // areas could be marked before these fields change. If B is featured while A still shrinks,
    // and then C is chosen, A goes to 0 at once, B starts from 1 and C from 0.
    previous_ = featured_;
    featured_ = featured;
    animation_->stop();
    if (ReduceMotion::isOn() || !isVisible()) {
        progress_ = 1;
    } else {
        progress_ = 0;
        animation_->start();
    }
}

// Empty entries in the list match no page, so callers can pass previous_ and featured_ without
// checking them.
void HeroIndicator::updatePages(std::initializer_list<std::optional<Uuid>> pages) {
    const std::vector<QRectF> placed = slotRects();
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (std::find(pages.begin(), pages.end(), std::optional(pages_[i])) != pages.end()) {
            update(slotArea(placed, i));
        }
    }
}

// Measured from the whole widget rather than a slot, and in device pixels: a frame 40 high at a
// ratio of 2 gives 80.
double HeroIndicator::glassPixels() const {
    return HourglassView::frame(QRectF(0, 0, width(), height())).height() * devicePixelRatioF();
}

// Used both to request repaints and to decide what to paint, so the two agree. A slot from 10.3 to
// 30.6 is widened to 10 to 31, then to 8 to 33.
QRect HeroIndicator::slotArea(const std::vector<QRectF>& placed, std::size_t index) const {
    // With the antialiased edge.
    return placed[index].toAlignedRect().adjusted(-2, -2, 2, 2);
}

HourglassState HeroIndicator::glassOf(const Uuid& page) const {
    const auto found = glasses_.find(page);
    return found != glasses_.end() ? found->second : HourglassState::unset();
}

// At progress_ 0.25 the featured page gives 0.25 and the previous one 0.75; the rest stay at 0.
double HeroIndicator::featuredness(const Uuid& page) const {
    if (featured_ && page == *featured_) {
        return progress_;
    }
    if (previous_ && page == *previous_) {
        return 1 - progress_;
    }
    return 0;
}

// Takes off the same insets that heightForWidth() and sizeHint() add. Other methods index the
// result by page, so place() has to return a slot for each one.
std::vector<QRectF> HeroIndicator::slotRects() const {
    const FigureRect bounds{0, IndicatorStrip::topInset, double(width()),
                            double(height()) - IndicatorStrip::topInset -
                                IndicatorStrip::bottomInset};
    std::vector<QRectF> result;
    for (const FigureRect& slot : IndicatorStrip::place(int(pages_.size()), bounds)) {
        result.push_back(qrect(slot));
    }
    return result;
}

QRectF HeroIndicator::glassRect(std::size_t index) const {
    const std::vector<QRectF> all = slotRects();
    if (index >= all.size()) {
        return {};
    }
    return glassIn(all[index], index);
}

QRectF HeroIndicator::glassIn(const QRectF& slot, std::size_t index) const {
    return qrect(IndicatorStrip::glass({slot.x(), slot.y(), slot.width(), slot.height()},
                                       featuredness(pages_[index])));
}

double HeroIndicator::glassOpacity(std::size_t index) const {
    return index < pages_.size() ? IndicatorStrip::opacity(featuredness(pages_[index])) : 0;
}

int HeroIndicator::heightForWidth(int width) const {
    const auto size = IndicatorStrip::sizeThatFits(int(pages_.size()), width);
    return int(std::ceil(IndicatorStrip::topInset + size.height + IndicatorStrip::bottomInset));
}

QSize HeroIndicator::sizeHint() const {
    const auto size = IndicatorStrip::sizeThatFits(int(pages_.size()), std::nullopt);
    return {int(std::ceil(size.width)),
            int(std::ceil(IndicatorStrip::topInset + size.height + IndicatorStrip::bottomInset))};
}

QSize HeroIndicator::minimumSizeHint() const {
    return {0, heightForWidth(0)};
}

void HeroIndicator::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update();
}

// Only the slots the paint touches, each from its picture.
void HeroIndicator::paintEvent(QPaintEvent* event) {
    const std::vector<QRectF> placed = slotRects();
    // Keeps the pictures of the indices that remain; new entries start with a null image, which
    // picture() takes as a reason to draw.
    pictures_.resize(pages_.size());
    QPainter painter(this);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (event->region().intersects(slotArea(placed, i))) {
            const Picture& shown = picture(i, glassIn(placed[i], i));
            painter.drawImage(shown.at, shown.image);
        }
    }
}

// Opacity and glass rectangle are part of the comparison, so a glass in motion is drawn afresh as
// they change while the resting ones reuse their images.
const HeroIndicator::Picture& HeroIndicator::picture(std::size_t index, const QRectF& glass) {
    Picture& kept = pictures_[index];
    const HourglassState state = glassOf(pages_[index]);
    const double opacity = glassOpacity(index);
    const double ratio = devicePixelRatioF();
    if (!kept.image.isNull() && kept.state == state && kept.glass == glass &&
        kept.opacity == opacity && kept.ratio == ratio) {
        return kept;
    }
    // Whole device pixels around the glass and its antialiased edge, so the image lands on
    // the pixels the glass would have been drawn on.
    const QRectF device(glass.topLeft() * ratio, glass.size() * ratio);
    // With the glass's left edge at 10.25 and a ratio of 2, the device edge is 20.5 and the origin
    // 18, which puts the image at 9 in logical units. A right edge of 30.25 becomes 60.5, then 63,
    // so the image is 45 pixels wide.
    const QPoint origin(int(std::floor(device.left())) - 2, int(std::floor(device.top())) - 2);
    const QSize size(int(std::ceil(device.right())) + 2 - origin.x(),
                     int(std::ceil(device.bottom())) + 2 - origin.y());
    // Sixteen bits a channel: the half opacity of a resting glass rounds once, on the screen.
    kept = {state, glass, opacity, ratio, QPointF(origin) / ratio,
            QImage(size, QImage::Format_RGBA64_Premultiplied)};
    // Set before the painter opens, so that it works in logical units and the glass rectangle can
    // be used as it is.
    kept.image.setDevicePixelRatio(ratio);
    kept.image.fill(Qt::transparent);
    QPainter painter(&kept.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-kept.at);
    // Each layer at the glass's opacity, as over the strip's backdrop.
    painter.setOpacity(opacity);
    HourglassView{state, 0, true, std::nullopt}.paint(painter, glass);
    return kept;
}

// The whole slot takes the tap.
void HeroIndicator::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return QWidget::mouseReleaseEvent(event);
    }
    const std::vector<QRectF> all = slotRects();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].contains(event->position())) {
            // A copy, since the callback may call setPages() and replace the list. As the page is
            // already featured by then, a caller that passes it back to setFeatured() doesn't
            // restart the animation.
            const Uuid page = pages_[i];
            setFeatured(page);
            if (onFeature_) {
                onFeature_(page);
            }
            return;
        }
    }
}

}  // namespace kestrova
