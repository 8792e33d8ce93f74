/*
 * Shows a target's status as a small hourglass with optional text beside it. Both the constructor
 * and later ticks go through setStatus(), which turns the status into a face, compares it with the
 * one on show and asks for a new layout or a repaint only where needed. The size hint, the two
 * rectangles and the painting share the same constants and font, so they have to change together.
 */
#include "ui/StatusChip.h"

#include <QPainter>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/HourglassView.h"

namespace kestrova {

StatusChip::StatusChip(const TargetStatus& status, const HourglassState& glass, bool allDay,
                       Date now, const Calendar& calendar, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(textFont());
    setStatus(status, glass, allDay, now, calendar);
}

void StatusChip::setStatus(const TargetStatus& status, const HourglassState& glass, bool allDay,
                           Date now, const Calendar& calendar) {
    StatusChipFace face = StatusChipFace::of(status, allDay, now, calendar);
    // The model's tick gives a running target new levels each second; the chip repaints
    // when its face or its glass would show it.
    const double glassPixels = HourglassView::frame(glassRect()).height() * devicePixelRatioF();
    // On this early return glass_ keeps the state last accepted for painting. Small changes
    // therefore add up against it over several ticks until the difference can be seen, rather than
    // being lost one by one.
    if (face == face_ && HourglassView::drawsAlike(glass_, glass, glassPixels)) {
        return;
    }
    // Compared before face_ is replaced. Only the text can change the chip's size, so a new tone
    // or glass level repaints without a new layout.
    const bool resized = face.text != face_.text;
    face_ = std::move(face);
    glass_ = glass;
    setAccessibleName(text());
    if (resized) {
        updateGeometry();
    }
    update();
}

QString StatusChip::text() const {
    return face_.text ? QString::fromStdString(*face_.text) : QString();
}

QColor StatusChip::color(StatusChipFace::Tone tone) {
    switch (tone) {
        case StatusChipFace::Tone::moss:
            return Ember::moss();
        case StatusChipFace::Tone::ember:
            return Ember::ember();
        case StatusChipFace::Tone::pending:
            return Ember::pending();
        case StatusChipFace::Tone::muted:
            return Ember::muted();
    }
    // Reached only by a value outside the enumeration, since each tone above returns.
    return Ember::muted();
}

// Qt 6.4 cannot ask Onest for tabular figures; its digits are close to even already.
QFont StatusChip::textFont() const {
    return EmberFont::font(EmberFont::plain("Onest-SemiBold", textSize));
}

double StatusChip::textWidth() const {
    return face_.text ? QFontMetricsF(textFont()).horizontalAdvance(text()) : 0;
}

QRectF StatusChip::glassRect() const {
    // Centred vertically: in a chip 20 high the glass starts at (20 - 16) / 2 = 2.
    return {0, (height() - glassHeight) / 2, glassWidth, glassHeight};
}

QRectF StatusChip::textRect() const {
    if (!face_.text) {
        return {};
    }
    const double lineHeight = QFontMetricsF(textFont()).height();
    // The text starts at 12 + 5 = 17, the same offset sizeHint() adds to the text width.
    return {glassWidth + spacing, (height() - lineHeight) / 2, textWidth(), lineHeight};
}

QSize StatusChip::sizeHint() const {
    const double lineHeight = QFontMetricsF(textFont()).height();
    const double width = face_.text ? glassWidth + spacing + textWidth() : glassWidth;
    // Rounded up so a fraction of a pixel is not lost: a text 30.2 wide gives 47.2, hence 48.
    // Without text the width is the glass alone, 12.
    return {int(std::ceil(width)), int(std::ceil(std::max(glassHeight, lineHeight)))};
}

void StatusChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    HourglassView{glass_, 0, true, std::nullopt}.paint(painter, glassRect());
    if (face_.text) {
        painter.setFont(textFont());
        painter.setPen(color(face_.tone));
        painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                         text());
    }
}

}  // namespace kestrova
