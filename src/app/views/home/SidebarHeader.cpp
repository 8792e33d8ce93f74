/*
 * Shows the sidebar's header and keeps its large line within two lines at whatever width it gets.
 * show() sets texts and colours in place, and both it and resizeEvent() go through fitHeadline(),
 * which picks the font size and, where needed, shortens the text. headlineText_ keeps the whole
 * headline, because the label itself may hold a cut copy. show() tells its caller when the
 * headline's height moved; a resize reports nothing.
 */
#include "app/views/home/SidebarHeader.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>

#include "app/views/sheetkit/HomeTint.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Eyebrow.h"
#include "ui/LineHolder.h"

namespace kestrova::app {

namespace {

constexpr double fullSize = 26;
constexpr double smallestScale = 0.8;
constexpr int headlineLines = 2;

QLabel* label(const EmberFont::TextStyle& style, QWidget* parent) {
    auto* made = new QLabel(parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(EmberFont::font(style));
    // Never taller than its text: the sidebar's spare height goes to the list.
    QSizePolicy policy = made->sizePolicy();
    policy.setVerticalPolicy(QSizePolicy::Fixed);
    made->setSizePolicy(policy);
    return made;
}

// Leaves the palette alone when the colour is already right, since setting one sends a change
// event and repaints the label.
void paint(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) == color) {
        return;
    }
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The first line as it wraps, then the rest cut with "…" on the second.
QString cut(const QString& text, const QFontMetricsF& metrics, int width) {
    QString first;
    for (const QString& word : text.split(QLatin1Char(' '))) {
        const QString longer = first.isEmpty() ? word : first + QLatin1Char(' ') + word;
        // The first word is taken whatever its width, so a long word cannot leave the first line
        // empty. With room for "Open until" but not for "Open until 9:30", the loop stops there
        // and first stays "Open until".
        if (!first.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            break;
        }
        first = longer;
    }
    // For text that starts with a word, first is an exact copy of its beginning, so its length is
    // where the rest starts; trimming drops the space at the break.
    const QString rest = text.mid(first.size()).trimmed();
    return first + QLatin1Char('\n') + metrics.elidedText(rest, Qt::ElideRight, width);
}

}  // namespace

// The holder is built before the headline, which takes it as its parent, so the two fields must
// stay declared in that order.
SidebarHeader::SidebarHeader(QWidget* parent)
    : QWidget(parent),
      eyebrow_(label(EmberFont::eyebrow(10), this)),
      headlineHolder_(new LineHolder(this)),
      headline_(label(EmberFont::emberDisplay(fullSize), headlineHolder_)),
      subline_(label(EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular), this)),
      anchored_(label(EmberFont::emberBody(12.5, EmberFont::BodyWeight::semibold), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Qt cannot shrink a label's text to fit: the headline wraps onto a second line.
    headline_->setWordWrap(true);
    paint(headline_, Ember::cream());
    headlineHolder_->hold(headline_);
    column->addWidget(eyebrow_);
    column->addWidget(headlineHolder_);
    column->addWidget(subline_);
    column->addWidget(anchored_);
}

bool SidebarHeader::show(const HomeRows::Header& header) {
    const QString eyebrow = Eyebrow::displayText(QString::fromStdString(header.eyebrow.text));
    if (eyebrow_->text() != eyebrow) {
        eyebrow_->setText(eyebrow);
    }
    paint(eyebrow_, homeColor(header.eyebrow.tint));
    // A line never ends on the separator: it goes down with what follows it.
    const QString headline = QString::fromStdString(header.headline)
                                 .replace(QStringLiteral(" \u00B7 "), QStringLiteral(" \u00B7\u00A0"));
    bool rewrapped = false;
    // Compared with the stored text and not the label's, which differs from it once the headline
    // has been cut.
    if (headlineText_ != headline) {
        headlineText_ = headline;
        rewrapped = fitHeadline();
    }
    setLine(subline_, header.subline);
    setLine(anchored_, header.anchored);
    return rewrapped;
}

// A new width can change both the size and the cut while the text stays the same, so the fit is
// always made again.
void SidebarHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeadline();
}

// At most two lines: the size shrinks in small steps to 0.8 of itself, and what still
// does not fit is cut at the end of the second line.
bool SidebarHeader::fitHeadline() {
    const int width = contentsRect().width();
    // Without a width there is nothing to measure against: the whole text goes in, headlineSize_
    // keeps its value, and a later resize makes the fit.
    if (width <= 0) {
        headline_->setText(headlineText_);
        return headlineHolder_->follow();
    }
    // Tries 26, 24.7, 23.4, 22.1 and 20.8. Repeated subtraction leaves tiny rounding errors, and
    // the 1e-9 keeps them from losing the 0.8 step.
    for (double scale = 1.0; scale >= smallestScale - 1e-9; scale -= 0.05) {
        const QFont font = EmberFont::font(EmberFont::emberDisplay(fullSize * scale));
        const QFontMetricsF metrics(font);
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap,
                                                   headlineText_);
        // Accepts the first size whose wrapped height is within two line spacings, with one pixel
        // of slack for rounding. The second condition is true at the last step, which is taken
        // whether the text fits or not.
        if (bounds.height() <= metrics.lineSpacing() * headlineLines + 1 ||
            scale - 0.05 < smallestScale - 1e-9) {
            if (headline_->font() != font) {
                headline_->setFont(font);
            }
            headlineSize_ = fullSize * scale;
            const bool fits = bounds.height() <= metrics.lineSpacing() * headlineLines + 1;
            headline_->setText(fits ? headlineText_ : cut(headlineText_, metrics, width));
            return headlineHolder_->follow();
        }
    }
    return false;
}

// An absent line is only hidden: it keeps its old text and colour until it is given a new one.
void SidebarHeader::setLine(QLabel* label, const std::optional<HomeRows::HeaderLine>& line) {
    label->setVisible(line.has_value());
    if (!line) {
        return;
    }
    const QString text = QString::fromStdString(line->text);
    if (label->text() != text) {
        label->setText(text);
    }
    paint(label, homeColor(line->tint));
}

}  // namespace kestrova::app
