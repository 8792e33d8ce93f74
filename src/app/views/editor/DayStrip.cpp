/*
 * Draws seven day chips with a summary beside them and turns clicks into a changed set of days. A
 * click asks DayStripFace what the set becomes; a new set is stored, presented and then reported
 * to the host. present() turns the set into looks: it makes a fresh face, gives each chip its part
 * and fits the summary to the room. One shared spring feeds the same progress to the chips, and
 * each mixes its old and new colours by it.
 */
#include "app/views/editor/DayStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/Motion.h"
#include "ui/QtText.h"

namespace kestrova::app {

namespace {

struct Colours {
    QColor fill;
    QColor symbol;
    QColor border;
};

Colours colours(DayStripFace::ChipLook look) {
    // The border's own colour at zero alpha, so a border fading in or out changes in opacity and
    // not in hue.
    QColor none = Ember::cardBorder();
    none.setAlpha(0);
    switch (look) {
        case DayStripFace::ChipLook::locked:
            return {Ember::cream(), Ember::ground(), none};
        case DayStripFace::ChipLook::chosen:
            return {Ember::amber(), Ember::ground(), none};
        case DayStripFace::ChipLook::off:
            break;
    }
    // The alpha is rounded by hand: 0.07 * 255 + 0.5 is 18.35, cut to 18.
    return {QColor(255, 255, 255, int(0.07 * 255 + 0.5)), Ember::faint(), Ember::cardBorder()};
}

QFont summaryFont(double size) {
    return EmberFont::font(EmberFont::emberBody(size, EmberFont::BodyWeight::regular));
}

}  // namespace

DayStrip::Chip::Chip(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(chipSize, chipSize);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);  // the selected state assistive technologies read
}

void DayStrip::Chip::setFace(const DayStripFace::Chip& face, bool animated) {
    // The old look is still in face_ here, so this has to run before face_ is replaced. A chip
    // that keeps its look mixes two equal sets of colours, and the shared progress cannot alter
    // it.
    if (animated && face.look != face_.look) {
        from_ = face_.look;
        shown_ = 0;
    } else {
        from_ = face.look;  // nothing to pass through, whatever the strip's spring does
    }
    face_ = face;
    setText(qt(face.symbol));
    setToolTip(qt(face.name));
    setAccessibleName(qt(face.name));
    setChecked(face.isSelected);
    setEnabled(face.isEnabled);
    update();
}

void DayStrip::Chip::setShown(double shown) {
    if (shown_ == shown) {
        return;
    }
    shown_ = shown;
    update();
}

bool DayStrip::Chip::hitButton(const QPoint& pos) const {
    const QPointF centre = QRectF(rect()).center();
    const QPointF offset = QPointF(pos) - centre;
    // Only the disc takes clicks: the squared distance is held against the squared radius, 24 * 24
    // / 4 = 144. The corner (0, 0) lies 12 off both ways, gives 288 and misses.
    return offset.x() * offset.x() + offset.y() * offset.y() <= chipSize * chipSize / 4.0;
}

void DayStrip::Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Half a pixel in on each side keeps the one-wide border stroke inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const Colours was = colours(from_);
    const Colours is = colours(face_.look);
    const double t = shown_;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ember::mixed(was.fill, is.fill, t));
    painter.drawEllipse(circle);
    const QColor border = Ember::mixed(was.border, is.border, t);
    if (border.alpha() > 0) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(border, 1));
        painter.drawEllipse(circle);
    }
    const QColor symbol = Ember::mixed(was.symbol, is.symbol, t);
    // Painted before the symbol, so the letter stays on top of the ring.
    if (FocusRing::showsOn(*this)) {
        QPainterPath ring;
        ring.addEllipse(circle.adjusted(-1, -1, 1, 1));
        FocusRing::paint(painter, ring);
    }
    painter.setPen(symbol);
    painter.setFont(EmberFont::font(EmberFont::plain("Onest-Bold", chipTextSize)));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

DayStrip::DayStrip(Weekdays days, Weekdays locked, std::optional<std::string> placeholder,
                   Calendar calendar, QWidget* parent)
    : QWidget(parent),
      days_(days),
      locked_(locked),
      placeholder_(std::move(placeholder)),
      calendar_(std::move(calendar)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    // Bound by reference so the assignment fills the array; the click handler then copies the
    // pointer itself.
    for (Chip*& chip : chips_) {
        chip = new Chip;
        row->addWidget(chip, 0, Qt::AlignVCenter);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            const Weekdays pressed = DayStripFace::pressed(days_, locked_, chip->face().weekday);
            // A locked day comes back as the same set, so neither the spring starts nor the host
            // is called.
            if (pressed == days_) {
                return;
            }
            days_ = pressed;
            // A hidden strip takes its new look at once. The set is stored before the host hears
            // of it, so a host that answers with setDays() and the same days returns early there
            // and does not cut the spring short.
            present(isVisible());
            if (onChange_) {
                onChange_(days_);
            }
        });
    }
    // The row's own spacing of 5 and this 1 make up the 6.
    row->addSpacing(6 - spacing);  // at least 6 before the summary
    summary_ = new QLabel;
    summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(summaryFont(summarySize));
    summary_->setMinimumWidth(0);
    // Ignored lets the layout make the label narrower than its text; fitSummary() then adapts the
    // text to the width it got.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(summary_, 1);
    press_ = new Motion(
        pressSpring,
        [this](double progress) {
            for (Chip* each : chips_) {
                // A spring can run past its end, and the colour mix must not go beyond the new
                // look.
                each->setShown(std::min(progress, 1.0));
            }
        },
        this);
    present();
}

void DayStrip::setDays(Weekdays days) {
    if (days == days_) {
        return;
    }
    days_ = days;
    present();
}

DayStrip::Chip* DayStrip::chip(int weekday) const {
    for (Chip* chip : chips_) {
        if (chip->face().weekday == weekday) {
            return chip;
        }
    }
    return nullptr;
}

QString DayStrip::summary() const {
    return qt(face_.summary);
}

void DayStrip::present(bool animated) {
    face_ = DayStripFace::make(days_, locked_, placeholder_, calendar_);
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->setFace(face_.chips[i], animated);
    }
    if (animated) {
        // Started after the chips have their old and new looks, as the spring's progress means
        // nothing to them before that.
        press_->start();
    }
    QPalette palette = summary_->palette();
    palette.setColor(QPalette::WindowText, face_.summaryTone == DayStripFace::Tone::ember
                                               ? Ember::ember()
                                               : Ember::faint());
    summary_->setPalette(palette);
    fitSummary();
}

void DayStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitSummary();
}

// One line: the text shrinks to 80 % of its size before it is cut.
void DayStrip::fitSummary() {
    const QString text = summary();
    const int room = summary_->width();
    double size = summarySize;
    QFont font = summaryFont(size);
    // The floor is 10.5 * 0.8 = 8.4 and is tested before each step, so 8.5 may still step down and
    // 8.25 is the smallest size tried.
    while (size > summarySize * summaryMinimumScale &&
           QFontMetricsF(font).horizontalAdvance(text) > room) {
        size -= 0.25;
        font = summaryFont(size);
    }
    summary_->setFont(font);
    summary_->setText(QFontMetricsF(font).elidedText(text, Qt::ElideRight, room));
    // The tooltip keeps the whole text, since the label may show it cut.
    summary_->setToolTip(text);
}

}  // namespace kestrova::app
