/*
 * Edits the drop times as drafts and gives the model the whole list on Save. Adding or removing a
 * draft rebuilds the row widgets, while an edit inside a row is written to the drafts and only
 * refreshes the text and the Save button. refresh() also runs on the model's signals, because the
 * same drafts can become valid or invalid as state and time move. After saving, the sheet closes
 * at once or, if the change was scheduled for later, once its alert is answered.
 */
#include "app/views/anchor/AnchorScheduleSheet.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/anchor/AnchorControls.h"
#include "app/views/anchor/ScheduleDraftRow.h"
#include "app/views/help/HelpText.h"
#include "app/views/sheetkit/ModelCalendar.h"
#include "ui/CardAction.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/OverlayScrollBar.h"
#include "ui/ProminentButton.h"
#include "ui/QtText.h"
#include "ui/SheetFrame.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

namespace {

QString joined(const std::vector<std::string>& lines) {
    QStringList parts;
    for (const std::string& line : lines) {
        parts << QString::fromStdString(line);
    }
    return parts.join(QLatin1Char(' '));
}

}  // namespace

// The frame deletes itself on closing, so a caller must not delete it and should hold it in a
// QPointer, as AnchorScheduleScreen does.
SheetFrame* AnchorScheduleSheet::present(AppModel& model, QWidget* window) {
    auto* content = new AnchorScheduleSheet(model);
    auto* frame =
        new SheetFrame(qt(ScheduleDrafts::title), sheetWidth, sheetHeight, content, window);
    frame->setWindowModality(Qt::WindowModal);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    SheetQueue::present(frame);
    return frame;
}

// The drafts are taken from the model once, here. A later state change checks them again but does
// not reload them, so edits in progress stay.
AnchorScheduleSheet::AnchorScheduleSheet(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), drafts_(model.state().config.anchor.schedules) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(0);

    column->addWidget(new HelpText(qt(ScheduleDrafts::explanation),
                                   EmberFont::emberBody(13, EmberFont::BodyWeight::regular),
                                   Ember::muted()));
    column->addSpacing(12);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    auto* card = new EmberCard(holder);
    cardRows_ = new QVBoxLayout(card);
    cardRows_->setContentsMargins(0, 0, 0, 0);
    cardRows_->setSpacing(0);
    empty_ = new QLabel(qt(ScheduleDrafts::emptyText), card);
    empty_->setTextFormat(Qt::PlainText);
    empty_->setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    empty_->setContentsMargins(12, 11, 12, 11);
    QPalette muted = empty_->palette();
    muted.setColor(QPalette::WindowText, Ember::muted());
    empty_->setPalette(muted);
    // The empty line stays at index 0 of this layout and the add button stays last; rebuildRows()
    // counts on this when it inserts rows between them.
    cardRows_->addWidget(empty_);
    add_ = new CardAction(
        qt(ScheduleDrafts::addTitle), QStringLiteral("plus"), std::nullopt, Ember::ember(),
        [this] { addDraft(); }, card);
    cardRows_->addWidget(add_);
    holderLayout->addWidget(card);
    // Takes up the spare height when the list is short, so the card keeps to the top instead of
    // stretching.
    holderLayout->addStretch(1);
    scroll->setWidget(holder);
    new OverlayScrollBar(*scroll);
    // The sheet's wall shows through the scroll area.
    for (QWidget* clear : {static_cast<QWidget*>(scroll), scroll->viewport(), holder}) {
        clear->setAutoFillBackground(false);
    }
    column->addWidget(scroll, 1);

    validation_ =
        new HelpText({}, EmberFont::emberBody(12, EmberFont::BodyWeight::regular), Ember::ember());
    validation_->setContentsMargins(8, 8, 8, 0);
    column->addWidget(validation_);
    notes_ =
        new HelpText({}, EmberFont::emberBody(12, EmberFont::BodyWeight::regular), Ember::muted());
    notes_->setContentsMargins(8, 8, 8, 0);
    column->addWidget(notes_);
    column->addSpacing(12);
    save_ = new ProminentButton(
        qt(ScheduleDrafts::saveTitle), [this] { save(); }, this);
    column->addWidget(save_);

    // Save is the sheet's default button.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        // Window scope lets the key work wherever the focus is in the sheet, such as in a time
        // field.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The shortcut calls save() without going through the button, so it must respect the
            // disabled state itself.
            if (save_->isEnabled()) {
                save();
            }
        });
    }

    // Must come after the widgets above are made: it inserts into cardRows_, places rows before
    // add_, and ends in refresh(), which writes to validation_, notes_ and save_.
    rebuildRows();
    // Validation reads the state and the trusted now: a change made elsewhere while the
    // sheet is open updates the text and the button.
    connect(&model_, &AppModel::stateChanged, this, &AnchorScheduleSheet::refresh);
    connect(&model_, &AppModel::nowChanged, this, &AnchorScheduleSheet::refresh);
}

void AnchorScheduleSheet::addDraft() {
    drafts_.add();
    rebuildRows();
    // The rebuild replaces the row widgets, so focus can only be set afterwards. It goes to the
    // last row's drop field.
    if (!rows_.empty()) {
        rows_.back()->dropField()->setFocus(Qt::OtherFocusReason);
    }
}

void AnchorScheduleSheet::removeDraft(const Uuid& id) {
    drafts_.remove(id);
    rebuildRows();
}

// Replaces every row and divider to match the drafts. Edits to a row's values do not come through
// here, so the field being used keeps its widget and focus.
void AnchorScheduleSheet::rebuildRows() {
    for (ScheduleDraftRow* row : rows_) {
        cardRows_->removeWidget(row);
        // This can run inside the row's own remove callback. Deleting the row at once would
        // destroy the callback, and the id it holds, while still in use; deleteLater waits for the
        // event loop. removeWidget has already freed the layout index.
        row->deleteLater();
    }
    for (QWidget* divider : dividers_) {
        cardRows_->removeWidget(divider);
        divider->deleteLater();
    }
    rows_.clear();
    dividers_.clear();
    const Calendar calendar = calendarOf(model_);
    QWidget* card = add_->parentWidget();
    // With two drafts the rows land at 1 and 3, their dividers at 2 and 4, and the add button
    // moves to 5.
    int at = 1;  // after the empty line
    for (const AnchorSchedule& draft : drafts_.drafts()) {
        auto* row = new ScheduleDraftRow(
            draft, calendar,
            [this](const AnchorSchedule& edited) {
                drafts_.write(edited);
                refresh();
            },
            [this, id = draft.id] { removeDraft(id); }, card);
        auto* divider = new CardDivider(card);
        cardRows_->insertWidget(at++, row);
        cardRows_->insertWidget(at++, divider);
        rows_.push_back(row);
        dividers_.push_back(divider);
    }
    // Tab runs down the rows in order, then to the add button.
    QWidget* previous = nullptr;
    for (ScheduleDraftRow* row : rows_) {
        for (QWidget* control :
             std::initializer_list<QWidget*>{row->dropField(), row->removeButton()}) {
            // previous is null only for the first control of the first row. It carries over
            // between rows, so the second row's drop field follows the first row's lift switch.
            if (previous != nullptr) {
                setTabOrder(previous, control);
            }
            previous = control;
        }
        // The chips are linked in the calendar's weekday order, so Tab follows its first day of
        // the week.
        for (int weekday : Weekdays::ordered(calendar)) {
            setTabOrder(previous, row->days()->chip(weekday));
            previous = row->days()->chip(weekday);
        }
        for (QWidget* control :
             std::initializer_list<QWidget*>{row->liftField(), row->liftSwitch()}) {
            setTabOrder(previous, control);
            previous = control;
        }
    }
    // Without drafts there is nothing to link, and the add button keeps its place in the tab
    // order.
    if (previous != nullptr) {
        setTabOrder(previous, add_);
    }
    refresh();
}

void AnchorScheduleSheet::refresh() {
    const SharedState& state = model_.state();
    const Date now = model_.now();
    empty_->setVisible(drafts_.drafts().empty());
    const auto error = drafts_.validationError(state, now);
    validation_->setText(error ? QString::fromStdString(*error) : QString());
    validation_->setVisible(error.has_value());
    const auto lines = drafts_.notes(state, now);
    notes_->setText(joined(lines));
    notes_->setVisible(!lines.empty());
    // Save needs both a change and no error: an untouched list leaves it disabled even when valid.
    save_->setEnabled(drafts_.isEdited() && !error);
}

// Does not look at the Save button's state; the shortcut checks that before calling. A result that
// is not scheduled closes the sheet with no message.
void AnchorScheduleSheet::save() {
    const ProposalResult result = model_.setAnchorSchedules(drafts_.drafts());
    if (!result.isScheduled()) {
        finish();
        return;
    }
    // The change is already queued; the alert says when it lands, and OK closes.
    auto* alert = new QMessageBox(QMessageBox::NoIcon, qt(ScheduleDrafts::title),
                                  QString::fromStdString(result.message(calendarOf(model_))),
                                  QMessageBox::Ok, this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // Kept so that alert() can report it and finish() can tell it from the sheet's own dialog.
    alert_ = alert;
    connect(alert, &QMessageBox::buttonClicked, this, [this] { finish(); });
    SheetQueue::alert(alert);
}

// The dialog is looked up on each call, since present() puts this widget into its frame only after
// construction. Outside a dialog nothing happens. done() emits finished, which
// AnchorScheduleScreen uses to forget the sheet.
void AnchorScheduleSheet::finish() {
    if (auto* dialog = qobject_cast<QDialog*>(window()); dialog != nullptr && dialog != alert_) {
        dialog->done(QDialog::Accepted);
    }
}

}  // namespace kestrova::app
