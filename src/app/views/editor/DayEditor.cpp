/*
 * Builds the page for one weekday's time windows, with a preview bar, the window rows, an error
 * line and the controls that apply the day to others. The model holds the state and the widgets
 * only show it. Callbacks that change the model go through edit, or through animate when the
 * windows card may change height, and both end in refresh, which writes the model back into the
 * widgets. Window rows are matched to the model by id and rebuilt only when the list of ids
 * changes.
 */
#include "app/views/editor/DayEditor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/views/editor/DayStrip.h"
#include "app/views/editor/WindowRow.h"
#include "ui/CardAction.h"
#include "ui/CardDivider.h"
#include "ui/DayBar.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/Footnote.h"
#include "ui/HeightMotion.h"
#include "ui/OverlayScrollBar.h"
#include "ui/ProminentButton.h"
#include "ui/QtText.h"
#include "ui/SectionLabel.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

QLabel* label(const QString& text, const char* face, double size, const QColor& color) {
    auto* result = new QLabel(text);
    // Plain text keeps Qt from guessing that a string is markup and interpreting it.
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->setFont(EmberFont::font(EmberFont::plain(face, size)));
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, color);
    result->setPalette(palette);
    return result;
}

// "‹ Week": back to the grid, a plain button in ember.
class BackButton : public QAbstractButton {
public:
    BackButton() {
        setText(QStringLiteral("Week"));
        setAccessibleName(QStringLiteral("Week"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // The symbol takes 11 and the gap 4, the same numbers paintEvent uses; the extra 2 leaves
        // a pixel on either side.
        return {int(std::ceil(11 + 4 + metrics.horizontalAdvance(text()))) + 2,
                int(std::ceil(metrics.height())) + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        if (isDown()) {
            painter.setOpacity(0.6);
        }
        const double middle = height() / 2.0;
        Symbols::paint(painter, QRectF(1, middle - 5.5, 11, 11), "chevron.left", Ember::ember(),
                       Symbols::Weight::bold);
        painter.setFont(font());
        painter.setPen(Ember::ember());
        painter.drawText(QRectF(1 + 11 + 4, 0, width(), height()), Qt::AlignVCenter, text());
        if (FocusRing::showsOn(*this)) {
            // Undoes the pressed state's fading, so the focus ring stays at full strength while
            // the button is held down.
            painter.setOpacity(1);
            FocusRing::paint(painter, QRectF(rect()), 4);
        }
    }
};

}  // namespace

DayEditor::DayEditor(WeekBinding week, int weekday, Calendar calendar, std::function<void()> onBack,
                     QWidget* parent)
    : QWidget(parent),
      model_(std::move(week), weekday, calendar),
      calendar_(std::move(calendar)),
      onBack_(std::move(onBack)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 20, 8);
    back_ = new BackButton;
    back_->setFont(EmberFont::font(EmberFont::plain("Onest-SemiBold", 12.5)));
    connect(back_, &QAbstractButton::clicked, this, [this] {
        if (onBack_) {
            onBack_();
        }
    });
    header->addWidget(back_);
    header->addStretch(1);
    outer->addLayout(header);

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

    bar_ = new DayBar({}, calendar_);
    column->addWidget(EmberCard::around(bar_, QMargins(12, 12, 12, 10)));
    section_ = new SectionLabel(qt(model_.sectionTitle()));
    column->addWidget(section_);

    auto* windows = new QWidget;
    auto* windowsColumn = new QVBoxLayout(windows);
    windowsColumn->setContentsMargins(0, 0, 0, 0);
    windowsColumn->setSpacing(0);
    // Unlike the window rows, this box is made once and only shown or hidden. It carries its own
    // divider, so the line above the add button goes with the text.
    emptyBox_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyBox_);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->setSpacing(0);
    empty_ = label(QString(), "Onest-Regular", 13, Ember::muted());
    empty_->setContentsMargins(12, 11, 12, 11);
    emptyColumn->addWidget(empty_);
    emptyColumn->addWidget(new CardDivider);
    windowsColumn->addWidget(emptyBox_);
    // Sits between the empty text and the add button, so rebuilt rows land there without touching
    // either.
    rowBox_ = new QVBoxLayout;
    rowBox_->setSpacing(0);
    windowsColumn->addLayout(rowBox_);
    add_ = new CardAction(QStringLiteral("Add window"), QStringLiteral("plus"), std::nullopt,
                          Ember::ember(), [this] { animate([&] { model_.addWindow(); }); });
    windowsColumn->addWidget(add_);
    windowsCard_ = EmberCard::around(windows, QMargins());
    windowsMotion_ = new HeightMotion(*windowsCard_, Motion::standard);
    column->addWidget(windowsCard_);

    error_ = label(QString(), "Onest-SemiBold", 11.5, Ember::ember());
    error_->setContentsMargins(8, 8, 8, 0);
    column->addWidget(error_);

    column->addWidget(new SectionLabel(QStringLiteral("Apply to other days")));
    strip_ =
        new DayStrip(Weekdays(), Weekdays::weekday(weekday), std::string("Choose days"), calendar_);
    // Picking days goes through edit without the height motion, since it changes no window; the
    // refresh is still needed for the button's title and enabled state and for the footnote.
    strip_->setOnChange([this](Weekdays days) { edit([&] { model_.applyTo = days; }); });
    column->addWidget(EmberCard::around(strip_, QMargins(12, 11, 12, 11)));
    column->addSpacing(10);
    apply_ = new ProminentButton(QString(), [this] {
        // Asked again at the click, although refresh also disables the button, so the model is not
        // told to apply unless it agrees at that moment.
        if (model_.canApply()) {
            animate([&] { model_.apply(); });
        }
    });
    column->addWidget(apply_);
    column->addSpacing(8);
    noteSlot_ = new QVBoxLayout;
    noteSlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(noteSlot_);
    column->addStretch(1);
    scroll->setWidget(body);
    // setWidget turns the body's ground on; the glow shows through here.
    body->setAutoFillBackground(false);
    new OverlayScrollBar(*scroll);
    outer->addWidget(scroll, 1);

    // Both calls come last: refresh reads the loaded rows and touches widgets created all through
    // the constructor. As rowIDs_ starts out empty, this first refresh also builds any window
    // rows.
    model_.load();
    refresh();
}

// The change must be complete before refresh runs, because refresh reads the whole state from the
// model and takes nothing from the caller.
void DayEditor::edit(const std::function<void()>& change) {
    change();
    refresh();
}

// The motion begins while the card still shows the old rows and runs once refresh has put the new
// ones in, so the two calls have to enclose the edit.
void DayEditor::animate(const std::function<void()>& change) {
    windowsMotion_->begin();
    edit(change);
    windowsMotion_->run(true);
}

QString DayEditor::footnote() const {
    return note_ ? note_->text() : QString();
}

QString DayEditor::sectionTitle() const {
    return section_->text();
}

// Throws away all the rows and builds new ones in the model's order. rowWidgets_, rows_ and
// rowIDs_ are cleared and filled together, so an index means the same window in each of them.
void DayEditor::rebuildRows() {
    // A row may be rebuilt from inside its own remove button's click.
    for (QWidget* widget : rowWidgets_) {
        // Deletion waits for the event loop, so the old box is hidden and taken out of the layout
        // now; otherwise it would still take up space beside its replacement.
        widget->hide();
        rowBox_->removeWidget(widget);
        widget->deleteLater();
    }
    rowWidgets_.clear();
    rows_.clear();
    rowIDs_.clear();
    for (const DraftWindow& draft : model_.rows) {
        auto* row = new WindowRow(draft.window, false, calendar_);
        // The callbacks keep a copy of the id, not the draft or its index, since both can go stale
        // as soon as the model's rows change.
        const Uuid id = draft.id;
        // Editing a window leaves the ids as they are, so the refresh that follows updates this
        // row in place and the control in use survives.
        row->setOnChange(
            [this, id](const TimeWindow& window) { edit([&] { model_.setWindow(id, window); }); });
        row->setOnRemove([this, id] { animate([&] { model_.remove(id); }); });
        // Row and divider share a box, so deleting the box removes both.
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
}

void DayEditor::refresh() {
    std::vector<Uuid> ids;
    for (const DraftWindow& row : model_.rows) {
        ids.push_back(row.id);
    }
    // Order counts in this comparison, so a window added, removed or moved leads to a rebuild,
    // while a changed time does not.
    if (ids != rowIDs_) {
        rebuildRows();
    }
    // By now the ids match, either from before or through the rebuild, so rows_ and model_.rows
    // have the same length and order and one index serves both.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->setWindow(model_.rows[i].window);
    }
    bar_->setSpans(model_.previewSpans(), calendar_);
    emptyBox_->setVisible(model_.rows.empty());
    empty_->setText(qt(model_.emptyText()));
    const auto error = model_.validationError();
    error_->setVisible(error.has_value());
    error_->setText(qt(error.value_or("")));
    strip_->setDays(model_.applyTo);
    apply_->setText(qt(model_.applyTitle()));
    apply_->setEnabled(model_.canApply());
    const QString note = qt(model_.footnote());
    // A new text gets a new widget; the same text keeps the old one, which spares the layout on
    // most edits. On the first call note_ is null, which delete accepts. Deleting a widget also
    // takes it out of its layout, so the slot holds one note at a time.
    if (!note_ || note_->text() != note) {
        delete note_;
        note_ = new Footnote(note, Footnote::Alignment::center);
        noteSlot_->addWidget(note_);
    }
}

}  // namespace kestrova::app
