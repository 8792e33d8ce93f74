/*
 * Builds the card's fixed widgets once and from then on shows the editor's drafts through
 * refresh(). A press, switch or typed time runs from the widget's callback through access_ into
 * the editor, and the outcome reaches the card at the next refresh(). That call compares draft ids
 * with rowIDs_ and has rebuildRows() replace the rows when they differ. rows_, rowWidgets_ and
 * rowIDs_ are filled together, one entry per draft in the same order, and must stay in step.
 */
#include "app/views/editor/WindowsCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "app/views/editor/RuleEditorModel.h"
#include "app/views/editor/WindowRow.h"
#include "app/views/sheetkit/ToggleSwitch.h"
#include "ui/CardAction.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/QtText.h"

namespace kestrova::app {

namespace {

QLabel* text(const QString& words, const QColor& color) {
    auto* label = new QLabel(words);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A divider and the widget under it, shown and hidden together.
QWidget* withDivider(QWidget* content) {
    // The box starts without a parent; adding it to the card's column gives it one, and the box in
    // turn owns the divider and the content. Hiding the box hides both.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new CardDivider);
    column->addWidget(content);
    return box;
}

}  // namespace

WindowsCard::WindowsCard(EditorAccess access, Calendar calendar, QWidget* parent)
    : EmberCard(parent), access_(std::move(access)), calendar_(std::move(calendar)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    empty_ = text(QStringLiteral("No windows. Open all day, up to the budget."), Ember::muted());
    empty_->setContentsMargins(12, 11, 12, 11);
    column->addWidget(empty_);
    sameRow_ = new QWidget;
    auto* same = new QHBoxLayout(sameRow_);
    same->setContentsMargins(12, 8, 12, 8);
    same->setSpacing(12);
    same->addWidget(text(QStringLiteral("Same every day"), Ember::cream()));
    same->addStretch(1);
    same_ = new ToggleSwitch(QStringLiteral("Same every day"), Ember::ember());
    // The inner lambda borrows `on` by reference, so it has to run before this callback returns.
    same_->setOnChange(
        [this](bool on) { access_.animate([&] { access_.editor().setSameEveryDay(on); }); });
    same->addWidget(same_);
    column->addWidget(sameRow_);
    column->addWidget(new CardDivider);

    rowBox_ = new QVBoxLayout;
    rowBox_->setSpacing(0);
    column->addLayout(rowBox_);

    add_ = new CardAction(QStringLiteral("Add window"), QStringLiteral("plus"), std::nullopt,
                          Ember::ember(),
                          [this] { access_.animate([&] { access_.editor().addWindow(); }); });
    column->addWidget(add_);
    visualize_ = new CardAction(QStringLiteral("Visualize windows"), QStringLiteral("calendar"),
                                std::nullopt, Ember::ember(), [this] {
                                    // Set after construction, so the action does nothing until a
                                    // callback is there.
                                    if (onShowWeek_) {
                                        onShowWeek_();
                                    }
                                });
    column->addWidget(withDivider(visualize_));

    copy_ = new CardAction(QStringLiteral("Use windows from another app"),
                           QStringLiteral("doc.on.doc"), std::nullopt, Ember::ember(), [this] {
                               QMenu* menu = copyMenu(this);
                               // popup() returns while the menu is still open, so the menu must
                               // delete itself on closing. Callers of copyMenu() elsewhere keep
                               // ownership because the attribute is set only here.
                               menu->setAttribute(Qt::WA_DeleteOnClose);
                               menu->popup(copy_->mapToGlobal(QPoint(12, copy_->height())));
                           });
    copyBox_ = withDivider(copy_);
    column->addWidget(copyBox_);
    apply_ = new CardAction(QStringLiteral("Apply these windows to other apps"),
                            QStringLiteral("arrowshape.turn.up.right"), std::nullopt,
                            Ember::ember(), [this] {
                                if (onApply_) {
                                    onApply_();
                                }
                            });
    applyBox_ = withDivider(apply_);
    column->addWidget(applyBox_);
    // Comes last because it touches the widgets made above; it also creates the first rows, as
    // rowIDs_ starts empty.
    refresh();
}

QMenu* WindowsCard::copyMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    for (const RuleEditorModel::CopyItem& item : access_.editor().copyItems()) {
        // The action can fire long after this loop has ended, so it carries its own copy of the
        // rule.
        const Rule rule = item.rule;
        menu->addAction(menuText(qt(item.title)), menu,
                        [this, rule] { access_.animate([&] { access_.editor().adopt(rule); }); });
        if (item.isSuggestion) {
            menu->addSeparator();
        }
    }
    return menu;
}

void WindowsCard::rebuildRows() {
    // A row may be rebuilt from inside its own remove button's click.
    for (QWidget* widget : rowWidgets_) {
        // Hiding and leaving the layout happen at once, while deletion waits for the event loop,
        // so a click handler can still return into its row.
        widget->hide();
        rowBox_->removeWidget(widget);
        widget->deleteLater();
    }
    rowWidgets_.clear();
    rows_.clear();
    rowIDs_.clear();
    const RuleEditorModel& editor = access_.editor();
    for (const DraftWindow& draft : editor.drafts) {
        auto* row = new WindowRow(draft.window, editor.byDay, calendar_);
        // Callbacks name their draft by id and not by position, so a row keeps addressing its own
        // draft whatever its index.
        const Uuid id = draft.id;
        row->setOnChange([this, id](const TimeWindow& window) {
            access_.edit([&] { access_.editor().setDraftWindow(id, window); });
        });
        row->setOnRemove([this, id] { access_.animate([&] { access_.editor().removeDraft(id); }); });
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(row);
        column->addWidget(new CardDivider);
        rowBox_->addWidget(box);
        rowWidgets_.push_back(box);
        rows_.push_back(row);
        rowIDs_.push_back(id);
    }
    // Rows made after the card join the end of the window's Tab order: each goes back to
    // where it shows, after the switch above the rows.
    QWidget* before = same_;
    for (WindowRow* row : rows_) {
        for (QWidget* part : row->findChildren<QWidget*>()) {
            // Labels and other parts without Tab focus are skipped, and each remaining part is
            // chained after the one before it. The chain runs on from row to row, since `before`
            // is not reset.
            if ((part->focusPolicy() & Qt::TabFocus) != 0) {
                QWidget::setTabOrder(before, part);
                before = part;
            }
        }
    }
}

void WindowsCard::refresh(bool animated) {
    const RuleEditorModel& editor = access_.editor();
    std::vector<Uuid> ids;
    for (const DraftWindow& draft : editor.drafts) {
        ids.push_back(draft.id);
    }
    // Order counts too: the same ids in another sequence also cause a rebuild. A change of times
    // or days alone leaves the ids equal, so the rows and the focus in them survive.
    if (ids != rowIDs_) {
        rebuildRows();
    }
    // The ids now match one to one, which is what lets a row and its draft share the index. Fresh
    // rows pass through here as well.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->setWindow(editor.drafts[i].window);
        rows_[i]->setShowsDays(editor.byDay, animated);
    }
    empty_->setVisible(editor.drafts.empty());
    sameRow_->setVisible(!editor.drafts.empty());
    same_->setOn(editor.sameEveryDay());
    // The box is hidden and not just the action, so no stray divider is left behind.
    copyBox_->setVisible(!editor.copyItems().empty());
    applyBox_->setVisible(!editor.applyCandidates().empty());
    apply_->setEnabled(editor.canApplyToOthers());
}

}  // namespace kestrova::app
