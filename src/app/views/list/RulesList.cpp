/*
 * Shows the rules as cards of rows and keeps those widgets from one refresh to the next, so that
 * only what differs is touched. refresh() takes the content from RulesListRows, makes or updates
 * one row per target id, lets block() find or build the card of each title and arrange() lay the
 * rows in it, then removes what is gone and puts the cards in order. rows_ and blocks_ hold the
 * living widgets, while shownTitles_ and each block's ids record the order last laid out. A row's
 * menu changes the Anchor's list through the model, and the rows show that at the next refresh().
 */
#include "app/views/detail/RecordSection.h"
#include "app/views/detail/UsageSection.h"
#include "app/views/list/RulesList.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/AppModel.h"
#include "app/views/list/KindLookups.h"
#include "app/views/list/ListHost.h"
#include "app/views/list/RulesRow.h"
#include "app/views/sheetkit/ModelCalendar.h"
#include "foundation/Calendar.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/SectionLabel.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

namespace {

QLabel* text(std::string_view content, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(content.data(), qsizetype(content.size())), parent);
    // Plain text keeps Qt from reading anything in the content as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QWidget* makeInvitation(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 16, 0, 0);
    auto* card = new EmberCard(box);
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(8);
    lines->addWidget(text(RulesListRows::invitationTitle,
                          EmberFont::font(EmberFont::emberDisplaySmall(15)), Ember::cream(), card));
    QLabel* body = text(RulesListRows::invitationBody,
                        EmberFont::font(EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular)),
                        Ember::muted(), card);
    body->setWordWrap(true);
    lines->addWidget(body);
    outer->addWidget(card);
    return box;
}

}  // namespace

RulesList::RulesList(AppModel& model, ListHost& home, QWidget* parent)
    : QWidget(parent), model_(model), home_(home) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The groups get a layout of their own at the top of the column, so adding or reordering cards
    // never moves them below the invitation or the foot.
    sections_ = new QVBoxLayout;
    sections_->setContentsMargins(0, 0, 0, 0);
    sections_->setSpacing(0);
    column->addLayout(sections_);
    invitation_ = makeInvitation(this);
    column->addWidget(invitation_);
    foot_ = new QWidget(this);
    auto* foot = new QVBoxLayout(foot_);
    foot->setContentsMargins(0, 0, 0, 0);
    foot->setSpacing(0);
    foot->addWidget(new RecordSection(model_, foot_));
    foot->addWidget(new UsageSection(model_, {}, foot_));
    column->addWidget(foot_);
}

RulesList::~RulesList() = default;

void RulesList::refresh() {
    const Calendar calendar = calendarOf(model_);
    const Date now = model_.now();
    // Facts holds only a view of the filter, so the string needs a name here to live through the
    // call.
    const std::string filter = home_.filter().toStdString();
    const RulesListRows::Content content = RulesListRows::content(
        {&model_.state(), now, model_.clock().timeZoneIdentifier(), filter, home_.selection()},
        model_.landed(), calendar);
    // A row reads only its own facts and the calendar: an equal row is left as it is.
    const std::pair<std::string, std::string> reading{calendar.timeZoneIdentifier(),
                                                      calendar.localeIdentifier()};
    // What a row draws can depend on the zone or locale while its facts stay equal, so a change in
    // either sets every kept row again. On the first refresh no rows exist yet, and the flag has
    // no effect.
    const bool recalendared = reading != calendarReading_;
    calendarReading_ = reading;

    std::map<Uuid, bool> kept;
    std::vector<std::string> titles;
    for (const RulesListRows::Section& section : content.sections) {
        titles.push_back(section.title);
        Block& shown = block(section.title);
        std::vector<Uuid> ids;
        for (const RulesListRows::Row& row : section.rows) {
            ids.push_back(row.id);
            kept[row.id] = true;
            auto found = rows_.find(row.id);
            if (found == rows_.end()) {
                // The callbacks take the id from the row when they are called, so they need no
                // renewal when the row is updated.
                RulesRow::Actions actions{
                    [this](const Uuid& id) { home_.select(id); },
                    [this](const Uuid& id, const QPoint& at) { openMenu(id, at); }};
                found = rows_
                            .emplace(row.id,
                                     new RulesRow(row, now, calendar, tileLookup(model_.appInfo()),
                                                  std::move(actions), shown.card))
                            .first;
            } else if (recalendared || !(found->second->row() == row)) {
                found->second->setRow(row, now, calendar);
            }
        }
        // This must come after the loop, because arrange() looks up every id in rows_ and throws
        // if one is missing.
        arrange(shown, ids);
    }
    // Rows and groups that left go; the rest stay where they are.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (kept.count(it->first) == 0) {
            // Deletion waits for the event loop, so the row is hidden now and leaves rows_ at
            // once.
            it->second->hide();
            it->second->deleteLater();
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    // Groups are dropped only after every section has been arranged. A row that moved to another
    // group has its new card as parent by then; earlier, deleting the old box would delete the row
    // too and leave a dangling pointer in rows_.
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        if (std::find(titles.begin(), titles.end(), it->first) == titles.end()) {
            delete it->second.box;
            it = blocks_.erase(it);
        } else {
            ++it;
        }
    }
    if (titles != shownTitles_) {
        // A layout only appends here, so every card is taken out and added again in order. Going
        // from A, C to A, B, C, simply adding B would put it last. Taking out a box that was never
        // added does nothing.
        for (const std::string& title : titles) {
            sections_->removeWidget(blocks_.at(title).box);
        }
        for (const std::string& title : titles) {
            sections_->addWidget(blocks_.at(title).box);
        }
        shownTitles_ = titles;
    }
    invitation_->setVisible(content.empty == RulesListRows::Empty::invitation);
    foot_->setVisible(content.foot);
}

RulesList::Block& RulesList::block(const std::string& title) {
    const auto found = blocks_.find(title);
    if (found != blocks_.end()) {
        return found->second;
    }
    Block made;
    // The box is not placed in sections_ here. A new title makes the titles differ from
    // shownTitles_, and refresh() then lays out all the boxes.
    made.box = new QWidget(this);
    auto* column = new QVBoxLayout(made.box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    made.label = new SectionLabel(QString::fromStdString(title), made.box);
    column->addWidget(made.label);
    made.card = new EmberCard(made.box);
    made.rows = new QVBoxLayout(made.card);
    made.rows->setContentsMargins(0, 0, 0, 0);
    made.rows->setSpacing(0);
    column->addWidget(made.card);
    return blocks_.emplace(title, made).first->second;
}

void RulesList::arrange(Block& block, const std::vector<Uuid>& ids) {
    if (ids == block.ids) {
        return;
    }
    // Only the order changes: the rows themselves are kept.
    while (block.rows->count() > 0) {
        // takeAt() hands over the layout item, not the widget: the rows and dividers stay alive as
        // children of the card.
        delete block.rows->takeAt(0);
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            // Dividers are made on demand and reused. Row i uses divider i - 1, so three rows need
            // dividers 0 and 1, and the list grows by at most one per step.
            if (block.dividers.size() < i) {
                block.dividers.push_back(new CardDivider(block.card));
            }
            CardDivider* divider = block.dividers[i - 1];
            block.rows->addWidget(divider);
            divider->show();
        }
        RulesRow* row = rows_.at(ids[i]);
        if (row->parentWidget() != block.card) {
            row->setParent(block.card);
        }
        block.rows->addWidget(row);
        // setParent() hides the widget it moves, so a row that changed cards must be shown again.
        row->show();
    }
    // Spare dividers are hidden and kept for later. With two rows and three dividers, only divider
    // 0 is used, so 1 and 2 are hidden. The test for no ids keeps the unsigned size from wrapping
    // below zero.
    for (std::size_t i = ids.empty() ? 0 : ids.size() - 1; i < block.dividers.size(); ++i) {
        block.dividers[i]->hide();
    }
    block.ids = ids;
}

RulesRow* RulesList::row(const Uuid& id) const {
    const auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : found->second;
}

std::vector<QString> RulesList::titles() const {
    std::vector<QString> made;
    for (const std::string& title : shownTitles_) {
        made.push_back(QString::fromStdString(title));
    }
    return made;
}

std::vector<Uuid> RulesList::order() const {
    std::vector<Uuid> made;
    // blocks_ is sorted by title, so the order on screen has to come from shownTitles_.
    for (const std::string& title : shownTitles_) {
        const Block& shown = blocks_.at(title);
        made.insert(made.end(), shown.ids.begin(), shown.ids.end());
    }
    return made;
}

QMenu* RulesList::makeMenu(const Uuid& id) {
    const Config& config = model_.state().config;
    const Target* target = config.target(id);
    // The id comes from a row drawn at the last refresh, and the config read now may no longer
    // have that target.
    if (target == nullptr) {
        return nullptr;
    }
    const auto item = RulesListRows::anchorMenu(config.anchor, *target, model_.now());
    if (!item) {
        return nullptr;
    }
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed; one that is never opened goes with the list, its
    // parent.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The list and the kind as read now, when the menu is built.
    const std::vector<TargetKind> kinds = config.anchor.kinds;
    const TargetKind kind = target->kind;
    const RulesListRows::MenuAction action = item->action;
    // Everything is captured by value, because the menu outlives this call and target points into
    // the model's config, which can change before the click.
    menu->addAction(QString::fromStdString(item->title), this, [this, kinds, kind, action] {
        if (action == RulesListRows::MenuAction::takeOff) {
            model_.setAnchorKinds(RulesListRows::kindsWithout(kinds, kind));
        } else if (const auto refusal = model_.addToAnchor(kind)) {
            showAnchorMessage(*refusal);
        }
    });
    return menu;
}

void RulesList::openMenu(const Uuid& id, const QPoint& at) {
    if (QMenu* menu = makeMenu(id)) {
        menu->popup(at);
    }
}

void RulesList::showAnchorMessage(const std::string& text) {
    // At most one alert stays open. alert_ is a QPointer, so it turns null by itself once a closed
    // box has been deleted.
    if (alert_) {
        alert_->close();
    }
    alert_ = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Anchor"),
                             QString::fromStdString(text), QMessageBox::Ok, window());
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    alert_->setWindowModality(Qt::WindowModal);
    SheetQueue::alert(alert_);
}

}  // namespace kestrova::app
