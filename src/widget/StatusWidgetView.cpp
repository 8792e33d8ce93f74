/*
 * Paints the status widget in two layers. A cached pixmap, the backdrop, holds the wall, the
 * hourglass and the texts that stay put, and the big line is drawn over it at each paint because a
 * countdown changes every second. setEntry swaps the lines and drops the backdrop, and the next
 * paintEvent rebuilds it. Laying out the backdrop also fixes where the big line goes, so
 * paintBackdrop must run before that line can be drawn. The countdown timer runs only while the
 * widget is visible and has a moment to count to.
 */
#include "widget/StatusWidgetView.h"

#include <QPainter>
#include <QTextLayout>
#include <functional>

#include "foundation/Calendar.h"
#include "ports/SystemClock.h"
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
            // Amber leaves the switch for the return below, so a value outside the enum still gets
            // a colour.
            break;
    }
    return Ember::amber();
}

// Lays `text` out from `origin`, each line as wide as `widthAt` its top allows, at most
// `maxLines` lines (0: any number), the last one cut with an ellipsis when the text goes
// on. Appends what it drew to `drawn`; returns the height taken.
double drawLines(QPainter& painter, const QString& text, const QFont& font, const QColor& color,
                 QPointF origin, const std::function<double(double)>& widthAt, int maxLines,
                 std::vector<StatusWidgetView::DrawnLine>& drawn) {
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    double y = 0;
    int count = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's start and length are read, because it decides
        // where the text breaks.
        const double width = widthAt(origin.y() + y);
        line.setLineWidth(width);
        QString shown = text.mid(line.textStart(), line.textLength()).trimmed();
        // The last line allowed takes all the text that is left, not just its own part, so the
        // ellipsis appears exactly when something does not fit.
        if (maxLines > 0 && count == maxLines - 1) {
            shown = metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
        }
        // drawText places the baseline, so the ascent is added to put the top of the line at y.
        painter.drawText(QPointF(origin.x(), origin.y() + y + metrics.ascent()), shown);
        drawn.push_back({shown, QRectF(origin.x(), origin.y() + y, metrics.horizontalAdvance(shown),
                                       metrics.height())});
        y += metrics.lineSpacing();
        if (maxLines > 0 && ++count == maxLines) {
            break;
        }
    }
    layout.endLayout();
    return y;
}

double lineHeight(const QFont& font) {
    return QFontMetricsF(font).lineSpacing();
}

QFont bigLineFont() {
    return EmberFont::font(EmberFont::emberNumerals(22));
}

}  // namespace

StatusWidgetView::StatusWidgetView(const SystemClock& clock, QWidget* parent)
    : QWidget(parent), clock_(clock) {
    countdown_.setInterval(1000);
    countdown_.setTimerType(Qt::CoarseTimer);
    // Only the countdown changes between entries; redraw its line alone.
    connect(&countdown_, &QTimer::timeout, this, [this] {
        // The area is empty until a backdrop with a big line has been laid out; until then the
        // whole widget is redrawn.
        update(bigLineArea_.isEmpty() ? rect() : bigLineArea_);
    });
}

void StatusWidgetView::setEntry(const StatusEntry& entry) {
    // Made anew for each entry, so a changed time zone or locale shows in the next one.
    const Calendar calendar(clock_.timeZoneIdentifier(), clock_.localeIdentifier());
    StatusWidgetLines lines = StatusWidgetLines::of(entry, calendar);
    // Equal lines would paint the same picture, so the backdrop is kept and no repaint is asked
    // for.
    if (lines == lines_) {
        return;
    }
    lines_ = std::move(lines);
    // A null pixmap fails backdropFits, which makes the next paint lay everything out again.
    backdrop_ = QPixmap();
    setAccessibleName(summaryText());
    followCountdown();
    update();
}

QString StatusWidgetView::bigLine() const {
    const auto big = lines_.big(clock_.now());
    return big ? qtext(*big) : QString();
}

// The countdown is left out: this text becomes the accessible name, which is set once per entry
// and would soon be out of date.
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

// Called after new lines and again on showing, because an entry set while the widget is hidden
// does not start the timer.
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

QRectF StatusWidgetView::figureRect() const {
    const QRectF content = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    return {content.right() - figureWidth, content.bottom() - figureHeight, figureWidth,
            figureHeight};
}

// The pixmap is measured in device pixels: a widget of 170 by 170 at ratio 2 needs 340 by 340.
// Whether there is a big line counts too, since the lines below it move down to make room.
bool StatusWidgetView::backdropFits(bool withBigLine) const {
    const qreal ratio = devicePixelRatioF();
    return !backdrop_.isNull() && backdrop_.devicePixelRatio() == ratio &&
           backdrop_.size() == (QSizeF(size()) * ratio).toSize() &&
           backdropWithBigLine_ == withBigLine;
}

void StatusWidgetView::paintEvent(QPaintEvent*) {
    const QString big = bigLine();
    if (!backdropFits(!big.isEmpty())) {
        const qreal ratio = devicePixelRatioF();
        backdrop_ = QPixmap((QSizeF(size()) * ratio).toSize());
        // With the ratio set, paintBackdrop can work in the widget's own coordinates; it must be
        // set before the painter is opened.
        backdrop_.setDevicePixelRatio(ratio);
        QPainter painter(&backdrop_);
        paintBackdrop(painter, !big.isEmpty());
        backdropWithBigLine_ = !big.isEmpty();
        ++backdropPaints_;
    }
    // Qt clips the widget's painter to what needs it: a tick copies the big line's strip.
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), backdrop_);
    if (big.isEmpty() || !bigSpot_) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    std::vector<DrawnLine> drawn;
    drawLines(painter, big, bigLineFont(), Ember::cream(), bigSpot_->origin,
              [width = bigSpot_->width](double) { return width; }, 1, drawn);
    // Fills the place that paintBackdrop reserved, so drawn_ keeps its order and a tick replaces
    // the old text instead of adding to it.
    if (!drawn.empty() && bigSpot_->index < drawn_.size()) {
        drawn_[bigSpot_->index] = std::move(drawn.front());
    }
}

void StatusWidgetView::paintBackdrop(QPainter& painter, bool withBigLine) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    EmberWall::paint(painter, rect(), EmberWall::now(), true);

    const QRectF content = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    const QRectF figure = figureRect();
    HourglassView{lines_.hourglass, 0, true, std::nullopt}.paint(painter, figure);

    // Lines wholly above the hourglass take the full width; beside it they stop short of it.
    drawn_.clear();
    double laidLine = 0;  // the height of the line being laid out
    const double narrow = content.width() - figureWidth - spacing;
    const auto widthAt = [&](double top) {
        return top + laidLine <= figure.top() - spacing ? content.width() : narrow;
    };
    const double left = content.left();
    double y = content.top();
    using EmberFont::font;
    const auto lines = [&](const QString& text, const QFont& face, const QColor& color, int most) {
        laidLine = lineHeight(face);
        return drawLines(painter, text, face, color, {left, y}, widthAt, most, drawn_);
    };
    y += lines(Eyebrow::displayText(qtext(lines_.eyebrow)), font(EmberFont::eyebrow(10)),
               colorOf(lines_.eyebrowTone), 1);
    y += 3;
    y += lines(qtext(lines_.name), font(EmberFont::emberDisplay(15)), Ember::cream(), 2);
    bigSpot_.reset();
    if (withBigLine) {
        // Drawn by each paint over the backdrop: one line of its face, whatever it says.
        y += 4;
        laidLine = lineHeight(bigLineFont());
        // The index is taken before the empty entry is pushed, so it points at that entry.
        bigSpot_ = BigLineSpot{{left, y}, widthAt(y), drawn_.size()};
        drawn_.push_back({});
        // Rounded outwards to whole pixels, so a tick's update covers the entire line.
        bigLineArea_ = QRectF(left, y, content.width(), laidLine).toAlignedRect();
        y += laidLine;
    }
    if (lines_.detail) {
        y += 2;
        // One line, or two while both stand clear above the hourglass: the small widget's
        // column is too narrow for "Open Kestrova to add apps." on one.
        const QFont detail = font(EmberFont::emberBody(11, EmberFont::BodyWeight::regular));
        const int most = y + 2 * lineHeight(detail) <= figure.top() - spacing ? 2 : 1;
        lines(qtext(*lines_.detail), detail, Ember::muted(), most);
    }

    // The footers stand at the bottom, the pending one last.
    const QFont footer = font(EmberFont::emberBody(10.5, EmberFont::BodyWeight::semibold));
    // The footers are stacked upwards: `bottom` is first moved up by the pending text's height,
    // then by one line for the all-day text above it.
    double bottom = content.bottom();
    if (lines_.pendingFooter) {
        const QString text = qtext(*lines_.pendingFooter);
        const QRectF needed = QFontMetricsF(footer).boundingRect(
            QRectF(0, 0, narrow, content.height()), Qt::TextWordWrap, text);
        // Turns the wrapped height into whole lines: 27.6 at a line height of 14 is 1.97, so 2
        // lines, and the text starts 28 above the bottom. At least one line is reserved.
        const double count = std::max(1.0, std::round(needed.height() / lineHeight(footer)));
        bottom -= count * lineHeight(footer);
        drawLines(painter, text, footer, Ember::pending(), {left, bottom},
                  [&](double) { return narrow; }, 0, drawn_);
    }
    if (lines_.allDayFooter) {
        bottom -= lineHeight(footer);
        drawLines(painter, qtext(*lines_.allDayFooter), footer, Ember::moss(), {left, bottom},
                  [&](double) { return narrow; }, 1, drawn_);
    }
}

}  // namespace kestrova::widget
