/*
 * Paints time windows as amber stretches on a horizontal track, with hour marks and labels
 * beneath. setSpans() stores the windows and prepares the label texts and the spoken description,
 * both of which depend on the calendar. Positions are not stored: each paint asks DayBarLayout for
 * them at the current width, so a resize needs no extra work. The height is fixed, and only the
 * width follows the layout.
 */
#include "ui/DayBar.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/kit/DayBarLayout.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"

namespace kestrova {

DayBar::DayBar(std::vector<TimeWindow> spans, const Calendar& calendar, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Hours"));
    setSpans(std::move(spans), calendar);
}

void DayBar::setSpans(std::vector<TimeWindow> spans, const Calendar& calendar) {
    spans_ = std::move(spans);
    const auto texts = DayBarLayout::labels(calendar);
    // Labels keep the order of the layout's marks, because painting pairs labels_[i] with
    // markHours[i].
    for (std::size_t i = 0; i < texts.size(); ++i) {
        labels_[i] = QString::fromStdString(texts[i]);
    }
    setAccessibleDescription(
        QString::fromStdString(DayBarLayout::accessibilityValue(spans_, calendar)));
    update();
}

// Neighbouring labels stand a quarter of the bar apart.
double DayBar::labelRoom() const {
    return width() / 4.0;
}

QFont DayBar::labelFont(const QString& label, double room) const {
    const EmberFont::TextStyle style = EmberFont::plain("GeistMono-Medium", DayBarLayout::labelSize);
    const QFont full = EmberFont::font(style);
    const double natural = QFontMetricsF(full).horizontalAdvance(label);
    // A label that fits keeps the full size. The second test keeps a label without width out of
    // the division below.
    if (natural <= room || natural <= 0) {
        return full;
    }
    // A label 60 wide in a room of 48 is scaled by 0.8, unless the minimum scale is larger. In
    // that case it stays too wide and is elided when painted.
    const double scale = std::max(DayBarLayout::labelMinimumScale, room / natural);
    return EmberFont::font(EmberFont::plain("GeistMono-Medium", DayBarLayout::labelSize * scale));
}

QSize DayBar::sizeHint() const {
    return {300, int(DayBarLayout::height)};
}

QSize DayBar::minimumSizeHint() const {
    return {48, int(DayBarLayout::height)};
}

void DayBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double w = width();
    const QRectF bar(0, 0, w, DayBarLayout::barHeight);

    // Painting order matters: the track lies lowest, the hour marks cross it, and the translucent
    // stretches tint both.
    QPainterPath track;
    track.addRoundedRect(bar, DayBarLayout::trackRadius, DayBarLayout::trackRadius);
    painter.fillPath(track, QColor::fromRgbF(1, 1, 1, float(DayBarLayout::trackOpacity)));
    for (int hour : DayBarLayout::markHours) {
        painter.fillRect(QRectF(DayBarLayout::hourX(hour, w), 0, DayBarLayout::markWidth,
                                DayBarLayout::barHeight),
                         Ember::cardBorder());
    }
    // A copy, so that changing the alpha leaves the shared palette colour alone.
    QColor fill = Ember::amber();
    fill.setAlphaF(float(DayBarLayout::stretchOpacity));
    for (const auto& stretch : DayBarLayout::stretches(spans_, w)) {
        QPainterPath path;
        path.addRoundedRect(QRectF(stretch.x, 0, stretch.width, DayBarLayout::barHeight),
                            DayBarLayout::stretchRadius, DayBarLayout::stretchRadius);
        painter.fillPath(path, fill);
    }

    painter.setPen(Ember::faint());
    const double labelTop = DayBarLayout::barHeight + DayBarLayout::spacing;
    const double room = labelRoom();
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        // Each label gets its own font, so one long label shrinks without affecting the others.
        // Eliding has to measure with that same font.
        const QFont font = labelFont(labels_[i], room);
        painter.setFont(font);
        const QString shown =
            QFontMetricsF(font).elidedText(labels_[i], Qt::ElideRight, room, Qt::TextSingleLine);
        const double centre = DayBarLayout::hourX(DayBarLayout::markHours[i], w);
        // The box is exactly one room wide and centred on the mark. At width 240 it reaches 30 to
        // either side, so labels a quarter of the bar apart touch but do not overlap.
        painter.drawText(QRectF(centre - room / 2, labelTop, room, DayBarLayout::labelHeight),
                         Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

}  // namespace kestrova
