#include "app/views/editor/DayStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"

namespace kestrova::app {

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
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

void DayStrip::Chip::setFace(const DayStripFace::Chip& face) {
    face_ = face;
    setText(q(face.symbol));
    setToolTip(q(face.name));
    setAccessibleName(q(face.name));
    setChecked(face.isSelected);
    setEnabled(face.isEnabled);
    update();
}

bool DayStrip::Chip::hitButton(const QPoint& pos) const {
    const QPointF centre = QRectF(rect()).center();
    const QPointF offset = QPointF(pos) - centre;
    return offset.x() * offset.x() + offset.y() * offset.y() <= chipSize * chipSize / 4.0;
}

void DayStrip::Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill;
    QColor symbol;
    switch (face_.look) {
        case DayStripFace::ChipLook::locked:
            fill = Ember::cream();
            symbol = Ember::ground();
            break;
        case DayStripFace::ChipLook::chosen:
            fill = Ember::amber();
            symbol = Ember::ground();
            break;
        case DayStripFace::ChipLook::off:
            fill = QColor(255, 255, 255, int(0.07 * 255 + 0.5));
            symbol = Ember::faint();
            break;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    if (face_.look == DayStripFace::ChipLook::off) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Ember::cardBorder(), 1));
        painter.drawEllipse(circle);
    }
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Ember::cream(), 1, Qt::DotLine));
        painter.drawEllipse(circle.adjusted(-0.5, -0.5, 0.5, 0.5));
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
    for (Chip*& chip : chips_) {
        chip = new Chip;
        row->addWidget(chip, 0, Qt::AlignVCenter);
        connect(chip, &QAbstractButton::clicked, this, [this, chip] {
            const Weekdays pressed = DayStripFace::pressed(days_, locked_, chip->face().weekday);
            if (pressed == days_) {
                return;
            }
            days_ = pressed;
            present();
            if (onChange_) {
                onChange_(days_);
            }
        });
    }
    row->addSpacing(6 - spacing);  // at least 6 before the summary
    summary_ = new QLabel;
    summary_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(summaryFont(summarySize));
    summary_->setMinimumWidth(0);
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(summary_, 1);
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
    return q(face_.summary);
}

void DayStrip::present() {
    face_ = DayStripFace::make(days_, locked_, placeholder_, calendar_);
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->setFace(face_.chips[i]);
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
    while (size > summarySize * summaryMinimumScale &&
           QFontMetricsF(font).horizontalAdvance(text) > room) {
        size -= 0.25;
        font = summaryFont(size);
    }
    summary_->setFont(font);
    summary_->setText(QFontMetricsF(font).elidedText(text, Qt::ElideRight, room));
    summary_->setToolTip(text);
}

}  // namespace kestrova::app
