/*
 * Draws a two-way switch as a glass capsule around two checkable buttons, whose pills and title
 * colours fade as the choice moves from one half to the other. The move is held in half_, from_
 * and progress_; selection() turns them into a fraction for each button, which the button reads
 * from its owner when it paints. A click goes through press(), which starts the move and then
 * tells the caller, while setHalf() jumps to a half with neither a move nor a callback.
 */
#include "ui/HalfSegment.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

#include "core/kit/HalfSwitch.h"
#include "ui/Ember.h"
#include "ui/FocusRing.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/ReduceMotion.h"

namespace kestrova {

namespace {

// One half: its title over a pill that fades in when selected. The pill's capsule
// is the whole button, and so its press area.
class Segment : public QAbstractButton {
public:
    Segment(const HalfSegment& owner, Half half) : owner_(owner), half_(half) {
        setText(QString::fromStdString(HalfSwitch::title(half)));
        setAccessibleName(text());
        setCheckable(true);
        // press() and setHalf() set the checked state of both halves themselves, so Qt's own
        // exclusive handling stays off.
        setAutoExclusive(false);
        setFont(EmberFont::font(EmberFont::plain("Onest-Bold", HalfSwitch::titleSize)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override {
        // Leaves one line height of room on either side of the title, and rounds up so that a
        // fractional text width isn't cut.
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * metrics.height())),
                int(std::ceil(metrics.height() + 2 * HalfSwitch::verticalPadding))};
    }

    bool hitButton(const QPoint& pos) const override { return capsule().contains(pos); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double t = owner_.selection(half_);
        if (t > 0) {
            painter.fillPath(capsule(),
                             QColor::fromRgbF(1, 1, 1, float(HalfSwitch::pillOpacity * t)));
        }
        painter.setFont(font());
        painter.setPen(Ember::mixed(Ember::muted(), Ember::cream(), t));
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (FocusRing::showsOn(*this)) {
            FocusRing::paint(painter, capsule());
        }
    }

private:
    QPainterPath capsule() const {
        QPainterPath path;
        const QRectF box(rect());
        path.addRoundedRect(box, box.height() / 2, box.height() / 2);
        return path;
    }

    // The owner becomes the parent widget when its layout takes the button, so the reference holds
    // for as long as the button can paint.
    const HalfSegment& owner_;
    Half half_;
};

}  // namespace

HalfSegment::HalfSegment(Half half, std::function<void(Half)> onChange, QWidget* parent)
    : QWidget(parent),
      half_(half),
      onChange_(std::move(onChange)),
      from_(half),
      animation_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    const int padding = int(HalfSwitch::padding);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(int(HalfSwitch::spacing));
    for (Half::Value value : Half::allCases) {
        auto* segment = new Segment(*this, value);
        segment->setChecked(value == half_);
        connect(segment, &QAbstractButton::clicked, this, [this, value] { press(value); });
        row->addWidget(segment, 1);
        // The half's value doubles as the array index, so the two values have to be 0 and 1.
        segments_[value] = segment;
    }
    // Close to a spring of 0.25 s that barely overshoots.
    animation_->setDuration(springMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        for (QAbstractButton* segment : segments_) {
            segment->update();
        }
    });
}

QAbstractButton* HalfSegment::segment(Half half) const {
    return segments_[half.value()];
}

// In a move from one half to the other at progress_ 0.3, the new half gives 0.3 and the old one
// 0.7, so the two always add up to 1. At rest after setHalf() or construction, from_ equals half_
// and progress_ isn't read.
double HalfSegment::selection(Half half) const {
    if (half == half_) {
        return from_ == half_ ? 1.0 : progress_;
    }
    return half == from_ ? 1.0 - progress_ : 0.0;
}

// A caller that answers onChange by passing the same half back returns early here, because press()
// has already stored it, and so the running animation isn't cut short.
void HalfSegment::setHalf(Half half) {
    if (half == half_) {
        return;  // already shown, perhaps still moving there
    }
    animation_->stop();
    half_ = half;
    from_ = half;
    progress_ = 1;
    for (Half::Value value : Half::allCases) {
        segments_[value]->setChecked(value == half_);
        segments_[value]->update();
    }
}

void HalfSegment::press(Half pressed) {
    // An empty result means the press changes nothing: the buttons are put back and the caller
    // isn't told.
    const std::optional<Half> next = HalfSwitch::press(half_, pressed);
    // A press toggles a checkable button: put it back to what the bound value says.
    for (Half::Value value : Half::allCases) {
        // setChecked() doesn't emit clicked, so this can't lead back into press().
        segments_[value]->setChecked(value == (next ? *next : half_));
    }
    if (!next) {
        return;
    }
    animation_->stop();
    from_ = half_;
    half_ = *next;
    progress_ = 0;
    if (ReduceMotion::isOn()) {
        // No animation tick will come to repaint the halves, so they are updated here.
        progress_ = 1;
        for (QAbstractButton* segment : segments_) {
            segment->update();
        }
    } else {
        animation_->start();
    }
    // Called last, so that a setHalf() from inside the callback finds the move already set up and
    // can still replace it.
    if (onChange_) {
        onChange_(*next);
    }
}

QSize HalfSegment::sizeHint() const {
    // Both halves take the larger hint because the row stretches them equally: hints 60 and 80
    // wide ask for 160 plus the spacing and both paddings.
    const QSize segment = segments_[0]->sizeHint().expandedTo(segments_[1]->sizeHint());
    const int padding = int(HalfSwitch::padding);
    return {2 * segment.width() + int(HalfSwitch::spacing) + 2 * padding,
            segment.height() + 2 * padding};
}

QSize HalfSegment::minimumSizeHint() const {
    return sizeHint();
}

void HalfSegment::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    EmberGlassStyle::paintSurface(painter, capsule);
}

}  // namespace kestrova
