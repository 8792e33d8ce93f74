#include "widget/StatusWidgetView.h"

#include <QPainter>
#include <QTextLayout>

#include "core/foundation/Calendar.h"
#include "platform/SystemClock.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberWall.h"
#include "ui/Eyebrow.h"
#include "ui/HourglassView.h"

namespace kestrova::widget {

namespace {

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

const QColor& colorOf(StatusWidgetLines::Tone tone) {
    switch (tone) {
        case StatusWidgetLines::Tone::moss:
            return Ember::moss();
        case StatusWidgetLines::Tone::muted:
            return Ember::muted();
        case StatusWidgetLines::Tone::amber:
            break;
    }
    return Ember::amber();
}

// Lays `text` out in `width`, at most `maxLines` lines (0: any number), the last one
// cut with an ellipsis when the text goes on. Returns the height taken.
double drawLines(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                 QPointF origin, double width, int maxLines) {
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    double y = 0;
    int count = 0;
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (maxLines > 0 && count == maxLines - 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            ++count;
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        ++count;
    }
    layout.endLayout();
    for (const QString& line : lines) {
        painter.drawText(QPointF(origin.x(), origin.y() + y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
    return y;
}

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).lineSpacing();
}

}  // namespace

StatusWidgetView::StatusWidgetView(const SystemClock& clock, QWidget* parent)
    : QWidget(parent), clock_(clock) {
    countdown_.setInterval(1000);
    countdown_.setTimerType(Qt::CoarseTimer);
    // Only the countdown changes between entries; redraw its line alone.
    connect(&countdown_, &QTimer::timeout, this, [this] {
        update(bigLineArea_.isEmpty() ? rect() : bigLineArea_);
    });
}

void StatusWidgetView::setEntry(const StatusEntry& entry) {
    const Calendar calendar(clock_.timeZoneIdentifier(), clock_.localeIdentifier());
    StatusWidgetLines lines = StatusWidgetLines::of(entry, calendar);
    if (lines == lines_) {
        return;
    }
    lines_ = std::move(lines);
    setAccessibleName(summaryText());
    followCountdown();
    update();
}

QString StatusWidgetView::bigLine() const {
    const auto big = lines_.big(clock_.now());
    return big ? qtext(*big) : QString();
}

QString StatusWidgetView::summaryText() const {
    QStringList parts{qtext(lines_.eyebrow), qtext(lines_.name)};
    if (lines_.bigText) {
        parts.append(qtext(*lines_.bigText));
    }
    if (lines_.detail) {
        parts.append(qtext(*lines_.detail));
    }
    return parts.join(QStringLiteral(" · "));
}

void StatusWidgetView::followCountdown() {
    if (lines_.countdownTo && isVisible()) {
        countdown_.start();
    } else {
        countdown_.stop();
    }
}

void StatusWidgetView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followCountdown();
}

void StatusWidgetView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    countdown_.stop();
}

void StatusWidgetView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    EmberWall::paint(painter, rect(), EmberWall::now(), true);

    const QRectF content = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    const QRectF figure(content.right() - figureWidth, content.bottom() - figureHeight, figureWidth,
                        figureHeight);
    HourglassView{lines_.hourglass, 0, true, std::nullopt}.paint(painter, figure);

    const double width = content.width() - figureWidth - spacing;
    const double left = content.left();
    double y = content.top();
    using EmberFont::font;
    y += drawLines(painter, Eyebrow::displayText(qtext(lines_.eyebrow)),
                   font(EmberFont::eyebrow(10)), colorOf(lines_.eyebrowTone), {left, y}, width, 1);
    y += 3;
    y += drawLines(painter, qtext(lines_.name), font(EmberFont::emberDisplay(15)), Ember::cream(),
                   {left, y}, width, 2);
    if (const QString big = bigLine(); !big.isEmpty()) {
        y += 4;
        const double height = drawLines(painter, big, font(EmberFont::emberNumerals(22)),
                                        Ember::cream(), {left, y}, width, 1);
        bigLineArea_ = QRectF(left, y, width, height).toAlignedRect();
        y += height;
    }
    if (lines_.detail) {
        y += 2;
        drawLines(painter, qtext(*lines_.detail),
                  font(EmberFont::emberBody(11, EmberFont::BodyWeight::regular)), Ember::muted(),
                  {left, y}, width, 1);
    }

    // The footers stand at the bottom, the pending one last.
    const QFont footer = font(EmberFont::emberBody(10.5, EmberFont::BodyWeight::semibold));
    double bottom = content.bottom();
    if (lines_.pendingFooter) {
        const QString text = qtext(*lines_.pendingFooter);
        const QRectF needed = QFontMetricsF(footer).boundingRect(
            QRectF(0, 0, width, content.height()), Qt::TextWordWrap, text);
        const double lines = std::max(1.0, std::round(needed.height() / lineHeight(footer)));
        bottom -= lines * lineHeight(footer);
        drawLines(painter, text, footer, Ember::pending(), {left, bottom}, width, 0);
    }
    if (lines_.allDayFooter) {
        bottom -= lineHeight(footer);
        drawLines(painter, qtext(*lines_.allDayFooter), footer, Ember::moss(), {left, bottom},
                  width, 1);
    }
}

}  // namespace kestrova::widget
