/*
 * Draws one device as a tile with its platform symbol and two lines of text, with a real child
 * button at the right. setDevice turns the record into texts and a button title, then geometry
 * works out the rectangles from the current size and painting uses them. The button is measured
 * first and the text gets what is left, so a longer button title shortens the name and detail.
 * name and geometry reserve the same width for the mark and must change together, or the cut name
 * would not fit its rectangle.
 */
#include "ui/FocusRing.h"
#include "ui/LinkedDeviceRow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "core/kit/DeviceRowCopy.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"

namespace kestrova {

namespace {

QFont nameFont() {
    return EmberFont::font(
        EmberFont::emberBody(LinkedDeviceRow::nameSize, EmberFont::BodyWeight::semibold));
}
QFont markFont() {
    return EmberFont::font(
        EmberFont::emberBody(LinkedDeviceRow::markSize, EmberFont::BodyWeight::regular));
}
QFont rowDetailFont() {
    return EmberFont::font(
        EmberFont::emberBody(LinkedDeviceRow::detailSize, EmberFont::BodyWeight::regular));
}

QString markText() {
    return QString::fromUtf8(DeviceRowCopy::thisDeviceMark);
}

// 12 + 30 + 10 = 52, where both lines of text begin.
double textLeft() {
    return LinkedDeviceRow::horizontalPadding + LinkedDeviceRow::tileSize +
           LinkedDeviceRow::spacing;
}

double columnHeight() {
    return QFontMetricsF(nameFont()).height() + LinkedDeviceRow::lineSpacing +
           QFontMetricsF(rowDetailFont()).height();
}

// A title in ember, with no chrome; the whole padded rectangle takes the press.
class RemoveButton : public QAbstractButton {
public:
    RemoveButton() {
        setFont(EmberFont::font(
            EmberFont::emberBody(LinkedDeviceRow::buttonSize, EmberFont::BodyWeight::semibold)));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
        // Reached with the Tab key; a click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
    }

    // Ten units of padding on each side and six above and below: a title 50 wide and 15 high gives
    // 70 by 27.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * 10)),
                int(std::ceil(metrics.height() + 2 * 6))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (isDown()) {
            painter.setOpacity(0.7);
        }
        painter.setFont(font());
        painter.setPen(Ember::ember());
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (FocusRing::showsOn(*this)) {
            FocusRing::paint(painter, QRectF(rect()), 6);
        }
    }
};

}  // namespace

LinkedDeviceRow::LinkedDeviceRow(LinkedDevice device, bool isThisDevice, Date now,
                                 std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), button_(new RemoveButton), onRemove_(std::move(onRemove)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button_->setParent(this);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (onRemove_) {
            onRemove_();
        }
    });
    setDevice(std::move(device), isThisDevice, now);
}

void LinkedDeviceRow::setDevice(LinkedDevice device, bool isThisDevice, Date now) {
    device_ = std::move(device);
    isThisDevice_ = isThisDevice;
    detail_ = QString::fromStdString(DeviceRowCopy::detail(device_, now));
    button_->setText(QString::fromStdString(DeviceRowCopy::buttonTitle(isThisDevice_)));
    button_->setAccessibleName(button_->text());
    button_->resize(button_->sizeHint());
    setAccessibleName(QString::fromStdString(device_.name));
    setAccessibleDescription(detail_);
    // The size hints depend on the name, detail and button title, so the layout must ask again.
    updateGeometry();
    // A new title may need a wider button while the row keeps its size, and Qt sends no resize
    // event then. The handler ignores its argument, so null will do; it must not start to read it
    // while this call stands.
    resizeEvent(nullptr);
    update();
}

double LinkedDeviceRow::textRight() const {
    // A row 400 wide with a 70 wide button gives 400 - 12 - 70 - 8 = 310, which leaves 310 - 52 =
    // 258 for the text.
    return width() - horizontalPadding - button_->sizeHint().width() - minimumGap;
}

LinkedDeviceRow::Geometry LinkedDeviceRow::geometry() const {
    Geometry placed;
    const double middle = height() / 2.0;
    placed.tile = {horizontalPadding, middle - tileSize / 2, tileSize, tileSize};
    const double room = std::max(0.0, textRight() - textLeft());
    const double top = middle - columnHeight() / 2;
    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF markMetrics(markFont());
    const double markWidth = isThisDevice_ ? markMetrics.horizontalAdvance(markText()) : 0;
    // With 258 of room and a mark 60 wide, the name gets 258 - 66 = 192; below zero it gets
    // nothing.
    const double nameRoom = std::max(0.0, room - (isThisDevice_ ? markWidth + markSpacing : 0));
    const double nameWidth = std::min(nameRoom, nameMetrics.horizontalAdvance(name()));
    placed.name = {textLeft(), top, nameWidth, nameMetrics.height()};
    if (isThisDevice_) {
        // The mark follows the name as cut, not the end of the room, and is centred on the name's
        // line because its font is smaller.
        placed.mark = {placed.name.right() + markSpacing,
                       placed.name.center().y() - markMetrics.height() / 2,
                       std::min(markWidth, room), markMetrics.height()};
    }
    const QFontMetricsF detailMetrics(rowDetailFont());
    placed.detail = {textLeft(), placed.name.bottom() + lineSpacing,
                     std::min(room, detailMetrics.horizontalAdvance(detail_)),
                     detailMetrics.height()};
    return placed;
}

QString LinkedDeviceRow::name() const {
    const QFontMetricsF markMetrics(markFont());
    const double room =
        std::max(0.0, textRight() - textLeft()) -
        (isThisDevice_ ? markMetrics.horizontalAdvance(markText()) + markSpacing : 0);
    const QString full = QString::fromStdString(device_.name);
    return QFontMetricsF(nameFont()).elidedText(full, Qt::ElideRight, std::max(0.0, room));
}

QSize LinkedDeviceRow::sizeHint() const {
    const QFontMetricsF nameMetrics(nameFont());
    double nameLine = nameMetrics.horizontalAdvance(QString::fromStdString(device_.name));
    if (isThisDevice_) {
        nameLine += markSpacing + QFontMetricsF(markFont()).horizontalAdvance(markText());
    }
    const double text =
        std::max(nameLine, QFontMetricsF(rowDetailFont()).horizontalAdvance(detail_));
    // Text counts for at most 360, so a very long name from another device cannot widen the hint
    // without end: with a 70 wide button it stops at 52 + 360 + 8 + 70 + 12 = 502.
    const double width = textLeft() + std::min(text, 360.0) + minimumGap +
                         button_->sizeHint().width() + horizontalPadding;
    return {int(std::ceil(width)), minimumSizeHint().height()};
}

QSize LinkedDeviceRow::minimumSizeHint() const {
    // The tallest of tile, text and button decides: a 34 high text block gives 34 + 20 = 54. The
    // vertical policy is fixed, so a layout gives the row this height, which sizeHint takes from
    // here.
    const double inner = std::max({tileSize, columnHeight(), double(button_->sizeHint().height())});
    const double width =
        textLeft() + 60 + minimumGap + button_->sizeHint().width() + horizontalPadding;
    return {int(std::ceil(width)), int(std::ceil(inner + 2 * verticalPadding))};
}

void LinkedDeviceRow::resizeEvent(QResizeEvent*) {
    const QSize button = button_->sizeHint();
    // Whole pixels: an odd remainder leaves the spare pixel below, as with a height of 54 and a
    // button of 27, 13 above and 14 below.
    button_->setGeometry(width() - int(horizontalPadding) - button.width(),
                         (height() - button.height()) / 2, button.width(), button.height());
}

void LinkedDeviceRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Geometry placed = geometry();
    QPainterPath tile;
    tile.addRoundedRect(placed.tile, tileRadius, tileRadius);
    QColor wash(Qt::white);
    wash.setAlphaF(0.06f);
    painter.fillPath(tile, wash);
    const QRectF symbol(placed.tile.center() - QPointF(symbolSize / 2, symbolSize / 2),
                        QSizeF(symbolSize, symbolSize));
    Symbols::paint(painter, symbol, DeviceRowCopy::symbol(device_.platform), Ember::amber(),
                   Symbols::Weight::semibold);

    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setFont(nameFont());
    painter.setPen(Ember::cream());
    painter.drawText(placed.name, flags, name());
    if (isThisDevice_) {
        painter.setFont(markFont());
        painter.setPen(Ember::faint());
        painter.drawText(
            placed.mark, flags,
            QFontMetricsF(markFont()).elidedText(markText(), Qt::ElideRight, placed.mark.width()));
    }
    painter.setFont(rowDetailFont());
    painter.setPen(Ember::muted());
    // The rectangle is no wider than the room, so cutting to its width ends the detail before the
    // gap at the button.
    painter.drawText(
        placed.detail, flags,
        QFontMetricsF(rowDetailFont()).elidedText(detail_, Qt::ElideRight, placed.detail.width()));
}

}  // namespace kestrova
