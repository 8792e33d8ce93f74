#include "ui/HeroIndicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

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
        update();
    });
}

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
    if (drawsAlike(glasses)) {
        return;
    }
    glasses_ = std::move(glasses);
    update();
}

void HeroIndicator::setFeatured(std::optional<Uuid> featured) {
    if (featured == featured_) {
        return;
    }
    previous_ = featured_;
    featured_ = featured;
    animation_->stop();
    if (ReduceMotion::isOn() || !isVisible()) {
        progress_ = 1;
        update();
    } else {
        progress_ = 0;
        animation_->start();
    }
}

bool HeroIndicator::drawsAlike(const std::unordered_map<Uuid, HourglassState>& glasses) const {
    if (glasses.size() != glasses_.size()) {
        return false;
    }
    // The largest a slot's glass grows, as it is featured.
    const double glassPixels =
        HourglassView::frame(QRectF(0, 0, width(), height())).height() * devicePixelRatioF();
    return std::all_of(glasses.begin(), glasses.end(), [&](const auto& glass) {
        const auto drawn = glasses_.find(glass.first);
        return drawn != glasses_.end() &&
               HourglassView::drawsAlike(drawn->second, glass.second, glassPixels);
    });
}

HourglassState HeroIndicator::glassOf(const Uuid& page) const {
    const auto found = glasses_.find(page);
    return found != glasses_.end() ? found->second : HourglassState::unset();
}

double HeroIndicator::featuredness(const Uuid& page) const {
    if (featured_ && page == *featured_) {
        return progress_;
    }
    if (previous_ && page == *previous_) {
        return 1 - progress_;
    }
    return 0;
}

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
    const QRectF& slot = all[index];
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

void HeroIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        painter.setOpacity(glassOpacity(i));
        HourglassView{glassOf(pages_[i]), 0, true, std::nullopt}.paint(painter, glassRect(i));
    }
}

// The whole slot takes the tap.
void HeroIndicator::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return QWidget::mouseReleaseEvent(event);
    }
    const std::vector<QRectF> all = slotRects();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].contains(event->position())) {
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
