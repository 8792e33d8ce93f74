#include "ui/FadeSlide.h"

#include <QBoxLayout>
#include <QGraphicsEffect>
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

// A picture of a widget gone from the layout, standing in its room: it asks for no height
// but takes whatever height the layout has to spare, which while a card springs to its
// smaller height is the room the widget left, closing.
class StandIn : public QWidget {
public:
    explicit StandIn(QPixmap picture) : picture_(std::move(picture)) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    int pictureHeight() const {
        return int(std::lround(picture_.deviceIndependentSize().height()));
    }

    void set(double opacity, int offset) {
        opacity_ = opacity;
        offset_ = offset;
        update();
    }

    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(opacity_);
        painter.drawPixmap(0, -offset_, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1;
    int offset_ = 0;
};

// The box layout that holds `widget` itself, searched from `layout` down.
QBoxLayout* holderOf(QLayout* layout, QWidget& widget) {
    if (layout == nullptr) {
        return nullptr;
    }
    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (box != nullptr && box->indexOf(&widget) >= 0) {
        return box;
    }
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout* found = holderOf(layout->itemAt(i)->layout(), widget)) {
            return found;
        }
    }
    return nullptr;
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
FadeSlide::~FadeSlide() {
    retire(standIn_);
}

void FadeSlide::setShown(bool shown, bool animated) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    QWidget* room = widget_.parentWidget();
    bool moving = animated && !ReduceMotion::isOn() && room != nullptr && room->isVisible();
    if (shown) {
        dropStandIn();
    } else if (moving) {
        moving = leaveStandIn();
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
    const int height =
        standIn_ != nullptr ? static_cast<StandIn&>(*standIn_).pictureHeight() : widget_.height();
    return int(std::lround((1 - std::clamp(visible_, 0.0, 1.0)) * height));
}

// The spring reaching its target ends the move; its last sway there is too small to see.
void FadeSlide::step(double progress) {
    if (progress >= 1) {
        land();
        return;
    }
    visible_ = from_ + (to_ - from_) * progress;
    const double opacity = std::clamp(visible_, 0.0, 1.0);
    if (standIn_ != nullptr) {
        static_cast<StandIn&>(*standIn_).set(opacity, offset());
    } else {
        slideOf(widget_).set(opacity, offset());
    }
}

// At rest the widget draws as itself, without the effect's picture in between.
void FadeSlide::land() {
    motion_.stop();
    visible_ = to_;
    if (auto* slide = widget_.graphicsEffect()) {
        slide->setEnabled(false);
    }
    dropStandIn();
}

// Outside a box layout there is no room to stand in: the widget just goes.
bool FadeSlide::leaveStandIn() {
    QBoxLayout* holder = holderOf(widget_.parentWidget()->layout(), widget_);
    if (holder == nullptr) {
        return false;
    }
    // Pictured as it is, not as the effect last drew it, and only what it draws itself:
    // the room around it shows through, as it did.
    if (auto* slide = widget_.graphicsEffect()) {
        slide->setEnabled(false);
    }
    const qreal ratio = widget_.devicePixelRatioF();
    QPixmap picture(widget_.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    widget_.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    auto* standIn = new StandIn(std::move(picture));
    holder->insertWidget(holder->indexOf(&widget_) + 1, standIn);
    standIn_ = standIn;
    standIn->set(visible_, offset());
    standIn->show();
    holder->activate();
    return true;
}

void FadeSlide::dropStandIn() {
    retire(standIn_);
    standIn_ = nullptr;
}

}  // namespace kestrova
