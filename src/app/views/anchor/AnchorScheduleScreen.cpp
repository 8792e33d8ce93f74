/*
 * Draws the Anchor's drop times in a card and redraws them as the model's state and now change.
 * The constructor builds the fixed parts once; refresh() then takes the lead, the rows and the
 * button's look from the pure helpers. shown_ and editLook_ keep what was last drawn, so widgets
 * are replaced only when those values differ. The button opens the schedule sheet, which saves
 * through the model, and the model's state signal brings the result back here.
 */
#include "app/views/anchor/AnchorScheduleScreen.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/anchor/AnchorControls.h"
#include "app/views/anchor/AnchorScheduleSheet.h"
#include "app/views/anchor/AnchorScheduleSummaries.h"
#include "app/views/anchor/AnchorScreen.h"
#include "app/views/sheetkit/ModelCalendar.h"
#include "app/views/sheetkit/ShownRefresh.h"
#include "ui/CardAction.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/SheetFrame.h"
#include "ui/TabularLine.h"

namespace kestrova::app {

namespace {

QLabel* text(const QString& value, const EmberFont::TextStyle& style, const QColor& color,
             QWidget* parent) {
    auto* label = new QLabel(value, parent);
    // Plain text keeps QLabel from reading markup into the value.
    label->setTextFormat(Qt::PlainText);
    label->setFont(EmberFont::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// One schedule: its drop line over its lift line.
QWidget* scheduleRow(const AnchorScheduleRows::Row& row, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    column->addWidget(new TabularLine(
        QString::fromStdString(row.dropLine),
        EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)), Ember::cream(),
        box));
    column->addWidget(text(QString::fromStdString(row.liftLine),
                           EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular),
                           Ember::muted(), box));
    return box;
}

}  // namespace

AnchorScheduleScreen::AnchorScheduleScreen(AppModel& model, std::function<void()> onBack,
                                           QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* card = new EmberCard;
    card_ = new QVBoxLayout(card);
    card_->setContentsMargins(0, 0, 0, 0);
    card_->setSpacing(0);
    // The view covers a whole string literal, so data() ends in a null and can be read without a
    // length.
    empty_ = text(QString::fromUtf8(AnchorScheduleRows::emptyText.data()),
                  EmberFont::emberBody(13, EmberFont::BodyWeight::regular), Ember::muted(), card);
    empty_->setContentsMargins(12, 11, 12, 11);
    card_->addWidget(empty_);
    rowsHost_ = new QWidget(card);
    rows_ = new QVBoxLayout(rowsHost_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    card_->addWidget(rowsHost_);
    editDivider_ = new CardDivider(card);
    card_->addWidget(editDivider_);

    frame_ = new AnchorScreen(QString::fromUtf8(AnchorScheduleRows::title.data()), QString(),
                              std::move(onBack), card, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    auto* shown = new ShownRefresh(*this, [this] { refresh(); });
    for (auto changed : {&AppModel::stateChanged, &AppModel::nowChanged}) {
        connect(&model_, changed, shown, &ShownRefresh::changed);
    }
    // Fills the screen for the first time; until this call there are no rows, no lead and no
    // button.
    refresh();
}

void AnchorScheduleScreen::refresh() {
    const AnchorProfile& anchor = model_.state().config.anchor;
    // One now and one calendar serve the lead, the rows and the button, so the three describe the
    // same moment.
    const Date now = model_.now();
    const Calendar calendar = calendarOf(model_);
    frame_->setLead(QString::fromStdString(AnchorScheduleSummaries::lead(anchor, now, calendar)));

    const auto rows = AnchorScheduleRows::rows(anchor.schedules, calendar);
    empty_->setVisible(rows.empty());
    // A new now often changes the lead alone. Equal rows leave the widgets as they are; any
    // difference rebuilds the whole list.
    if (rows != shown_) {
        // takeAt hands over the layout item but leaves its widget alive under rowsHost_, so both
        // are deleted. Dividers sit in the same layout and go the same way. An empty layout
        // returns null, which ends the loop.
        while (QLayoutItem* item = rows_->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const auto& row : rows) {
            if (row.dividerAbove) {
                rows_->addWidget(new CardDivider(rowsHost_));
            }
            rows_->addWidget(scheduleRow(row, rowsHost_));
        }
        shown_ = rows;
    }
    rowsHost_->setVisible(!rows.empty());

    const auto look = AnchorScheduleRows::editButton(anchor, now);
    // Going from no drop times to one changes the look from "plus" to "clock", so the old button
    // is deleted and a new one made. If the Anchor holds from the start, both looks are empty and
    // no button is built.
    if (look != editLook_) {
        delete edit_;
        edit_ = nullptr;
        if (look) {
            edit_ = new CardAction(QString::fromStdString(look->title),
                                   QString::fromStdString(look->symbol), std::nullopt,
                                   Ember::ember(), [this] { openSheet(); },
                                   editDivider_->parentWidget());
            // Appended last, which puts the button under editDivider_, the final fixed item in the
            // card.
            card_->addWidget(edit_);
        }
        editLook_ = look;
    }
    editDivider_->setVisible(look.has_value());
}

// Callable from outside as well as from the button, so it checks for itself: one sheet at a time,
// and none while there is no edit button.
void AnchorScheduleScreen::openSheet() {
    if (sheet_ || !editLook_) {
        return;
    }
    sheet_ = AnchorScheduleSheet::present(model_, window());
    // Cleared as soon as the dialog finishes, without waiting for the frame to be deleted, so
    // isEditing() turns false and the sheet can be opened again.
    connect(sheet_, &QDialog::finished, this, [this] { sheet_ = nullptr; });
}

}  // namespace kestrova::app
