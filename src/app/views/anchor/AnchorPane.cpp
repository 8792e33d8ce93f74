/*
 * Shows one of two stacked pages: the set-up guide, or a scrolling page with either the set-up
 * pane or one sub-screen. Both pages are built once in the constructor; after that, model signals
 * lead to refresh(), which asks AnchorPaneRows which body to show and fills just that part. open()
 * and back() set and clear `screen_` and `subScreen_` together, and a set `screen_` outranks the
 * guide's progress. Both drop buttons end in drop(), which asks the model and shows a refusal if
 * one comes back. Hiding the pane closes the question and the sub-screen.
 */
#include "app/views/anchor/AnchorPane.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/anchor/AnchorControls.h"
#include "app/views/anchor/AnchorGuideAction.h"
#include "app/views/anchor/AnchorPhoneScreen.h"
#include "app/views/anchor/AnchorScheduleScreen.h"
#include "app/views/anchor/AnchorScopeScreen.h"
#include "app/views/anchor/AnchorScreen.h"
#include "app/views/guide/GuideButton.h"
#include "app/views/guide/GuideCard.h"
#include "app/views/help/HelpRow.h"
#include "app/views/help/HelpText.h"
#include "app/views/sheetkit/HomeTint.h"
#include "app/views/sheetkit/LinkTrafficView.h"
#include "app/views/sheetkit/ModelCalendar.h"
#include "app/views/sheetkit/ShownRefresh.h"
#include "ui/AddChoicePopover.h"
#include "ui/AnchorGlyph.h"
#include "ui/CardDivider.h"
#include "ui/CautionBanner.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/Eyebrow.h"
#include "ui/Footnote.h"
#include "ui/OverlayScrollBar.h"
#include "ui/QtText.h"
#include "ui/SectionLabel.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

namespace {

using AnchorPaneRows::Screen;

// The order has to match AnchorPaneRows::settingsRows(), because refreshSetUp() pairs its rows
// with `rows_` by index. The length also has to match `rows_`.
constexpr std::array<Screen, 3> screens{Screen::schedule, Screen::scope, Screen::phone};

// A column at most `width` wide, centred in a row.
QWidget* centred(QWidget* column, int width, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    column->setMaximumWidth(width);
    // The stretches of 1, 100 and 1 give the column nearly the whole row while it is narrow: of
    // 510 pixels it gets about 500. Once it reaches `width`, the rest is shared equally by the two
    // sides, which centres it.
    layout->addWidget(column, 100);
    layout->addStretch(1);
    return row;
}

// The content of a scroll area whose height comes from its width: wrapped texts report
// their minimum height at whatever width they had before the first layout, so the
// content's own minimum would keep a stale height and scroll over nothing.
class FlowPage : public QWidget {
public:
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// Replaces `slot` in `layout` by `fresh`, in place.
template <typename T>
void replaceWidget(QBoxLayout* layout, T*& slot, T* fresh) {
    // `slot` has to be in `layout`: otherwise indexOf() returns -1 and the new widget lands at the
    // end. The index is read while the old widget still holds its place. `fresh` may come without
    // a parent, since the layout gives it one. The old widget is deleted at once, so this must not
    // run from one of its own signals.
    const int at = layout->indexOf(slot);
    layout->insertWidget(at, fresh);
    delete slot;
    slot = fresh;
}

}  // namespace

AnchorPane::AnchorPane(AppModel& model, std::function<void(AddChoice)> onChooseApps,
                       std::function<void()> onExplainDevices, QWidget* parent)
    : QWidget(parent),
      model_(model),
      onChooseApps_(std::move(onChooseApps)),
      onExplainDevices_(std::move(onExplainDevices)),
      stack_(new QStackedLayout(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    stack_->addWidget(buildGuide());

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(28, 20, 28, 40);
    auto* column = new QWidget(content);
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->addWidget(buildSetUp());
    outer->addWidget(centred(column, columnWidth, content));
    outer->addStretch(1);
    // QScrollArea wants the content's layout in place before this call. It also takes ownership of
    // the content, which was made without a parent.
    scroll_->setWidget(content);
    new OverlayScrollBar(*scroll_);
    // The window's wall shows through.
    for (QWidget* clear : {static_cast<QWidget*>(scroll_), scroll_->viewport(), content}) {
        clear->setAutoFillBackground(false);
    }
    stack_->addWidget(scroll_);

    // The seven signals below share this one object, so a new model field that the pane shows
    // needs its signal added to the list.
    auto* shown = new ShownRefresh(*this, [this] { refresh(); });
    for (auto changed :
         {&AppModel::stateChanged, &AppModel::nowChanged, &AppModel::cloudAvailableChanged,
          &AppModel::hasKeyChanged, &AppModel::finishedGuidesChanged, &AppModel::linkChanged,
          &AppModel::devicesChanged}) {
        connect(&model_, changed, shown, &ShownRefresh::changed);
    }
    // This has to come last: refresh() uses widgets from both buildGuide() and buildSetUp()
    // without testing for null.
    refresh();
}

// --- Guide -----------------------------------------------------------------------------

QWidget* AnchorPane::buildGuide() {
    // Centred in the whole detail area; it scrolls when the window is shorter than it.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new OverlayScrollBar(*scroll);
    auto* inner = new FlowPage;
    auto* page = new QVBoxLayout(inner);
    page->setContentsMargins(40, 40, 40, 40);
    auto* column = new QWidget(inner);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LinkTrafficView(model_, Half::anchor, column));
    // The banner starts without words; refreshGuide() fills it the first time there is a caution.
    caution_ = new CautionBanner(QString(), true, column);
    layout->addWidget(caution_);
    layout->addSpacing(6);

    // One action widget stands under the live step; it shows the piece that step needs.
    guideAction_ = new AnchorGuideAction(model_, [this] { askWhatToChoose(); }, [this] { drop(); });
    guideCard_ = new GuideCard(guideFor(Half::anchor, model_), guideAction_, column);
    layout->addWidget(guideCard_);

    // This stretch and the one after the column share the spare height, which centres the column
    // vertically.
    page->addStretch(1);
    page->addWidget(centred(column, columnWidth, inner));
    page->addStretch(1);
    scroll->setWidget(inner);
    for (QWidget* clear :
         {static_cast<QWidget*>(scroll), scroll->viewport(), static_cast<QWidget*>(inner)}) {
        clear->setAutoFillBackground(false);
    }
    guidePage_ = scroll;
    return guidePage_;
}

void AnchorPane::askWhatToChoose() {
    // Asking again replaces the earlier popover. Since `asking_` is a QPointer, it becomes null by
    // itself when a popover is destroyed, so the tests on it here and in hideEvent() also cover
    // one that has already gone.
    if (asking_) {
        asking_->deleteLater();
    }
    const AddChoices::Captions captions = AddChoices::anchorCaptions();
    asking_ = new AddChoicePopover(
        qt(captions.application), qt(captions.website),
        [this](AddChoice choice) {
            // The popover is closed before the callback runs, so whatever the callback opens does
            // not compete with it.
            if (asking_) {
                asking_->close();
            }
            if (onChooseApps_) {
                onChooseApps_(choice);
            }
        },
        this);
    asking_->popUp(guideAction_->chooseAppsButton());
}

void AnchorPane::refreshGuide(const HalfGuide& guide) {
    const auto caution = AnchorPaneRows::guideCaution(model_.cloudAvailable());
    caution_->setVisible(caution.has_value());
    // Without a caution the banner is hidden but keeps its words. If the same caution returns, the
    // texts match and only the visibility changes.
    if (caution && caution_->text() != qt(*caution)) {
        caution_->setFace(CautionBannerFace{*caution, true});
    }
    guideCard_->setGuide(guide);
    // The action widget takes no guide from here: it reads the live step from the model itself.
    guideAction_->refresh();
}

// --- Set-up pane -----------------------------------------------------------------------

QWidget* AnchorPane::buildSetUp() {
    setUp_ = new QWidget;
    auto* layout = new QVBoxLayout(setUp_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LinkTrafficView(model_, Half::anchor, setUp_));
    layout->addWidget(buildStateCard());
    layout->addWidget(new SectionLabel(qt(AnchorPaneRows::settingsLabel), setUp_));

    auto* card = new EmberCard(setUp_);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (i > 0) {
            rows->addWidget(new CardDivider(card));
        }
        // Only `opens` is filled in. refreshSetUp() does not run while the guide is up, and
        // settingsRow() can still find each row by this field.
        AnchorPaneRows::SettingsRow placeholder;
        placeholder.opens = screens[i];
        rows_[i] = new SettingsRowButton(placeholder, card);
        // The press opens the screen captured here, not the row's current `opens`, so the two
        // agree only as long as the orders do.
        connect(rows_[i], &QAbstractButton::clicked, this,
                [this, screen = screens[i]] { open(screen); });
        rows->addWidget(rows_[i]);
    }
    layout->addWidget(card);

    auto* holder = new QWidget(setUp_);
    footnoteHost_ = new QVBoxLayout(holder);
    footnoteHost_->setContentsMargins(0, 8, 0, 0);
    footnote_ = new Footnote(QString(), Footnote::Alignment::leading, holder);
    footnoteHost_->addWidget(footnote_);
    layout->addWidget(holder);
    return setUp_;
}

// The glyph and eyebrow start in the free state; refreshSetUp() swaps them if the Anchor turns out
// to be holding. The row and column layouts are kept as members because replaceWidget() needs the
// layout that holds the widget.
QWidget* AnchorPane::buildStateCard() {
    auto* card = new EmberCard;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    stateRow_ = row;
    glyph_ = new AnchorGlyph(false, 44, card);
    row->addWidget(glyph_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    stateColumn_ = column;
    eyebrow_ = new Eyebrow(QStringLiteral("Free"), Ember::moss(), 10, card);
    column->addWidget(eyebrow_);
    stateLine_ =
        new HelpText({}, EmberFont::emberBody(13, EmberFont::BodyWeight::regular), Ember::cream());
    column->addWidget(stateLine_);
    // Adding the column to the card's layout also gives `stateLine_`, made without a parent, the
    // card as its parent.
    row->addLayout(column, 1);
    row->addSpacing(8);
    drop_ = makeDropButton(card);
    connect(drop_, &QAbstractButton::clicked, this, &AnchorPane::drop);
    row->addWidget(drop_, 0, Qt::AlignVCenter);
    return card;
}

void AnchorPane::refreshSetUp() {
    const AnchorProfile& anchor = model_.state().config.anchor;
    // The moment is read once, so the state card and the footnote judge holding at the same time.
    const Date now = model_.now();
    const Calendar calendar = calendarOf(model_);
    const auto card = AnchorPaneRows::stateCard(anchor, now, model_.cloudAvailable(), calendar);
    // The kit's glyph and eyebrow are drawn as made: a change makes new ones.
    if (glyph_->isAnchored() != card.holding) {
        replaceWidget<AnchorGlyph>(stateRow_, glyph_, new AnchorGlyph(card.holding, 44));
    }
    // Comparing the words is enough: stateCard() pairs "Anchored" with ember and "Free" with moss,
    // so the tint never changes alone.
    if (eyebrow_->text() != qt(card.eyebrow)) {
        replaceWidget<Eyebrow>(stateColumn_, eyebrow_,
                               new Eyebrow(qt(card.eyebrow), homeColor(card.eyebrowTint), 10));
    }
    stateLine_->setText(qt(card.line));
    drop_->setVisible(card.showsDrop);

    const auto rows =
        AnchorPaneRows::settingsRows(anchor, model_.link(), model_.devices().size(), calendar);
    // settingsRows() returns exactly three rows, which keeps the index inside `rows_`. Rows that
    // are equal to what they already show are left alone.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!(rows_[i]->row() == rows[i])) {
            rows_[i]->setRow(rows[i]);
        }
    }
    const QString footnote = qt(AnchorPaneRows::listFootnote(anchor, now));
    if (footnote_->text() != footnote) {
        replaceWidget<Footnote>(footnoteHost_, footnote_, new Footnote(footnote));
    }
}

// --- Routing ---------------------------------------------------------------------------

AnchorPaneRows::Body AnchorPane::body() const {
    return AnchorPaneRows::body(screen_, guideFor(Half::anchor, model_));
}

void AnchorPane::refresh() {
    // One guide both picks the body and fills the card, so the two cannot disagree within a
    // refresh.
    const HalfGuide guide = guideFor(Half::anchor, model_);
    const AnchorPaneRows::Body shown = AnchorPaneRows::body(screen_, guide);
    if (shown == AnchorPaneRows::Body::guide) {
        refreshGuide(guide);
        stack_->setCurrentWidget(guidePage_);
        return;
    }
    stack_->setCurrentWidget(scroll_);
    // The set-up pane and the sub-screen share one column, so the pane is hidden while a
    // sub-screen stands there. Its values are not refreshed meanwhile; back() calls refresh(),
    // which brings them up to date.
    setUp_->setVisible(shown == AnchorPaneRows::Body::setUp);
    if (shown == AnchorPaneRows::Body::setUp) {
        refreshSetUp();
    }
}

void AnchorPane::open(Screen screen) {
    if (screen_) {
        return;  // one sub-screen at a time, each left through its back control
    }
    // Both members are set before refresh(), which reads `screen_` to choose the sub-screen body
    // even when the guide is unfinished.
    screen_ = screen;
    subScreen_ = makeSubScreen(screen);
    column_->addWidget(subScreen_);
    refresh();
    // The scroll area is shared with the settings list, so its old offset would otherwise carry
    // over and open the screen part-way down.
    scroll_->verticalScrollBar()->setValue(0);
}

// Does nothing when no sub-screen is open, so hideEvent() can call it unconditionally.
void AnchorPane::back() {
    if (!screen_) {
        return;
    }
    // Cleared before refresh(), which then falls back to the guide or the set-up pane by the
    // guide's progress.
    screen_.reset();
    // Not deleted at once: the back control that asked is still on the stack.
    subScreen_->hide();
    subScreen_->deleteLater();
    // Cleared now, though the widget lives on until the event loop deletes it, so subScreen() does
    // not hand out a screen that is on its way out.
    subScreen_ = nullptr;
    refresh();
}

// The screen is returned without a parent and gets one when open() adds it to the column. Each
// screen receives `leave` as its way back to this pane.
QWidget* AnchorPane::makeSubScreen(Screen screen) {
    const auto leave = [this] { back(); };
    switch (screen) {
        case Screen::schedule:
            return new AnchorScheduleScreen(model_, leave);
        case Screen::scope:
            return new AnchorScopeScreen(model_, leave);
        case Screen::phone:
            return new AnchorPhoneScreen(model_, leave, onExplainDevices_);
    }
    return nullptr;
}

// --- Drop ------------------------------------------------------------------------------

void AnchorPane::drop() {
    // A returned value is the refusal's message. When there is none, nothing is redrawn here: the
    // model's change signals bring the new state.
    if (const auto refusal = model_.dropAnchor()) {
        showRefusal(*refusal);
    }
}

void AnchorPane::showRefusal(const std::string& message) {
    // A second refusal closes the first alert, so they do not pile up. Closing deletes the box
    // through WA_DeleteOnClose, and the QPointer then reads as null.
    if (alert_) {
        alert_->close();
    }
    auto* alert = new QMessageBox(QMessageBox::NoIcon, qt(AnchorPaneRows::alertTitle), qt(message),
                                  QMessageBox::Ok, this);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // alert() also tests visibility, so a box that has been handed to the queue but is not yet
    // visible reads as no alert.
    alert_ = alert;
    SheetQueue::alert(alert);
}

// --- Accessors and showing -------------------------------------------------------------

QString AnchorPane::eyebrowText() const {
    return eyebrow_->text();
}

QString AnchorPane::stateLineText() const {
    return stateLine_->text();
}

QString AnchorPane::footnoteText() const {
    return footnote_->text();
}

SettingsRowButton* AnchorPane::settingsRow(Screen screen) const {
    for (SettingsRowButton* row : rows_) {
        if (row->row().opens == screen) {
            return row;
        }
    }
    return nullptr;
}

// Unlike hideEvent(), this does not filter spontaneous events, so a restored window checks the
// link as well. The timer has the pane as its context, so the queued check is dropped if the pane
// is destroyed first.
void AnchorPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the pane comes on screen the link is checked once; the refreshed model
    // fields redraw it. Queued, so showing returns at once.
    QTimer::singleShot(0, this, [this] { model_.checkLink(); });
}

void AnchorPane::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the Anchor half ends its view state: it comes back on the pane itself,
    // with no question open. A minimised window keeps it.
    if (event->spontaneous()) {
        // Spontaneous events come from the window system, as when the window is minimised; the
        // application's own hide, such as a switch to another view, goes on below.
        return;
    }
    if (asking_) {
        asking_->close();
    }
    back();
}

}  // namespace kestrova::app
