/*
 * Builds a column of release cards once, in the constructor, from the texts and tints that
 * ReleaseListRows::cards() prepares. For each card it adds a line of text and then the widget from
 * releaseCard(), which in turn calls changeRow() for each change. Longer texts go through
 * WrappedText, whose height follows its width, so a card grows as its texts wrap. The widgets are
 * not rebuilt afterwards.
 */
#include "ui/ReleaseList.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/Eyebrow.h"
#include "ui/QtText.h"
#include "ui/TextBlock.h"

namespace kestrova {
namespace {

const QColor& color(ReleaseListRows::Tint tint) {
    switch (tint) {
        case ReleaseListRows::Tint::amber:
            return Ember::amber();
        case ReleaseListRows::Tint::moss:
            return Ember::moss();
        case ReleaseListRows::Tint::ember:
            return Ember::ember();
        // Leaves the switch for the shared return, which also covers a value outside the
        // enumeration.
        case ReleaseListRows::Tint::faint:
            break;
    }
    return Ember::faint();
}

// Text that wraps onto as many lines as the width needs and never truncates.
class WrappedText : public QWidget {
public:
    WrappedText(const QString& text, const EmberFont::TextStyle& style, const QColor& color)
        : text_(text), color_(color) {
        // Stored as the widget's own font, so measuring and painting both read it back through
        // font().
        setFont(EmberFont::font(style));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_TranslucentBackground);
        // The text is painted by hand, so assistive tools can learn it only from this name.
        setAccessibleName(text);
    }

    const QString& text() const { return text_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const QMargins margins = contentsMargins();
        // Margins can exceed a very small width; the wrapping width then stays at 1 instead of
        // going negative.
        const int inside = std::max(1, width - margins.left() - margins.right());
        return int(std::ceil(TextBlock(text_, font(), inside).height())) + margins.top() +
               margins.bottom();
    }
    QSize sizeHint() const override {
        // A width far beyond ordinary text, so the hint is the size before any wrapping to the
        // widget.
        const TextBlock line(text_, font(), 1e6);
        const QMargins margins = contentsMargins();
        return {int(std::ceil(line.width())) + margins.left() + margins.right(),
                int(std::ceil(line.height())) + margins.top() + margins.bottom()};
    }
    // A minimum width of 1 lets the layout narrow the text freely, while the minimum height keeps
    // every line wrapped at the current width.
    QSize minimumSizeHint() const override { return {1, heightForWidth(width())}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(color_);
        const QRect inside = contentsRect();
        // The same inner width and lower limit as in heightForWidth(), so the painted lines match
        // the height asked for.
        const TextBlock block(text_, font(), std::max(1, inside.width()));
        std::vector<double> offsets;
        for (double line : block.naturalWidths()) {
            // Right-to-left lines are pushed over by their unused width: a 150 wide line in a 200
            // wide box starts at 50 and ends at the right edge.
            offsets.push_back(layoutDirection() == Qt::RightToLeft ? inside.width() - line : 0);
        }
        block.draw(painter, QPointF(inside.left(), inside.top()), offsets);
    }

private:
    QString text_;
    QColor color_;
};

QWidget* changeRow(const ReleaseListRows::ChangeRow& row) {
    // Created without a parent; adding it to the card's layout gives it one, and with that an
    // owner.
    auto* shown = new QWidget;
    shown->setObjectName(QStringLiteral("changeRow"));
    // Read as one element; the badge is left out.
    shown->setAccessibleName(qt(row.accessibleLabel));
    auto* column = new QVBoxLayout(shown);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(3);
    auto* marks = new QHBoxLayout;
    marks->setSpacing(6);
    marks->addWidget(new Eyebrow(qt(row.kindLabel), color(row.kindTint), 9), 0, Qt::AlignVCenter);
    if (row.badge) {
        marks->addWidget(new Eyebrow(qt(*row.badge), Ember::faint(), 9), 0, Qt::AlignVCenter);
    }
    // Takes the spare width, so the kind and badge stay together at the leading edge.
    marks->addStretch(1);
    column->addLayout(marks);
    column->addWidget(
        new WrappedText(qt(row.title), EmberFont::emberDisplaySmall(13.5), Ember::cream()));
    column->addWidget(new WrappedText(
        qt(row.detail), EmberFont::emberBody(12, EmberFont::BodyWeight::regular), Ember::muted()));
    return shown;
}

QWidget* releaseCard(const ReleaseListRows::Card& card) {
    auto* shown = new EmberCard;
    shown->setObjectName(QStringLiteral("releaseCard"));
    auto* column = new QVBoxLayout(shown);
    // The card itself has no padding, so dividers can run its full width; the header and each row
    // bring their own.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(14, 13, 14, 13);
    header->setSpacing(6);
    auto* marks = new QHBoxLayout;
    marks->setSpacing(8);
    marks->addWidget(new Eyebrow(qt(card.channelLabel), Ember::faint(), 9), 0, Qt::AlignVCenter);
    // Expands to push the current mark to the trailing edge, and keeps at least 4 pixels when
    // space is tight.
    marks->addSpacerItem(
        new QSpacerItem(4, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    if (card.isCurrent) {
        auto* mark = new Eyebrow(QString::fromUtf8(ReleaseListRows::currentMark.data(),
                                                   qsizetype(ReleaseListRows::currentMark.size())),
                                 Ember::amber(), 9);
        mark->setObjectName(QStringLiteral("currentMark"));
        marks->addWidget(mark, 0, Qt::AlignVCenter);
    }
    header->addLayout(marks);
    auto* headline =
        new WrappedText(qt(card.headline), EmberFont::emberDisplaySmall(14.5), Ember::cream());
    // WrappedText counts these margins in its height, so the extra 2 pixels above the headline
    // cost it no text space.
    headline->setContentsMargins(0, 2, 0, 0);
    header->addWidget(headline);
    header->addWidget(new WrappedText(
        qt(card.lead), EmberFont::emberBody(12, EmberFont::BodyWeight::regular), Ember::muted()));
    column->addLayout(header);

    for (const auto& row : card.changes) {
        // A divider comes before each change, so the first one parts the header from the changes
        // and a card without changes has none.
        column->addWidget(new CardDivider);
        column->addWidget(changeRow(row));
    }
    return shown;
}

}  // namespace

ReleaseList::ReleaseList(const std::vector<ReleaseNotes::Release>& releases,
                         const std::optional<Version>& current, ReleaseNotes::Platform platform,
                         QWidget* parent)
    : QWidget(parent), cards_(ReleaseListRows::cards(releases, current, platform)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto& card : cards_) {
        auto* line = new Eyebrow(qt(card.line), Ember::faint(), 10.5);
        line->setContentsMargins(8, 12, 8, 6);
        column->addWidget(line);
        column->addWidget(releaseCard(card));
    }
    // Absorbs spare height when the page is taller than the list, so the cards are not stretched
    // apart.
    column->addStretch(1);
}

}  // namespace kestrova
