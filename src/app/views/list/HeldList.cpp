/*
 * Shows the kinds the Anchor holds or lets through, and sends what the user does with them to the
 * model or the home. refresh() is the one way in for new content: it reads model and filter,
 * brings rows_ to the right length, and then has arrange() lay out the card. Removing a kind or
 * taking the offer changes the model only; nothing here calls refresh() afterwards, so whoever
 * owns the list has to. Rows and dividers are reused by position, so a HeldRow does not belong to
 * one kind for good.
 */
#include "app/views/list/HeldList.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/list/HeldRow.h"
#include "app/views/list/KindLookups.h"
#include "app/views/list/ListHost.h"
#include "app/views/list/RuleNavigation.h"
#include "app/views/list/RulesListRows.h"
#include "app/views/sheetkit/HomeRows.h"
#include "ui/AddChoicePopover.h"
#include "ui/CardAction.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/SectionLabel.h"

namespace kestrova::app {

namespace {

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

// The card comes first among its parts: lines_ is installed on it and the others are its children,
// so the fields must stay declared in this order.
HeldList::HeldList(AppModel& model, ListHost& home, QWidget* parent)
    : QWidget(parent),
      model_(model),
      home_(home),
      held_(new SectionLabel(QStringLiteral("Held"), this)),
      staysOpen_(new SectionLabel(QStringLiteral("Stays open"), this)),
      card_(new EmberCard(this)),
      lines_(new QVBoxLayout(card_)),
      empty_(new QLabel(card_)),
      addDivider_(new CardDivider(card_)),
      add_(new CardAction(
          QString(), QStringLiteral("plus"), std::nullopt, Ember::ember(),
          [this] { openAddChoice(); }, card_)),
      offer_(new QPushButton(qtext(HeldListRows::offerTitle), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(held_);
    column->addWidget(staysOpen_);
    column->addWidget(card_);
    column->addWidget(offer_, 0, Qt::AlignLeft);
    lines_->setContentsMargins(0, 0, 0, 0);
    lines_->setSpacing(0);

    empty_->setTextFormat(Qt::PlainText);
    empty_->setWordWrap(true);
    empty_->setFont(EmberFont::font(EmberFont::plain("Onest-Regular", 13)));
    empty_->setContentsMargins(12, 11, 12, 11);
    QPalette muted = empty_->palette();
    muted.setColor(QPalette::WindowText, Ember::muted());
    empty_->setPalette(muted);

    offer_->setFlat(true);
    offer_->setCursor(Qt::PointingHandCursor);
    offer_->setFont(EmberFont::font(EmberFont::emberBody(12.5, EmberFont::BodyWeight::semibold)));
    offer_->setStyleSheet(
        QStringLiteral("QPushButton { border: none; padding: 10px 0px; color: %1; }")
            .arg(Ember::ember().name()));
    // The kinds are worked out at the click from the model's state at that moment, not from what
    // the last refresh showed.
    connect(offer_, &QPushButton::clicked, this,
            [this] { model_.setAnchorKinds(HeldListRows::offeredKinds(model_.state().config)); });
}

HeldList::~HeldList() = default;

// isVisibleTo() asks whether the label would show if this list did, so the answer is right even
// while the list or its window is hidden.
SectionLabel* HeldList::label() const {
    return held_->isVisibleTo(this) ? held_ : staysOpen_;
}

void HeldList::refresh() {
    const std::string filter = home_.filter().toStdString();
    const HeldListRows::Content content = HeldListRows::content(
        model_.state().config, model_.now(), filter, installedName(model_.appInfo()));

    // Any label other than "Held" counts as the list of what stays open.
    const bool except = content.label != "Held";
    held_->setVisible(!except);
    staysOpen_->setVisible(except);
    empty_->setVisible(content.emptyText.has_value());
    empty_->setText(qtext(content.emptyText.value_or("")));
    for (std::size_t i = 0; i < content.rows.size(); ++i) {
        // An existing row gets the new content in place; only positions beyond the current rows
        // make new widgets.
        if (i < rows_.size()) {
            rows_[i]->setRow(content.rows[i]);
            continue;
        }
        // The actions capture only the list and get the kind as an argument, because setRow() can
        // later give this same row another kind. The Anchor's kinds are read when the action runs,
        // so the removal applies to the current ones.
        HeldRow::Actions actions{[this](const TargetKind& kind) {
                                     model_.setAnchorKinds(RulesListRows::kindsWithout(
                                         model_.state().config.anchor.kinds, kind));
                                 },
                                 [this](const HeldListRows::Menu& item, const TargetKind& kind,
                                        const QPoint& at) { makeMenu(item, kind)->popup(at); }};
        rows_.push_back(
            new HeldRow(content.rows[i], tileLookup(model_.appInfo()), std::move(actions), card_));
    }
    while (rows_.size() > content.rows.size()) {
        // Later: the row's own remove button may be what asked for this refresh.
        rows_.back()->hide();
        // The row leaves rows_ at once but lives until control is back in the event loop. It is
        // hidden first so that it does not show in the meantime.
        rows_.back()->deleteLater();
        rows_.pop_back();
    }
    if (content.addButton) {
        add_->setText(qtext(*content.addButton));
    }
    // Must come after the two loops above: arrange() indexes rows_ up to this count, and it is
    // what shows new rows and takes removed ones out of the layout.
    arrange(content.rows.size(), content.addButton.has_value());
    offer_->setVisible(content.offer);
    // Rows are made after the window's other controls, so Tab would reach them last:
    // they follow what comes before their card.
    QWidget* before = card_->previousInFocusChain();
    // Steps back to the nearest widget that Tab can reach. The focus chain is a ring, so coming
    // round to the card means there is none, and the rows then keep their places.
    while (before != card_ && (before->focusPolicy() & Qt::TabFocus) == 0) {
        before = before->previousInFocusChain();
    }
    for (HeldRow* row : rows_) {
        if ((row->focusPolicy() & Qt::TabFocus) != 0 && before != card_) {
            // Each row is linked behind the one before it, so Tab goes through them from top to
            // bottom.
            QWidget::setTabOrder(before, row);
            before = row;
        }
    }
}

void HeldList::arrange(std::size_t count, bool withAdd) {
    // With the same count no row was made or removed, so the layout still holds the right widgets.
    // arranged_ covers the first call: an empty list without the add button equals the initial
    // values, and the card would otherwise never be filled.
    if (arranged_ && count == arrangedCount_ && withAdd == arrangedAdd_) {
        return;
    }
    while (lines_->count() > 0) {
        // Deletes the layout's item only. The widget remains a child of the card and is added
        // again below or, if it is a surplus divider, hidden.
        delete lines_->takeAt(0);
    }
    lines_->addWidget(empty_);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            // Divider i - 1 sits above row i, so three rows use dividers 0 and 1. At most one is
            // missing at each step, and earlier ones are reused.
            if (dividers_.size() < i) {
                dividers_.push_back(new CardDivider(card_));
            }
            lines_->addWidget(dividers_[i - 1]);
            dividers_[i - 1]->show();
        }
        lines_->addWidget(rows_[i]);
        rows_[i]->show();
    }
    // Hides the dividers left over from a longer list: going from three rows to two hides those
    // from index 1 on. Zero is handled apart because count - 1 is unsigned and would wrap to a
    // huge number, hiding none.
    for (std::size_t i = count == 0 ? 0 : count - 1; i < dividers_.size(); ++i) {
        dividers_[i]->hide();
    }
    lines_->addWidget(addDivider_);
    lines_->addWidget(add_);
    addDivider_->setVisible(withAdd);
    add_->setVisible(withAdd);
    arrangedCount_ = count;
    arrangedAdd_ = withAdd;
    arranged_ = true;
}

QMenu* HeldList::makeMenu(const HeldListRows::Menu& item, const TargetKind& kind) {
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to free itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // item and kind are copied into the handler, as the references may be gone by the time an
    // entry is chosen.
    menu->addAction(qtext(item.title), this, [this, item, kind] {
        // Opening a rule needs its target; without one the entry starts a new rule for this kind.
        if (item.action == HeldListRows::MenuAction::openRule && item.target) {
            RuleNavigation::openRule(home_, *item.target);
        } else {
            RuleNavigation::openNewRule(model_, home_, kind);
        }
    });
    return menu;
}

void HeldList::openAddChoice() {
    const AddChoices::Captions captions = HomeRows::addCaptions(Half::anchor);
    // A popover from an earlier press is discarded before a new one takes its place. The pointer
    // is a QPointer and turns null by itself once the popover is destroyed.
    if (addChoice_) {
        addChoice_->deleteLater();
    }
    addChoice_ = new AddChoicePopover(
        QString::fromStdString(captions.application), QString::fromStdString(captions.website),
        [this](AddChoice choice) {
            if (addChoice_) {
                addChoice_->close();
            }
            // The popover is closed before the home acts on the choice, which is always made for
            // the Anchor half here.
            home_.pick(choice, Half::anchor);
        },
        this);
    addChoice_->popUp(add_);
}

}  // namespace kestrova::app
