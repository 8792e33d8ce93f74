/*
 * Shows a rule's week on one of two pages: a scrolling page with an editable grid, a hint and the
 * rule in words, or the editor of a single day. Both pages work through the same binding, so the
 * drafts behind it stay the one source for what is shown. select() switches the page and the
 * title, and refreshWeek() brings the two texts back in step with the drafts.
 */
#include "app/views/editor/WeekSheet.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/views/editor/DayEditor.h"
#include "app/views/editor/WeekSheetFace.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/Footnote.h"
#include "ui/OverlayScrollBar.h"
#include "ui/QtText.h"
#include "ui/SectionLabel.h"
#include "ui/WeekGrid.h"

namespace kestrova::app {

namespace {

// Made in a function because the base class takes its content before pages_ exists; the
// constructor gets the stack back through content().
QStackedWidget* expandingStack() {
    auto* stack = new QStackedWidget;
    stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return stack;
}

}  // namespace

WeekSheet::WeekSheet(WeekBinding week, int today, Calendar calendar, QWidget* parent)
    : SheetFrame(qt(WeekSheetFace::title(std::nullopt, calendar)), sheetWidth, sheetHeight,
                 expandingStack(), parent),
      week_(std::move(week)),
      calendar_(std::move(calendar)) {
    setWindowModality(Qt::WindowModal);
    pages_ = static_cast<QStackedWidget*>(content());

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 0, 20, 24);
    column->setSpacing(0);

    // Reads through week_, since the parameter `week` has already been moved from by now.
    grid_ = new WeekGrid(week_.read(), today, calendar_, WeekMetrics{17, 44}, true,
                         [this](int weekday) { select(weekday); });
    // The grid hands over the whole changed week. It is written first because refreshWeek() reads
    // the drafts again for the texts.
    grid_->setOnChange([this](const WeekDraft& changed) {
        week_.write(changed);
        refreshWeek();
    });
    column->addWidget(EmberCard::around(grid_, QMargins(8, 12, 8, 14)));
    column->addSpacing(8);
    footnote_ = new Footnote(QString(), Footnote::Alignment::center);
    column->addWidget(footnote_);
    column->addWidget(new SectionLabel(QStringLiteral("In words")));
    words_ = new QLabel;
    words_->setTextFormat(Qt::PlainText);
    words_->setWordWrap(true);
    words_->setFont(EmberFont::font(EmberFont::plain("Onest-Regular", 12.5)));
    QPalette palette = words_->palette();
    palette.setColor(QPalette::WindowText, Ember::muted());
    words_->setPalette(palette);
    column->addWidget(EmberCard::around(words_, QMargins(12, 11, 12, 11)));
    column->addStretch(1);
    scroll->setWidget(body);
    // setWidget turns the body's ground on; the glow shows through here.
    body->setAutoFillBackground(false);
    new OverlayScrollBar(*scroll);
    weekPage_ = scroll;
    pages_->addWidget(weekPage_);
    // Needs footnote_ and words_ to exist and the hint to sit in the body's layout already, as the
    // hint is swapped there.
    refreshWeek();
}

void WeekSheet::select(std::optional<int> weekday) {
    selectedDay_ = weekday;
    setTitle(qt(WeekSheetFace::title(weekday, calendar_)));
    // Runs on the way back to the grid and also when another day is chosen while one is open, so
    // at most one day editor is in use.
    if (day_) {
        // The back button that asked for this may still be on the stack.
        pages_->removeWidget(day_);
        day_->hide();
        day_->deleteLater();
        day_ = nullptr;
    }
    if (!weekday) {
        // The day editor writes past the grid, so the grid must be given the current week before
        // its page shows again.
        grid_->setWeek(week_.read());
        refreshWeek();
        pages_->setCurrentWidget(weekPage_);
        return;
    }
    day_ = new DayEditor(week_, *weekday, calendar_, [this] { select(std::nullopt); });
    pages_->addWidget(day_);
    pages_->setCurrentWidget(day_);
}

QString WeekSheet::footnote() const {
    return footnote_->text();
}

QString WeekSheet::inWords() const {
    return words_->text();
}

void WeekSheet::refreshWeek() {
    const WeekDraft week = week_.read();
    const QString note = qt(WeekSheetFace::footnote(week));
    if (footnote_->text() != note) {
        auto* layout = static_cast<QVBoxLayout*>(footnote_->parentWidget()->layout());
        auto* replaced = new Footnote(note, Footnote::Alignment::center);
        // Swapping keeps the hint's place between the grid card and "In words"; adding a new one
        // would put it at the end. The returned layout item belongs to the caller and does not own
        // the old label, hence two deletes.
        delete layout->replaceWidget(footnote_, replaced);
        delete footnote_;
        footnote_ = replaced;
    }
    words_->setText(qt(WeekSheetFace::inWords(week, calendar_)));
}

}  // namespace kestrova::app
