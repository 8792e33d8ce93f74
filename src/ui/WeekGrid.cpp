/*
 * Shows a week as seven day columns with time windows as blocks, and turns pointer and key input
 * into edits of week_. Input is matched to a block by hitAt or focused_, and edit_ applies the
 * change inside change, which reports a week that really differs, repairs the focus and refreshes.
 * Between press and release either press_ holds a grabbed block or tap_ an empty spot. Rectangles
 * are worked out afresh from the width, metrics_ and the layout, so painting, hit testing and
 * headers follow the same numbers.
 */
#include "ui/WeekGrid.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "core/policy/TimeFormat.h"
#include "ui/DayHeader.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/WeekGridAccessible.h"

namespace kestrova {

namespace {

// Scales the alpha the colour already has instead of replacing it: 0.5 at opacity 0.5 becomes
// 0.25.
QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QFont hourFont() {
    return EmberFont::font(EmberFont::plain("GeistMono-Medium", WeekGrid::labelSize));
}

// Keys without a case become other, and keyAction decides what happens to them.
GridKey gridKey(int key) {
    switch (key) {
        case Qt::Key_Up:
            return GridKey::up;
        case Qt::Key_Down:
            return GridKey::down;
        case Qt::Key_Backspace:
            return GridKey::backspace;
        case Qt::Key_Delete:
            return GridKey::forwardDelete;
        default:
            return GridKey::other;
    }
}

}  // namespace

// An hour height of zero or less falls back to the default metrics. edit_ is built from the
// corrected metrics_, so metrics_ must stay declared ahead of it.
WeekGrid::WeekGrid(WeekDraft week, int today, const Calendar& calendar, WeekMetrics metrics,
                   bool isEditable, std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent),
      week_(std::move(week)),
      today_(today),
      calendar_(calendar),
      metrics_(metrics.hourHeight > 0 ? metrics : WeekMetrics{}),
      isEditable_(isEditable),
      edit_(metrics_, isEditable),
      onSelect_(std::move(onSelect)) {
    // Before anything that may ask for the grid's accessibility and cache a plain one.
    WeekGridAccessible::install();
    setAttribute(Qt::WA_TranslucentBackground);
    // Moves must arrive with no button held, or the resize cursor could not follow a hovering
    // pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Week"));
    const auto labels = WeekGridLayout::hourLabels(calendar_);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        hourLabels_[i] = QString::fromStdString(labels[i]);
    }
    // The headers must exist before refresh, which uses each of them without a null check.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        headers_[std::size_t(weekday - 1)] = new DayHeader(
            weekday, [this, weekday] { open(weekday); }, this);
    }
    refresh();
}

WeekGrid::~WeekGrid() = default;

// Takes a week from the host without calling onChange_. The focus is repaired after the new week
// is in place, because its index is checked against the new windows.
void WeekGrid::setWeek(WeekDraft week) {
    if (week == week_) {
        return;  // the host handing back what the grid just wrote: a drag goes on
    }
    // A drag in progress belongs to the draft it began on.
    endDrag();
    week_ = std::move(week);
    keepFocusInDay();
    refresh();
}

// Replacing edit_ drops the drag state it held, and clearing press_ and tap_ makes the next
// release do nothing. week_ keeps whatever the drag has already written.
void WeekGrid::endDrag() {
    edit_ = WeekGridEdit(metrics_, isEditable_);
    press_.reset();
    tap_.reset();
}

void WeekGrid::setToday(int today) {
    today_ = today;
    refresh();
}

// --- Geometry.

double WeekGrid::headerHeight() const {
    return std::max(WeekGridLayout::headerMinimumHeight,
                    std::ceil(QFontMetricsF(DayHeader::textFont()).height()));
}

double WeekGrid::bodyTop() const {
    return headerHeight() + WeekGridLayout::spacing;
}

// The area right of the hour gutter and below the headers. A grid narrower than the gutter gets a
// width of 0, not a negative one.
QRectF WeekGrid::bodyRect() const {
    return {metrics_.gutter, bodyTop(), std::max(0.0, width() - metrics_.gutter),
            metrics_.dayHeight()};
}

std::array<WeekGridLayout::Column, 7> WeekGrid::columns() const {
    return WeekGridLayout::columns(bodyRect().width(), today_, calendar_);
}

// Looks the weekday up in the laid-out columns, since a column's place need not follow from its
// weekday number. A weekday that is not found gives an empty rectangle.
QRectF WeekGrid::columnRect(int weekday) const {
    const QRectF body = bodyRect();
    for (const auto& column : columns()) {
        if (column.weekday == weekday) {
            return {body.left() + column.x, body.top(), column.width, body.height()};
        }
    }
    return {};
}

// Headers take equal sevenths of the body in column order: a body 420 wide gives 60 each, and the
// third header starts 120 right of the gutter.
QRectF WeekGrid::headerRect(int weekday) const {
    const auto days = columns();
    const double each = bodyRect().width() / 7;
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (days[i].weekday == weekday) {
            return {metrics_.gutter + double(i) * each, 0, each, headerHeight()};
        }
    }
    return {};
}

// The index counts within shown(weekday). One that is out of range, as after a removal, gives an
// empty rectangle.
QRectF WeekGrid::blockRect(int weekday, int index) const {
    const auto spans = shown(weekday);
    if (index < 0 || index >= int(spans.size())) {
        return {};
    }
    const QRectF column = columnRect(weekday);
    const auto shape = WeekGridLayout::block(spans[std::size_t(index)], metrics_);
    const double inset = WeekGridLayout::blockInset;
    return {column.left() + inset, column.top() + shape.top,
            std::max(0.0, column.width() - 2 * inset), shape.height};
}

// Weekdays run from 1 to 7 and the array from 0 to 6; any other number gives null.
DayHeader* WeekGrid::header(int weekday) const {
    return weekday >= 1 && weekday <= 7 ? headers_[std::size_t(weekday - 1)] : nullptr;
}

QString WeekGrid::accessibilityValue(int weekday) const {
    return QString::fromStdString(WeekGridLayout::accessibilityValue(week_, weekday, calendar_));
}

QString WeekGrid::dayName(int weekday) const {
    return QString::fromStdString(TimeFormat::weekdaySymbol(weekday, false, calendar_));
}

QString WeekGrid::blockName(int weekday) const {
    return QStringLiteral("Window on ") + dayName(weekday);
}

// Follows the same index rule as blockRect, with an empty string for a window that is not there.
QString WeekGrid::blockValue(int weekday, int index) const {
    const auto spans = shown(weekday);
    if (index < 0 || index >= int(spans.size())) {
        return {};
    }
    return QString::fromStdString(TimeFormat::span(spans[std::size_t(index)], calendar_));
}

QString WeekGrid::blockLabel(std::int64_t minute) const {
    return QString::fromStdString(TimeFormat::shortMinute(minute, calendar_));
}

// Shrinks down to 0.7 of the size when the label would not fit the block.
QFont WeekGrid::blockLabelFont(const QString& label, double room) const {
    const QFont full = EmberFont::font(EmberFont::plain("GeistMono-Medium", blockLabelSize));
    const double natural = QFontMetricsF(full).horizontalAdvance(label);
    // A label without width also returns here, which keeps the division below from dividing by
    // zero.
    if (natural <= room || natural <= 0) {
        return full;
    }
    // A label 50 wide with room for 40 is scaled by 0.8. With room for 25 it would need 0.5 but
    // stops at 0.7, and paintBlock shortens the rest with an ellipsis.
    const double scale = std::max(blockLabelMinimumScale, room / natural);
    return EmberFont::font(EmberFont::plain("GeistMono-Medium", blockLabelSize * scale));
}

QSize WeekGrid::sizeHint() const {
    // The last hour line lies on the day's bottom edge and is a point tall.
    return {480, int(std::ceil(bodyTop() + metrics_.dayHeight() + WeekGridLayout::lineHeight))};
}

// Allows 16 for each day beside the gutter. The height equals the hint's because the vertical
// policy is fixed.
QSize WeekGrid::minimumSizeHint() const {
    return {int(metrics_.gutter) + 7 * 16, sizeHint().height()};
}

// --- State.

void WeekGrid::refresh() {
    const bool edits = takesEdits();
    for (int weekday = 1; weekday <= 7; ++weekday) {
        DayHeader* cell = header(weekday);
        cell->setHeader(WeekGridLayout::dayHeader(week_, weekday, today_, calendar_));
        // An empty function takes the add action away from a header while the grid takes no edits.
        cell->setOnAdd(edits ? std::function<void()>([this, weekday] { addInFirstGap(weekday); })
                             : std::function<void()>());
    }
    // Focus and resize cursor have a meaning only while blocks can be edited, so neither may
    // outlast that.
    if (!edits) {
        focused_.reset();
        setResizeCursor(false);
    }
    placeHeaders();
    update();
}

void WeekGrid::placeHeaders() {
    for (int weekday = 1; weekday <= 7; ++weekday) {
        header(weekday)->setGeometry(headerRect(weekday).toAlignedRect());
    }
}

void WeekGrid::resizeEvent(QResizeEvent* event) {
    placeHeaders();
    QWidget::resizeEvent(event);
}

// Each edit of the grid's own passes through here. The week is compared before and after, so an
// edit that leaves it as it was stays silent. The host is told before focus and headers are
// brought up to date, so they also fit a week it sets from within the callback.
template <typename Edit>
void WeekGrid::change(Edit&& edit) {
    const WeekDraft before = week_;
    edit(week_);
    if (week_ != before && onChange_) {
        onChange_(week_);
    }
    keepFocusInDay();
    refresh();
}

// After an edit the focused day may hold fewer windows (a removal, or two joined).
void WeekGrid::keepFocusInDay() {
    if (!focused_) {
        return;
    }
    const int count = int(shown(focused_->weekday).size());
    if (count == 0 || !takesEdits()) {
        focused_.reset();
    } else {
        // With index 2 focused and two windows left, the focus moves to index 1, the last one.
        focused_->index = std::min(focused_->index, count - 1);
    }
}

void WeekGrid::focusBlock(int weekday, int index) {
    if (!takesEdits() || index < 0 || index >= int(shown(weekday).size())) {
        return;
    }
    // Set before setFocus, because focusInEvent would otherwise pick the week's first block.
    focused_ = Focus{weekday, index};
    setFocus(Qt::OtherFocusReason);
    update();
}

void WeekGrid::open(int weekday) {
    if (onSelect_) {
        onSelect_(weekday);
    }
}

void WeekGrid::remove(int weekday, int index) {
    change([&](WeekDraft& week) { edit_.remove(week, weekday, index); });
}

void WeekGrid::nudge(int weekday, int index, int minutes, bool resizeEnd) {
    change([&](WeekDraft& week) { edit_.nudge(week, weekday, index, minutes, resizeEnd); });
}

void WeekGrid::addInFirstGap(int weekday) {
    change([&](WeekDraft& week) { edit_.addInFirstGap(week, weekday); });
}

// --- Pointer.

WeekGridLayout::Hit WeekGrid::hitAt(QPointF point) const {
    // The spans are gathered in column order, so entry i belongs to layout[i]. The point is handed
    // over relative to the body's corner, which makes it negative in the gutter or the header row.
    const auto layout = columns();
    std::array<std::vector<TimeWindow>, 7> spans;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        spans[i] = shown(layout[i].weekday);
    }
    const QRectF body = bodyRect();
    return WeekGridLayout::hit(point.x() - body.left(), point.y() - body.top(), layout, spans,
                               metrics_);
}

void WeekGrid::setResizeCursor(bool wanted) {
    // Set and unset in pairs, as the pointer crosses an edge zone.
    if (wanted == resizeCursor_) {
        return;
    }
    resizeCursor_ = wanted;
    if (wanted) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void WeekGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !takesEdits()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF at = event->position();
    const WeekGridLayout::Hit hit = hitAt(at);
    if (hit.kind == WeekGridLayout::Hit::Kind::block) {
        const QRectF frame = blockRect(hit.weekday, hit.index);
        // Keeps the block's height and the pointer's place as they were at the press. Later moves
        // are measured from these, not from a block the drag has already changed.
        press_ = Press{hit.weekday, hit.index, hit.startY, frame.height(), at.y()};
        focusBlock(hit.weekday, hit.index);
        // The drag begins with the press: the block lifts before it moves.
        change([&](WeekDraft& week) {
            edit_.dragged(week, hit.weekday, hit.index, hit.startY, frame.height(), 0);
        });
    } else if (hit.kind == WeekGridLayout::Hit::Kind::empty) {
        // The position in the widget serves to tell a click from a drag; the last value is the
        // height within the body. With the body starting at 30, a press at 150 gives 120.
        tap_ = Tap{hit.weekday, at, at.y() - bodyTop()};
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void WeekGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    if (press_) {
        const Press press = *press_;
        // The offset is the whole way from the press, not the step since the last move: pressed at
        // 200, a pointer at 230 gives 30 and then at 245 gives 45.
        change([&](WeekDraft& week) {
            edit_.dragged(week, press.weekday, press.index, press.startY, press.height,
                          at.y() - press.y);
        });
        return;
    }
    // Wandering off cancels the click for good, even if the pointer comes back. With a drag
    // distance of 10, 6 across and 4 down is enough.
    if (tap_ && (at - tap_->at).manhattanLength() >= QApplication::startDragDistance()) {
        tap_.reset();
    }
    const WeekGridLayout::Hit hit = hitAt(at);
    const bool onBlock = hit.kind == WeekGridLayout::Hit::Kind::block;
    // Without a block under the pointer the test is skipped and the cursor goes back to normal.
    setResizeCursor(onBlock &&
                    WeekGridLayout::wantsResizeCursor(
                        takesEdits(), blockRect(hit.weekday, hit.index).height(), hit.startY));
}

void WeekGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPointF at = event->position();
    if (press_) {
        // Copied because press_ is cleared before the edit, so that anything the edit sets off
        // finds no press under way, while the weekday is still needed afterwards.
        const Press press = *press_;
        press_.reset();
        bool opens = false;
        change([&](WeekDraft& week) {
            opens = edit_.dropped(week, press.weekday, press.index, press.startY, press.height,
                                  at.y() - press.y);
        });
        // Opens the day only after change has finished, so the host has received the edited week
        // before onSelect_ runs.
        if (opens) {
            open(press.weekday);
        }
    } else if (tap_) {
        const Tap tap = *tap_;
        tap_.reset();
        // Measured again, as the release may lie further off than the last move seen. The click
        // uses the height stored at the press, so a slight slip does not shift it.
        if ((at - tap.at).manhattanLength() < QApplication::startDragDistance()) {
            change([&](WeekDraft& week) { edit_.click(week, tap.weekday, tap.y); });
        }
    }
    event->accept();
}

void WeekGrid::leaveEvent(QEvent* event) {
    // During a drag the pointer may leave the grid while the button is held, and the cursor should
    // stay as it is.
    if (!press_) {
        setResizeCursor(false);
    }
    QWidget::leaveEvent(event);
}

bool WeekGrid::event(QEvent* event) {
    if (event->type() == QEvent::Hide) {
        // No release follows a hidden grid: what the drag wrote stays, the lift ends.
        endDrag();
        setResizeCursor(false);
    }
    return QWidget::event(event);
}

// A right click aims at the block under the pointer, the menu key at the focused one. With no
// block, or in the middle of a drag, the event is ignored and can travel on to the parent.
void WeekGrid::contextMenuEvent(QContextMenuEvent* event) {
    std::optional<Focus> target;
    if (event->reason() == QContextMenuEvent::Mouse) {
        const WeekGridLayout::Hit hit = hitAt(event->pos());
        if (hit.kind == WeekGridLayout::Hit::Kind::block && takesEdits()) {
            target = Focus{hit.weekday, hit.index};
        }
    } else if (focused_ && hasFocus()) {
        target = focused_;
    }
    if (!target || press_) {
        event->ignore();
        return;
    }
    QMenu* menu = blockMenu(target->weekday, target->index, this);
    // popup returns at once, so the menu has to outlive this call; deleting it on close keeps used
    // menus from piling up under the grid.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A menu opened by key has no pointer position to go by and appears at the block's centre.
    const QPoint at =
        event->reason() == QContextMenuEvent::Mouse
            ? event->globalPos()
            : mapToGlobal(blockRect(target->weekday, target->index).center().toPoint());
    menu->popup(at);
    event->accept();
}

// Builds the menu without showing it, and the parent owns it. The actions hold the weekday and
// index from the time of building.
QMenu* WeekGrid::blockMenu(int weekday, int index, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Open ") + dayName(weekday), this,
                    [this, weekday] { open(weekday); });
    menu->addAction(QStringLiteral("Remove window"), this,
                    [this, weekday, index] { remove(weekday, index); });
    return menu;
}

// --- Keys.

void WeekGrid::keyPressEvent(QKeyEvent* event) {
    if (!focused_ || !takesEdits()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Copied because the edit below can move or clear focused_.
    const Focus focus = *focused_;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        // Holding the key down opens the day once; the repeats are swallowed.
        if (!event->isAutoRepeat()) {
            open(focus.weekday);
        }
        return;
    }
    const GridKeyAction action =
        keyAction(gridKey(event->key()), event->modifiers().testFlag(Qt::ShiftModifier));
    // A key the grid has no use for goes to the base class, so a parent can still act on it.
    if (action.kind == GridKeyAction::Kind::ignored) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted before the repeat check, so a held key is not passed on to the parent either.
    event->accept();
    if (event->isAutoRepeat()) {
        return;  // only the press itself edits
    }
    if (action.kind == GridKeyAction::Kind::remove) {
        remove(focus.weekday, focus.index);
    } else {
        nudge(focus.weekday, focus.index, action.minutes, action.resizeEnd);
    }
}

// Lists blocks column by column as laid out, and by index within a day. It is empty while the grid
// takes no edits, so Tab then passes straight through.
std::vector<WeekGrid::Focus> WeekGrid::blockOrder() const {
    std::vector<Focus> order;
    if (!takesEdits()) {
        return order;
    }
    for (const auto& column : columns()) {
        const int count = int(shown(column.weekday).size());
        for (int index = 0; index < count; ++index) {
            order.push_back({column.weekday, index});
        }
    }
    return order;
}

// A mouse press leaves focused_ to the press handler. For other reasons, such as the window
// becoming active again, a block that was focused before is kept, and the first one is taken only
// if there was none.
void WeekGrid::focusInEvent(QFocusEvent* event) {
    // Tab enters at the week's first block, Shift+Tab at its last.
    const auto order = blockOrder();
    if (!order.empty() && event->reason() == Qt::BacktabFocusReason) {
        focused_ = order.back();
    } else if (!order.empty() && (event->reason() == Qt::TabFocusReason ||
                                  (event->reason() != Qt::MouseFocusReason && !focused_))) {
        focused_ = order.front();
    }
    update();
    QWidget::focusInEvent(event);
}

// focused_ is kept for the return; the repaint removes the outline, which paintColumn draws only
// while the grid has focus.
void WeekGrid::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

// Tab walks the blocks in the week's order before leaving the grid.
bool WeekGrid::focusNextPrevChild(bool next) {
    if (hasFocus() && focused_) {
        const auto order = blockOrder();
        const auto at = std::find(order.begin(), order.end(), *focused_);
        if (at != order.end()) {
            const auto step = next ? at + 1 : at;
            if (next && step != order.end()) {
                focused_ = *step;
                update();
                return true;
            }
            if (!next && at != order.begin()) {
                focused_ = *(at - 1);
                update();
                return true;
            }
        }
    }
    return QWidget::focusNextPrevChild(next);
}

// --- Drawing.

void WeekGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintHours(painter);
    const QRectF body = bodyRect();
    const auto layout = columns();
    for (std::size_t i = 0; i < layout.size(); ++i) {
        // A divider lies just left of its column, so the first column has none and seven columns
        // get six.
        if (i > 0) {
            painter.fillRect(QRectF(body.left() + layout[i].x - WeekGridLayout::dividerWidth,
                                    body.top(), WeekGridLayout::dividerWidth, body.height()),
                             Ember::cardBorder());
        }
        paintColumn(painter, layout[i]);
    }
    // The block the keys act on is outlined; the ring says the week holds the focus.
    if (FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, QRectF(rect()), 6);
    }
}

void WeekGrid::paintHours(QPainter& painter) const {
    const QRectF body = bodyRect();
    painter.setFont(hourFont());
    painter.setPen(Ember::faint());
    const double textHeight = QFontMetricsF(hourFont()).height();
    // Labels are right-aligned and end labelInset short of the body. hourLabels_ runs parallel to
    // labelHours, so one index serves both.
    const double labelWidth = metrics_.gutter - WeekGridLayout::labelInset;
    for (std::size_t i = 0; i < WeekGridLayout::labelHours.size(); ++i) {
        const double y =
            body.top() + WeekGridLayout::hourLabelY(WeekGridLayout::labelHours[i], metrics_);
        painter.drawText(QRectF(0, y, labelWidth, textHeight),
                         Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, hourLabels_[i]);
    }
    for (int hour : WeekGridLayout::lineHours) {
        painter.fillRect(QRectF(body.left(), body.top() + WeekGridLayout::hourLineY(hour, metrics_),
                                body.width(), WeekGridLayout::lineHeight),
                         Ember::cardBorder());
    }
}

void WeekGrid::paintColumn(QPainter& painter, const WeekGridLayout::Column& column) const {
    const QRectF frame = columnRect(column.weekday);
    if (column.isToday) {
        // Painted after the hour lines and before the blocks, so the wash tints the lines but not
        // the windows.
        painter.fillRect(frame, withOpacity(Ember::amber(), WeekGridLayout::todayOpacity));
    }
    const auto spans = shown(column.weekday);
    // Empty when nothing is being dragged in this day; an empty optional equals no index, so no
    // block is then drawn lifted.
    const std::optional<int> lifted = edit_.dragging(column.weekday);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const bool focused = hasFocus() && focused_ && *focused_ == Focus{column.weekday, int(i)};
        paintBlock(painter, blockRect(column.weekday, int(i)), spans[i], lifted == int(i), focused);
    }
}

void WeekGrid::paintBlock(QPainter& painter, const QRectF& frame, const TimeWindow& span,
                          bool lifted, bool focused) const {
    QPainterPath shape;
    shape.addRoundedRect(frame, blockRadius, blockRadius);
    if (lifted) {
        // A soft shadow 2 points down: rings of falling opacity stand in for a blur.
        constexpr int rings = 5;
        // Each ring has an alpha of 0.45 / 5 = 0.09 and reaches one point less than the one
        // before. Right beside the block all five overlap to about 0.38, while the outermost point
        // has only 0.09. The block's own fill comes later and covers the middle.
        for (int ring = rings; ring >= 1; --ring) {
            const double spread = ring;
            QPainterPath halo;
            halo.addRoundedRect(frame.translated(0, 2).adjusted(-spread, -spread, spread, spread),
                                blockRadius + spread, blockRadius + spread);
            painter.fillPath(halo, QColor::fromRgbF(0, 0, 0, float(0.45 / rings)));
        }
    }
    painter.fillPath(shape, withOpacity(Ember::amber(), lifted ? 1.0 : restingOpacity));
    if (focused) {
        QPainterPath ring;
        // The line is centred one ring width outside the block: at a width of 2 it covers 1 to 3
        // points beyond the edge and leaves a gap of 1. The radius grows by the same amount to
        // keep the corners parallel.
        ring.addRoundedRect(
            frame.adjusted(-focusRingWidth, -focusRingWidth, focusRingWidth, focusRingWidth),
            blockRadius + focusRingWidth, blockRadius + focusRingWidth);
        painter.strokePath(ring, QPen(Ember::cream(), focusRingWidth));
    }

    // Asked again here for showsStart and showsEnd, which decide the labels to draw.
    const auto placed = WeekGridLayout::block(span, metrics_);
    // Leaves 2 points on either side, matching the offset at which the label is drawn.
    const double room = std::max(0.0, frame.width() - 4);
    painter.setPen(Ember::ground());
    const auto drawLabel = [&](std::int64_t minute, bool atTop) {
        const QString text = blockLabel(minute);
        const QFont font = blockLabelFont(text, room);
        painter.setFont(font);
        // Measured from the font after shrinking, because the end label is placed up from the
        // bottom edge by its own height.
        const double height = QFontMetricsF(font).height();
        const double y =
            atTop ? frame.top() + blockLabelPadding : frame.bottom() - blockLabelPadding - height;
        const QString shown =
            QFontMetricsF(font).elidedText(text, Qt::ElideRight, room, Qt::TextSingleLine);
        painter.drawText(QRectF(frame.left() + 2, y, room, height),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, shown);
    };
    if (placed.showsStart) {
        drawLabel(span.startMinute, true);
    }
    if (placed.showsEnd) {
        drawLabel(span.endMinute, false);
    }
}

}  // namespace kestrova
