#include "ui/FadeSlide.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/ReduceMotion.h"
#include "ui/Retire.h"

namespace kestrova {

namespace {

// Draws its widget faded and moved up, cut at the widget's own edges.
class Slide : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(double opacity, int offset) {
        opacity_ = opacity;
        offset_ = offset;
        setEnabled(true);
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint origin;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &origin, NoPad);
        painter->save();
        painter->setClipRect(sourceBoundingRect(Qt::LogicalCoordinates), Qt::IntersectClip);
        painter->setOpacity(opacity_);
        painter->drawPixmap(origin - QPoint(0, offset_), picture);
        painter->restore();
    }

private:
    double opacity_ = 1;
    int offset_ = 0;
};

Slide& slideOf(QWidget& widget) {
    auto* slide = dynamic_cast<Slide*>(widget.graphicsEffect());
    if (slide == nullptr) {
        slide = new Slide;
        widget.setGraphicsEffect(slide);
    }
    return *slide;
}

}  // namespace

FadeSlide::FadeSlide(QWidget& widget, Spring spring, bool shown)
    : QObject(&widget),
      widget_(widget),
      motion_(spring, [this](double progress) { step(progress); }),
      shown_(shown),
      from_(shown ? 1 : 0),
      to_(from_),
      visible_(from_) {
    widget_.setVisible(shown);
}

// The picture belongs to the widget's parent, which may outlive the widget.
FadeSlide::~FadeSlide() { retire(ghost_); }

void FadeSlide::setShown(bool shown, bool animated) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    QWidget* room = widget_.parentWidget();
    const bool moving =
        animated && !ReduceMotion::isOn() && room != nullptr && room->isVisible();
    if (shown) {
        dropGhost();
    } else if (moving) {
        leaveGhost();
    }
    widget_.setVisible(shown);
    from_ = visible_;
    to_ = shown ? 1 : 0;
    if (!moving || from_ == to_) {
        motion_.finish();
        return;
    }
    motion_.start();
}

int FadeSlide::offset() const {
    return int(std::lround((1 - std::clamp(visible_, 0.0, 1.0)) * drawn().height()));
}

// The spring reaching its target ends the move; its last sway there is too small to see.
void FadeSlide::step(double progress) {
    if (progress >= 1) {
        land();
        return;
    }
    visible_ = from_ + (to_ - from_) * progress;
    slideOf(drawn()).set(std::clamp(visible_, 0.0, 1.0), offset());
}

// At rest the widget draws as itself, without the effect's picture in between.
void FadeSlide::land() {
    motion_.stop();
    visible_ = to_;
    if (auto* slide = widget_.graphicsEffect()) {
        slide->setEnabled(false);
    }
    dropGhost();
}

void FadeSlide::leaveGhost() {
    // Grabbed as it is, not as the effect last drew it.
    if (auto* slide = widget_.graphicsEffect()) {
        slide->setEnabled(false);
    }
    auto* ghost = new QLabel(widget_.parentWidget());
    ghost->setPixmap(widget_.grab());
    ghost->setGeometry(widget_.geometry());
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    ghost_ = ghost;
    slideOf(*ghost).set(visible_, offset());
    ghost->show();
}

void FadeSlide::dropGhost() {
    retire(ghost_);
    ghost_ = nullptr;
}

QWidget& FadeSlide::drawn() const { return ghost_ != nullptr ? *ghost_ : widget_; }

}  // namespace kestrova
