#include "ui/LivingHourglass.h"

#include <QPainter>

#include "ui/ReduceMotion.h"
#include "ui/SandAnimation.h"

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

}  // namespace

LivingHourglass::LivingHourglass(HourglassState state, QWidget* parent)
    : QWidget(parent),
      state_(std::move(state)),
      frameDate_(QDateTime::currentDateTimeUtc()),
      sand_(new SandAnimation(SandLevels::of(state_), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    ticker_.setInterval(1000 / framesPerSecond);
    ticker_.setTimerType(Qt::PreciseTimer);
    connect(&ticker_, &QTimer::timeout, this, [this] { tick(); });
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, [this] {
        settled_ = true;
        updateTicker();
    });
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, [this](bool) {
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
    state_ = state;
    if (isVisible() && moving(state_) != wasMoving) {
        restartSettling();
    }
    sand_->moveTo(SandLevels::of(state_));
    update();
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

void LivingHourglass::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    view().paint(painter, QRectF(rect()));
}

void LivingHourglass::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    appearedAt_ = QDateTime::currentDateTimeUtc();
    frameDate_ = *appearedAt_;
    restartSettling();
}

void LivingHourglass::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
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
    if (isVisible() && !paused()) {
        if (!ticker_.isActive()) {
            frameDate_ = QDateTime::currentDateTimeUtc();
            ticker_.start();
        }
    } else {
        ticker_.stop();
    }
}

void LivingHourglass::tick() {
    frameDate_ = QDateTime::currentDateTimeUtc();
    update();
}

}  // namespace kestrova
