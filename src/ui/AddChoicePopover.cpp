/*
 * Builds and draws a popup of choice rows, places it beside a button and hands the clicked row's
 * choice to a callback. popUp sizes the popover first, since placement needs the size, then
 * settles the arrow through pointAt before showing anything. The arrow's edge and x set there
 * drive the layout margins, the outline, the window mask and the painting, so these must change
 * together. Keys reach the focused row first, which ignores the arrows and Escape so that they go
 * on to the popover. Each row eases its own highlight from its hover and press state.
 */
#include "ui/AddChoicePopover.h"

#include <QEnterEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/ReduceMotion.h"
#include "ui/Symbols.h"

namespace kestrova {

namespace {

using Row = AddChoicePopover::Row;

QFont titleFont() {
    return EmberFont::font(EmberFont::emberDisplaySmall(Row::titleSize));
}
QFont captionFont() {
    return EmberFont::font(EmberFont::emberBody(Row::captionSize, EmberFont::BodyWeight::regular));
}

QColor translucentWhite(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

// Below the button and centred on it, moved in as far as needed to stay whole on the
// screen; above the button when there is no room below.
QPoint placement(const QRect& button, const QSize& size, const QRect& area) {
    // QRect's right and bottom are the last pixels inside, hence each + 1. A button at left 100,
    // 40 wide, has its centre at 119; with the 1 that is 120, and a popover 268 wide starts at 120
    // - 134 = -14 before the clamp.
    int x = button.center().x() + 1 - size.width() / 2;
    int y = button.bottom() + 1;
    // Goes above only when the room below is too short and the room above is enough. In an area
    // from 0 to 1079, a button from 1000 to 1029 and a popover 130 high give 1030 + 130 > 1080, so
    // y becomes 1000 - 130 = 870.
    if (y + size.height() > area.bottom() + 1 && button.top() - size.height() >= area.top()) {
        y = button.top() - size.height();
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A popover larger than the area then starts at its left or top edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - size.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    return {x, y};
}

QRect screenArea(const QWidget& button) {
    const QPoint centre = button.mapToGlobal(button.rect().center());
    const QScreen* screen = QGuiApplication::screenAt(centre);
    // No screen holds the point when the button's centre lies outside them all; the screen Qt ties
    // to the button is used then.
    if (screen == nullptr) {
        screen = button.screen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The screen's room, narrowed to the button's window where the window can hold `width`:
// the popover never hangs past the window's sides.
QRect placeArea(const QWidget& button, int width) {
    QRect area = screenArea(button);
    const QRect window = button.window()->frameGeometry();
    if (window.width() >= width) {
        // Only the sides are narrowed. Top and bottom stay the screen's, so the popover may still
        // reach below the window.
        area.setLeft(std::max(area.left(), window.left()));
        area.setRight(std::min(area.right(), window.right()));
    }
    return area;
}

}  // namespace

AddChoicePopover::Row::Row(AddChoice choice, const QString& caption)
    : choice_(choice), caption_(caption) {
    const QString title = QString::fromStdString(AddChoices::title(choice));
    setText(title);
    setAccessibleName(title);
    // Assistive tools get the whole caption, even where the drawn one is cut.
    setAccessibleDescription(caption);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    animation_.setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(&animation_, &QVariantAnimation::valueChanged, this,
                     [this](const QVariant& value) {
                         shown_ = value.toDouble();
                         update();
                     });
    // QAbstractButton changes its down state before it emits these signals, so highlight() already
    // gives the new target when ease asks for it.
    QObject::connect(this, &QAbstractButton::pressed, this, [this] { ease(80); });
    QObject::connect(this, &QAbstractButton::released, this, [this] { ease(80); });
}

// What the fixed parts leave of the row: 268 - 12 = 256, less 28 of padding, 34 of tile, 24 of
// gaps and 11 of chevron, gives 159.
double AddChoicePopover::Row::textWidth() const {
    const double rowWidth = AddChoicePopover::popoverWidth - 2 * outerInset;
    return rowWidth - 2 * horizontalPadding - tileSize - 2 * spacing - chevronSize;
}

// Sizing, placing and painting all break the caption at the same width through this method, so the
// height reserved matches the lines drawn.
QStringList AddChoicePopover::Row::captionLines(double width) const {
    QTextLayout layout(caption_, captionFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        lines.append(caption_.mid(line.textStart(), line.textLength()));
        if (lines.size() == 2 && line.textStart() + line.textLength() < caption_.size()) {
            // More than two lines: the second runs on to the end and is cut there.
            const QString rest = caption_.mid(line.textStart());
            lines.back() = QFontMetricsF(captionFont()).elidedText(rest, Qt::ElideRight, width);
        }
    }
    layout.endLayout();
    // Keeps at least one entry, so the row's height counts one caption line in any case.
    if (lines.isEmpty()) {
        lines.append(QString());
    }
    return lines;
}

QStringList AddChoicePopover::Row::captionLines() const {
    return captionLines(textWidth());
}

double AddChoicePopover::Row::highlight() const {
    // The press comes first: a row both hovered and pressed gets 0.10, not 0.06.
    if (isDown()) {
        return 0.10;
    }
    return hovering_ ? 0.06 : 0;
}

QRectF AddChoicePopover::Row::tileRect() const {
    const double left = outerInset + horizontalPadding;
    return {left, (height() - tileSize) / 2, tileSize, tileSize};
}

// Title and caption are centred as one block. The text starts at 6 + 14 + 34 + 12 = 66 and ends at
// 66 + 159 = 225, one gap of 12 before the chevron at 237.
QRectF AddChoicePopover::Row::textRect() const {
    const double lineHeight = QFontMetricsF(captionFont()).height();
    const double textHeight = QFontMetricsF(titleFont()).height() + textSpacing +
                              lineHeight * double(captionLines().size());
    return {tileRect().right() + spacing, (height() - textHeight) / 2, textWidth(), textHeight};
}

QRectF AddChoicePopover::Row::chevronRect() const {
    const double right = width() - outerInset - horizontalPadding;
    return {right - chevronSize, (height() - chevronSize) / 2, chevronSize, chevronSize};
}

// The taller of tile and text sets the height, so a row is at least 34 + 2 * 10 = 54 high. Its
// text height must be summed as in textRect; rounding up leaves room for a fraction.
QSize AddChoicePopover::Row::sizeHint() const {
    const double lineHeight = QFontMetricsF(captionFont()).height();
    const double textHeight = QFontMetricsF(titleFont()).height() + textSpacing +
                              lineHeight * double(captionLines().size());
    return {AddChoicePopover::popoverWidth,
            int(std::ceil(std::max(tileSize, textHeight) + 2 * verticalPadding))};
}

void AddChoicePopover::Row::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF wash = QRectF(rect()).adjusted(outerInset, 0, -outerInset, 0);
    if (shown_ > 0) {
        QPainterPath shape;
        shape.addRoundedRect(wash, highlightRadius, highlightRadius);
        painter.fillPath(shape, translucentWhite(shown_));
    }
    if (showsFocusRing()) {
        FocusRing::paint(painter, wash, highlightRadius);
    }

    const QRectF tile = tileRect();
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, tileRadius, tileRadius);
    painter.fillPath(tileShape, translucentWhite(0.07));
    QPainterPath border;
    // A stroke is centred on its path, so moving in by half the 1 pixel pen keeps the border
    // inside the tile; the radius shrinks by the same half to stay parallel.
    border.addRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), tileRadius - 0.5, tileRadius - 0.5);
    painter.strokePath(border, QPen(Ember::cardBorder(), 1));
    const QRectF symbol(tile.center() - QPointF(symbolSize / 2, symbolSize / 2),
                        QSizeF(symbolSize, symbolSize));
    Symbols::paint(painter, symbol, AddChoices::symbol(choice_), Ember::amber(),
                   Symbols::Weight::semibold);

    const QRectF textBox = textRect();
    const QFontMetricsF titleMetrics(titleFont());
    painter.setFont(titleFont());
    painter.setPen(Ember::cream());
    // drawText at a point takes the baseline, not the top, hence the added ascent here and for the
    // caption.
    painter.drawText(QPointF(textBox.left(), textBox.top() + titleMetrics.ascent()), text());
    const QFontMetricsF captionMetrics(captionFont());
    painter.setFont(captionFont());
    painter.setPen(Ember::muted());
    double y = textBox.top() + titleMetrics.height() + textSpacing + captionMetrics.ascent();
    for (const QString& line : captionLines()) {
        painter.drawText(QPointF(textBox.left(), y), line);
        y += captionMetrics.height();
    }
    Symbols::paint(painter, chevronRect(), "chevron.right", Ember::faint(), Symbols::Weight::bold);
}

// Hover eases over 0.12 s, the press over 0.08 s, both ease-out.
void AddChoicePopover::Row::ease(int milliseconds) {
    // Starts from the value now drawn, so a change of mind midway does not jump: leaving at 0.03
    // fades from 0.03 to 0. With reduced motion, or while hidden, the target is taken at once.
    animation_.stop();
    const double target = highlight();
    if (ReduceMotion::isOn() || !isVisible()) {
        shown_ = target;
        update();
        return;
    }
    animation_.setDuration(milliseconds);
    animation_.setStartValue(shown_);
    animation_.setEndValue(target);
    animation_.start();
}

void AddChoicePopover::Row::enterEvent(QEnterEvent* event) {
    // Must be set before ease, which reads it through highlight() to find its target.
    hovering_ = true;
    ease(120);
    QAbstractButton::enterEvent(event);
}

void AddChoicePopover::Row::leaveEvent(QEvent* event) {
    hovering_ = false;
    ease(120);
    QAbstractButton::leaveEvent(event);
}

void AddChoicePopover::Row::focusInEvent(QFocusEvent* event) {
    // Kept for showsFocusRing, since the reason comes only with this event.
    keyboardFocus_ = FocusRing::byKeyboard(event->reason());
    QAbstractButton::focusInEvent(event);
}

void AddChoicePopover::Row::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            click();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Escape:
            event->ignore();  // the popover moves between its rows and closes
            return;
        default:
            QAbstractButton::keyPressEvent(event);
    }
}

AddChoicePopover::AddChoicePopover(const QString& applicationCaption, const QString& websiteCaption,
                                   std::function<void(AddChoice)> onPick, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), onPick_(std::move(onPick)) {
    setFixedWidth(popoverWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    // Holds the popover at its layout's size hint, so its height follows the rows and the margins.
    column->setSizeConstraint(QLayout::SetFixedSize);
    for (AddChoice choice : AddChoices::allCases) {
        if (!rows_.empty()) {
            column->addSpacing(1);  // the divider, painted by the popover
        }
        // addWidget makes the popover the row's parent, so Qt deletes the row and rows_ holds
        // plain pointers. row() counts on the application's row being first.
        auto* added =
            new Row(choice, choice == AddChoice::application ? applicationCaption : websiteCaption);
        added->setFixedWidth(popoverWidth);
        rows_.push_back(added);
        column->addWidget(added);
        connect(added, &QAbstractButton::clicked, this, [this, choice] {
            // Calling an empty std::function throws, so a popover without a callback ignores the
            // click.
            if (onPick_) {
                onPick_(choice);
            }
        });
    }
    pointAt(ArrowEdge::top, popoverWidth / 2.0);
}

void AddChoicePopover::pointAt(ArrowEdge edge, double x) {
    arrowEdge_ = edge;
    // The arrow's base must stay on the straight part of the edge, clear of the rounded corners:
    // room is 12 + 18 / 2 = 21, so x is held between 21 and 247.
    const double room = cornerRadius + arrowWidth / 2;
    arrowX_ = std::clamp(x, room, popoverWidth - room);
    const bool top = edge == ArrowEdge::top;
    layout()->setContentsMargins(0, int(verticalPadding + (top ? arrowHeight : 0)), 0,
                                 int(verticalPadding + (top ? 0 : arrowHeight)));
    adjustSize();
    // Needed here as well as in resizeEvent: changing the edge only swaps margins of 14 and 6, the
    // height stays, and no resize would renew the mask. It comes after adjustSize because
    // outline() reads the current size.
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
    update();
}

QPointF AddChoicePopover::arrowTip() const {
    return {arrowX_, arrowEdge_ == ArrowEdge::top ? 0.0 : double(height())};
}

QPainterPath AddChoicePopover::outline() const {
    const bool top = arrowEdge_ == ArrowEdge::top;
    const QRectF body = QRectF(rect()).adjusted(0, top ? arrowHeight : 0, 0, top ? 0 : -arrowHeight);
    QPainterPath shape;
    shape.addRoundedRect(body, cornerRadius, cornerRadius);
    const QPointF tip = arrowTip();
    // The base lies 1 pixel inside the body, so the two shapes overlap and unite into one outline
    // without a line between them.
    const double base = top ? body.top() + 1 : body.bottom() - 1;
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(arrowX_ - arrowWidth / 2, base);
    arrow.lineTo(arrowX_ + arrowWidth / 2, base);
    arrow.closeSubpath();
    return shape.united(arrow);
}

void AddChoicePopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

void AddChoicePopover::popUp(QWidget* button) {
    adjustSize();
    // Centred under the button and kept whole on its screen; the arrow points at it.
    const QRect under(button->mapToGlobal(QPoint(0, 0)), button->size());
    const QPoint at = placement(under, size(), placeArea(*button, width()));
    // A popover that starts above the button's top has its arrow at the bottom. The arrow's x is
    // the button's centre in popover coordinates: with the centre at 120 and the popover moved in
    // to 0, it is 120 rather than the middle, 134.
    pointAt(at.y() < under.top() ? ArrowEdge::bottom : ArrowEdge::top,
            under.center().x() + 1 - at.x());
    move(at);
    show();
    raise();
    activateWindow();
    rows_.front()->setFocus(Qt::PopupFocusReason);
}

AddChoicePopover::Row* AddChoicePopover::row(AddChoice choice) const {
    return rows_[choice == AddChoice::application ? 0 : 1];
}

QRectF AddChoicePopover::dividerRect() const {
    // The row above ends just before the 1 pixel of spacing the constructor added, and the line
    // fills that gap.
    const double top = rows_.front()->geometry().bottom() + 1;
    return {dividerInset, top, popoverWidth - 2 * dividerInset, 1};
}

void AddChoicePopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline();
    painter.fillPath(shape, Ember::ground());
    painter.fillPath(shape, Ember::cardFill());
    painter.strokePath(shape, QPen(Ember::cardBorder(), 1.5));
    painter.fillRect(dividerRect(), Ember::cardBorder());
}

void AddChoicePopover::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            close();
            return;
        case Qt::Key_Down:
        case Qt::Key_Up: {
            const bool down = event->key() == Qt::Key_Down;
            // Anything but focus on the second row counts as the first. The ends do not wrap, and
            // the test for 0 keeps the unsigned index from going below zero.
            const std::size_t focused = rows_[1]->hasFocus() ? 1 : 0;
            const std::size_t next = down ? std::min<std::size_t>(focused + 1, rows_.size() - 1)
                                          : (focused == 0 ? 0 : focused - 1);
            // A keyboard reason, unlike the one popUp gives, so that the row can show its focus
            // ring.
            rows_[next]->setFocus(Qt::TabFocusReason);
            return;
        }
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace kestrova
