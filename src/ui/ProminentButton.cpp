/*
 * Draws a button whose label is a title with an optional ring before it, the pair centred as one
 * group. The busy flag decides the size labelSize() reports, the positions row() computes and
 * whether the timer may run, so setBusy() refreshes all of them. The timer only advances an angle
 * and asks for a repaint; paintLabel() turns that angle into the arc.
 */
#include "ui/ProminentButton.h"

#include <QPainter>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/ReduceMotion.h"

namespace kestrova {

ProminentButton::Row ProminentButton::row(const QRectF& label, double titleWidth,
                                          double titleHeight, bool busy) {
    // With a 60 wide title centred on x = 100, busy gives 60 + 16 + 8 = 84: the spinner spans 58
    // to 74 and the title 82 to 142. When not busy, the title starts at 70.
    const double width = titleWidth + (busy ? spinnerSize + spacing : 0);
    const double left = label.center().x() - width / 2;
    const double middle = label.center().y();
    Row result;
    if (busy) {
        result.spinner = QRectF(left, middle - spinnerSize / 2, spinnerSize, spinnerSize);
    }
    result.title =
        QRectF(left + width - titleWidth, middle - titleHeight / 2, titleWidth, titleHeight);
    return result;
}

ProminentButton::ProminentButton(const QString& title, bool isBusy, std::function<void()> action,
                                 QWidget* parent)
    : EmberGlassButton(title, true, Ember::ember(), parent), busy_(isBusy) {
    setControlSize(ControlSize::large);
    setLabelFont(EmberFont::font(EmberFont::plain("Onest-Bold", titleSize)));
    setLabelColor(Ember::cream());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Calling an empty std::function throws, so a button without an action gets no connection.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    spinTimer_.setInterval(16);
    connect(&spinTimer_, &QTimer::timeout, this, [this] {
        // Six degrees every 16 ms makes a turn in about a second; the wrap keeps the angle below
        // 360.
        spinnerAngle_ = std::fmod(spinnerAngle_ + 6, 360);
        update();
    });
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, [this] { follow(); });
    // A button built busy needs this start, because setBusy(true) would return early.
    follow();
}

void ProminentButton::setBusy(bool busy) {
    if (busy == busy_) {
        return;
    }
    busy_ = busy;
    follow();
    updateGeometry();
    update();
}

void ProminentButton::follow() {
    if (busy_ && !ReduceMotion::isOn()) {
        spinTimer_.start();
    } else {
        // Under reduce motion a busy button still shows its ring, resting at the last angle.
        spinTimer_.stop();
    }
}

ProminentButton::Row ProminentButton::currentRow() const {
    const QFontMetricsF metrics(labelFont());
    return row(labelRect().adjusted(0, rowPadding, 0, -rowPadding),
               metrics.horizontalAdvance(text()), metrics.height(), busy_);
}

QSizeF ProminentButton::labelSize() const {
    const QFontMetricsF metrics(labelFont());
    const double width = metrics.horizontalAdvance(text()) + (busy_ ? spinnerSize + spacing : 0);
    const double height = std::max(metrics.height(), busy_ ? spinnerSize : 0.0);
    return {width, height + 2 * rowPadding};
}

void ProminentButton::paintLabel(QPainter& painter, const QRectF&) {
    const Row placed = currentRow();
    if (busy_) {
        // An indeterminate ring: a faint track with a brighter arc turning on it.
        const QRectF ring = placed.spinner.adjusted(1.5, 1.5, -1.5, -1.5);
        QColor track = Ember::cream();
        track.setAlphaF(0.25f);
        painter.setPen(QPen(track, 2));
        painter.drawEllipse(ring);
        painter.setPen(QPen(Ember::cream(), 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts sixteenths of a degree, counterclockwise when positive, so the negated
        // angle turns the 100 degree arc clockwise.
        painter.drawArc(ring, int(-spinnerAngle_ * 16), 100 * 16);
    }
    painter.setFont(labelFont());
    painter.setPen(labelColor());
    painter.drawText(placed.title, Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace kestrova
