/*
 * Stacks one view per step in a column, with a divider before each step but the first, and paints
 * the card's background behind them. Each view draws its number in a round badge with the title
 * and detail beside it, and derives its rectangles from its current width on every call, so
 * nothing has to be refreshed after a resize. Measuring and drawing must wrap at the same width,
 * or lines would break differently from the height reserved for them.
 */
#include "ui/LinkStepsCard.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "core/kit/LinkChoiceCopy.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/TextBlock.h"

namespace kestrova {

namespace {

QFont numberFont() {
    return EmberFont::font(EmberFont::plain("GeistMono-Medium", LinkStepsCard::numberSize));
}
QFont titleFont() {
    return EmberFont::font(EmberFont::emberDisplaySmall(LinkStepsCard::titleSize));
}
QFont stepDetailFont() {
    return EmberFont::font(
        EmberFont::emberBody(LinkStepsCard::detailSize, EmberFont::BodyWeight::regular));
}

}  // namespace

LinkStepsCard::StepView::StepView(std::size_t position, DeviceLink::Step step)
    : number_(QString::fromStdString(LinkChoiceCopy::stepNumber(position))),
      title_(QString::fromStdString(step.title)),
      detail_(QString::fromStdString(step.detail)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The layout then asks heightForWidth for the height, so a narrower card grows taller as the
    // text wraps.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The words are painted, not held in labels, so a screen reader gets them from here.
    setAccessibleName(number_ + QStringLiteral(". ") + title_);
    setAccessibleDescription(detail_);
}

double LinkStepsCard::StepView::textLeft() const {
    return padding + badgeSize + spacing;
}

QRectF LinkStepsCard::StepView::badgeRect() const {
    return {padding, padding, badgeSize, badgeSize};
}

QRectF LinkStepsCard::StepView::titleRect() const {
    const QFontMetricsF metrics(titleFont());
    // A width of 360 leaves 360 - 46 - 12 = 302 for the text; a very narrow view still wraps at 1
    // rather than at zero or less.
    const double room = std::max(1.0, width() - textLeft() - padding);
    const TextBlock block(title_, titleFont(), room);
    return {textLeft(), padding, block.width(), std::max(block.height(), metrics.height())};
}

QRectF LinkStepsCard::StepView::detailRect() const {
    const double room = std::max(1.0, width() - textLeft() - padding);
    const TextBlock block(detail_, stepDetailFont(), room);
    return {textLeft(), titleRect().bottom() + textSpacing, block.width(), block.height()};
}

int LinkStepsCard::StepView::heightForWidth(int width) const {
    const double room = std::max(1.0, width - textLeft() - padding);
    const double text = TextBlock(title_, titleFont(), room).height() + textSpacing +
                        TextBlock(detail_, stepDetailFont(), room).height();
    // The taller of text and badge sets the height, rounded up so no fraction is lost: text 40.5
    // high gives 64.5, so 65, and text 15 high gives 24 + 24 = 48.
    return int(std::ceil(std::max(text, badgeSize) + 2 * padding));
}

QSize LinkStepsCard::StepView::sizeHint() const {
    return {360, heightForWidth(360)};
}

QSize LinkStepsCard::StepView::minimumSizeHint() const {
    // Room for 60 units of text: 46 + 12 + 60 = 118.
    const int width = int(textLeft() + padding) + 60;
    return {width, int(badgeSize + 2 * padding)};
}

void LinkStepsCard::StepView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF badge = badgeRect();
    QColor wash(Qt::white);
    wash.setAlphaF(0.07f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawEllipse(badge);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Ember::cardBorder(), 1));
    // Half a unit inward, the one-unit pen stays inside the badge.
    painter.drawEllipse(badge.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(numberFont());
    painter.setPen(Ember::amber());
    painter.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, number_);

    const double room = std::max(1.0, width() - textLeft() - padding);
    const QRectF title = titleRect();
    painter.setPen(Ember::cream());
    TextBlock(title_, titleFont(), room).draw(painter, title.topLeft());
    painter.setPen(Ember::muted());
    TextBlock(detail_, stepDetailFont(), room).draw(painter, detailRect().topLeft());
}

LinkStepsCard::LinkStepsCard(AnchorRecord::Platform platform, QWidget* parent)
    : LinkStepsCard(DeviceLink::steps(platform), parent) {}

LinkStepsCard::LinkStepsCard(const std::vector<DeviceLink::Step>& steps, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // addWidget makes each view and divider a child of the card, so steps_ needs no deleting.
    // Three steps give two dividers; an empty list gives neither.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) {
            column->addWidget(new CardDivider);
            ++dividers_;
        }
        auto* step = new StepView(i, steps[i]);
        steps_.push_back(step);
        column->addWidget(step);
    }
}

void LinkStepsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    EmberCard::paint(painter, QRectF(rect()));
}

}  // namespace kestrova
