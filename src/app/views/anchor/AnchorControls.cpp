/*
 * Draws the Anchor pane's small controls: the drop button, a symbol button with optional text, and
 * a settings row with title, detail and chevron. The two custom buttons measure themselves in
 * sizeHint and repeat the same arithmetic in paintEvent, so a change to fonts, gaps or symbol
 * sizes has to be made in both. Their focus ring goes on last, through paintFocusRing, after the
 * main painter has ended.
 */
#include "app/views/anchor/AnchorControls.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/views/sheetkit/HomeTint.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/FocusRing.h"
#include "ui/QtText.h"
#include "ui/Symbols.h"

namespace kestrova::app {

EmberGlassButton* makeDropButton(QWidget* parent) {
    auto* button =
        new EmberGlassButton(qt(AnchorPaneRows::dropTitle), true, Ember::ember(), parent);
    button->setLabelFont(EmberFont::font(EmberFont::plain("Onest-Bold", 13)));
    button->setLabelColor(Ember::cream());
    button->setAccessibleName(qt(AnchorPaneRows::dropTitle));
    return button;
}

// Opens its own painter on the widget, so it must be called from within a paint event and after
// any other painter there has been destroyed; Qt allows one active painter per widget.
void paintFocusRing(QWidget& widget, double radius, const QColor& fill) {
    if (!FocusRing::showsOn(widget)) {
        return;
    }
    QPainter painter(&widget);
    FocusRing::paint(painter, QRectF(widget.rect()), radius, fill);
}

SymbolButton::Look SymbolButton::backLook() {
    // A default QSize is -1 by -1, so expandedTo in sizeHint leaves the measured size as it is.
    return {"chevron.left", 11, 4, 12.5, Ember::ember(), QSize()};
}

SymbolButton::Look SymbolButton::removeLook() {
    return {"xmark", 11, 0, 0, Ember::faint(), QSize(24, 24)};
}

SymbolButton::SymbolButton(const QString& text, const Look& look, QWidget* parent)
    : QAbstractButton(parent), look_(look) {
    // The text is set even for a look that does not draw it, and still names the button for
    // assistive technology.
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont SymbolButton::textFont() const {
    return EmberFont::font(EmberFont::emberBody(look_.textSize, EmberFont::BodyWeight::semibold));
}

// A text size of zero leaves the text and the spacing out. A symbol of 11 with no text and a
// minimum of 24 by 24 comes to 24 by 24. Fractions are rounded up so the text is not clipped.
QSize SymbolButton::sizeHint() const {
    double width = look_.symbolSize;
    double height = look_.symbolSize;
    if (look_.textSize > 0) {
        const QFontMetricsF metrics(textFont());
        width += look_.spacing + metrics.horizontalAdvance(text());
        height = std::max(height, metrics.height());
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height))).expandedTo(look_.minimum);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isDown() ? 0.6 : 1.0);
        const QSize natural = QSize(int(std::ceil(look_.symbolSize)), 0);
        // With text, the symbol starts at the left edge and the text follows; alone, it is
        // centred, so a symbol of 11 in a width of 24 starts at 6.5.
        double x = look_.textSize > 0 ? 0 : (width() - natural.width()) / 2.0;
        const QRectF symbol(x, (height() - look_.symbolSize) / 2, look_.symbolSize,
                            look_.symbolSize);
        Symbols::paint(painter, symbol, look_.symbol, look_.color, Symbols::Weight::bold);
        if (look_.textSize > 0) {
            x += look_.symbolSize + look_.spacing;
            painter.setFont(textFont());
            painter.setPen(look_.color);
            painter.drawText(QRectF(x, 0, width() - x, height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
        }
    }
    // The block above has ended its painter by now, leaving paintFocusRing free to open another.
    if (hasFocus()) {
        paintFocusRing(*this, 5);
    }
}

SettingsRowButton::SettingsRowButton(const AnchorPaneRows::SettingsRow& row, QWidget* parent)
    : QAbstractButton(parent), row_(row) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setRow(row);
}

// The constructor uses this too, so the row and the accessible texts are set in one place.
// Painting takes the title from text() but the detail and the dot from row_, so both copies must
// change together.
void SettingsRowButton::setRow(const AnchorPaneRows::SettingsRow& row) {
    row_ = row;
    setText(QString::fromStdString(row.title));
    setAccessibleName(QString::fromStdString(row.title));
    setAccessibleDescription(QString::fromStdString(row.detail));
    updateGeometry();
    update();
}

namespace {

// Measuring and painting share these two fonts; using another in one place would make the reserved
// height wrong.
QFont titleFont() { return EmberFont::font(EmberFont::emberDisplaySmall(13.5)); }
QFont detailFont() {
    return EmberFont::font(EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular));
}

}  // namespace

QSize SettingsRowButton::sizeHint() const {
    const QFontMetricsF title(titleFont());
    const QFontMetricsF detail(detailFont());
    // The 2 is the gap between the lines, and paintEvent uses the same figure.
    const double height = 2 * verticalPadding + title.height() + 2 + detail.height();
    return {320, int(std::ceil(height))};
}

// The row may shrink below its preferred width because painting elides both lines, but its height
// stays fixed by the fonts.
QSize SettingsRowButton::minimumSizeHint() const { return {120, sizeHint().height()}; }

void SettingsRowButton::paintEvent(QPaintEvent*) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            painter.fillRect(rect(), QColor(255, 255, 255, 12));
        }
        const QFontMetricsF titleMetrics(titleFont());
        const QFontMetricsF detailMetrics(detailFont());
        double x = horizontalPadding;
        if (row_.dot) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(homeColor(*row_.dot));
            painter.drawEllipse(QRectF(x, (height() - dotSize) / 2, dotSize, dotSize));
            // Only a row with a dot moves its text right; without one the text begins at the
            // padding.
            x += dotSize + spacing;
        }
        const double chevron = 11;
        // The text ends one spacing before the chevron, and both lines are elided to the width
        // left between x and this edge.
        const double textRight = width() - horizontalPadding - chevron - spacing;
        // Centres the two lines and their gap as one block; at the hinted height this comes to the
        // vertical padding, give or take the rounding.
        const double top = (height() - titleMetrics.height() - 2 - detailMetrics.height()) / 2;
        painter.setFont(titleFont());
        painter.setPen(Ember::cream());
        painter.drawText(QRectF(x, top, textRight - x, titleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         titleMetrics.elidedText(text(), Qt::ElideRight, textRight - x));
        painter.setFont(detailFont());
        painter.setPen(Ember::muted());
        const QString detail = QString::fromStdString(row_.detail);
        painter.drawText(
            QRectF(x, top + titleMetrics.height() + 2, textRight - x, detailMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            detailMetrics.elidedText(detail, Qt::ElideRight, textRight - x));
        const QRectF symbol(width() - horizontalPadding - chevron, (height() - chevron) / 2,
                            chevron, chevron);
        Symbols::paint(painter, symbol, "chevron.right", Ember::faint(),
                       Symbols::Weight::semibold);
    }
    if (hasFocus()) {
        paintFocusRing(*this, 12);
    }
}

}  // namespace kestrova::app
