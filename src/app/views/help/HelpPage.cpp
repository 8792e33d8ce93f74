/*
 * Turns one topic's content into widgets: a fixed header with the back control, and under it a
 * scroll area whose column holds the headline, the lead and one widget for each block. The
 * constructor computes the content and makes the scroll area before it calls build(), which needs
 * both. setFacts computes the content again and, if it differs, has build() make a whole new
 * column instead of editing the old one.
 */
#include "app/views/help/HelpPage.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/views/help/HelpPoints.h"
#include "app/views/help/HelpProse.h"
#include "app/views/help/HelpRow.h"
#include "app/views/help/HelpScroll.h"
#include "app/views/help/HelpSymbol.h"
#include "app/views/help/HelpText.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/FocusRing.h"
#include "ui/Footnote.h"
#include "ui/QtText.h"
#include "ui/ReleaseList.h"
#include "ui/SectionLabel.h"

namespace kestrova::app {
namespace {

// "‹ Help" in ember: the way back to the list of topics.
class BackButton : public QAbstractButton {
public:
    // The chevron and the label are child widgets, as paintEvent draws nothing but the ring.
    // Neither child handles mouse presses, so a click on them reaches the button.
    BackButton() {
        setObjectName(QStringLiteral("back"));
        setText(QStringLiteral("Help"));
        setAccessibleName(text());
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(4);
        row->addWidget(new HelpSymbol(QStringLiteral("chevron.left"), 11, Symbols::Weight::bold,
                                      Ember::ember()),
                       0, Qt::AlignVCenter);
        auto* label = new HelpText(
            text(), EmberFont::emberBody(12.5, EmberFont::BodyWeight::semibold), Ember::ember());
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        row->addWidget(label, 0, Qt::AlignVCenter);
    }

protected:
    void focusInEvent(QFocusEvent* event) override {
        keyboardFocus_ = takesRing(event->reason());
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        keyboardFocus_ = false;
        QAbstractButton::focusOutEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        // The ring needs focus now as well as one of the two reasons for showing it, so a click
        // that brings focus does not by itself set keyboardFocus_.
        if (!(keyboardFocus_ || FocusRing::showsOn(*this)) || !hasFocus()) {
            return;
        }
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), 4);
    }

private:
    bool keyboardFocus_ = false;
};

QWidget* buildRow(const HelpBlock::Point& row) {
    auto* shown = new QWidget;
    shown->setObjectName(QStringLiteral("buildRow"));
    auto* line = new QHBoxLayout(shown);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    const auto style = EmberFont::emberBody(13, EmberFont::BodyWeight::regular);
    auto* title = new HelpText(qt(row.title), style, Ember::cream());
    // A HelpText's size hint is its unwrapped width, so the fixed policy keeps the title on one
    // line and leaves all wrapping to the value.
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(title, 0, Qt::AlignTop);
    // This comes on top of the layout's spacing, so title and value stand 12 + 8 = 20 apart.
    line->addSpacing(8);
    // The value takes what is left and wraps there, its lines at the trailing edge.
    line->addWidget(new HelpText(qt(row.detail), style, Ember::muted(), Qt::AlignTrailing), 1,
                    Qt::AlignTop);
    return shown;
}

QWidget* buildCard(const HelpBlock::BuildCard& card) {
    auto* shown = new EmberCard;
    shown->setObjectName(QStringLiteral("buildCard"));
    auto* column = new QVBoxLayout(shown);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (std::size_t i = 0; i < card.rows.size(); ++i) {
        // Each row but the first brings the divider above it, so three rows get two dividers and
        // no rows leave the card empty.
        if (i > 0) {
            column->addWidget(new CardDivider);
        }
        column->addWidget(buildRow(card.rows[i]));
    }
    return shown;
}

// Picks the widget by the type the variant holds. The lambda names its return type because
// std::visit needs the same one from each alternative. The last branch takes whatever type is not
// named above and reads `releases` and `current`, so a new block type without those members fails
// to compile here. The widget comes back without a parent; the layout it is added to gives it one.
QWidget* piece(const HelpBlock::Content& content) {
    return std::visit(
        [](const auto& block) -> QWidget* {
            using Block = std::decay_t<decltype(block)>;
            if constexpr (std::is_same_v<Block, HelpBlock::Section>) {
                return new SectionLabel(qt(block.text));
            } else if constexpr (std::is_same_v<Block, HelpBlock::Points>) {
                return new HelpPoints(block.points);
            } else if constexpr (std::is_same_v<Block, HelpBlock::Prose>) {
                return new HelpProse(qt(block.text));
            } else if constexpr (std::is_same_v<Block, HelpBlock::Note>) {
                return new Footnote(qt(block.text));
            } else if constexpr (std::is_same_v<Block, HelpBlock::BuildCard>) {
                return buildCard(block);
            } else {
                return new ReleaseList(block.releases, block.current, ReleaseNotes::thisPlatform);
            }
        },
        content);
}

}  // namespace

HelpPage::HelpPage(HelpTopic topic, const HelpFacts& facts, std::function<void()> onBack,
                   QWidget* parent)
    : QWidget(parent), topic_(topic), content_(HelpPages::page(topic, facts)) {
    setObjectName(QString::fromUtf8(HelpTopics::rawValue(topic).data()));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 8);
    back_ = new BackButton;
    // An empty onBack makes the click do nothing.
    connect(back_, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack) {
            onBack();
        }
    });
    header->addWidget(back_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    stack->addLayout(header);

    // build() puts its column into this scroll area, so it has to exist first.
    scroll_ = makeHelpScroll();
    stack->addWidget(scroll_, 1);
    build();
}

// Returns the column build() made last. A setFacts call that changes the content deletes it, so
// the pointer must not be kept across one.
QWidget* HelpPage::column() const {
    return scroll_->widget();
}

void HelpPage::setFacts(const HelpFacts& facts) {
    HelpPageContent content = HelpPages::page(topic_, facts);
    // The comparison is between contents, not facts, so new facts that leave this topic's content
    // equal rebuild nothing.
    if (content == content_) {
        return;
    }
    content_ = std::move(content);
    // Read before build(), which deletes the old column and with it the extent the bar was
    // scrolling over.
    const int position = scroll_->verticalScrollBar()->value();
    build();
    // setValue clamps to the bar's range, so the new column takes its size first. A position of
    // 300 is kept while the range reaches that far; if the new text only allows 200, the page
    // lands at 200.
    scroll_->widget()->adjustSize();
    scroll_->verticalScrollBar()->setValue(position);
}

// Fills a new column from content_ and hands it over at the end, when setHelpScrollColumn deletes
// the one before it. Pointers to widgets of the old column are dead after this.
void HelpPage::build() {
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("column"));
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 0, 20, 24);
    stack->setSpacing(0);
    auto* headline =
        new HelpText(qt(content_.headline), EmberFont::emberDisplay(24), Ember::cream());
    headline->setObjectName(QStringLiteral("headline"));
    headline->setContentsMargins(8, 0, 8, 0);
    stack->addWidget(headline);
    auto* lead =
        new HelpText(qt(content_.lead), EmberFont::emberBody(13.5, EmberFont::BodyWeight::regular),
                     Ember::muted());
    lead->setObjectName(QStringLiteral("lead"));
    lead->setContentsMargins(8, 8, 8, 0);
    stack->addWidget(lead);
    for (const auto& block : content_.blocks) {
        // The stack's own spacing is 0, so this is the whole gap above a block; the cast drops any
        // fraction.
        if (block.spaceAbove > 0) {
            stack->addSpacing(int(block.spaceAbove));
        }
        stack->addWidget(piece(block.content));
    }
    // Takes the spare height when the content is shorter than the view, so the blocks stay
    // together at the top.
    stack->addStretch(1);
    setHelpScrollColumn(scroll_, column);
}

}  // namespace kestrova::app
