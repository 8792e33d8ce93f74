/*
 * Shows the devices screen as two pages built once, one for joining the link and one for a
 * computer already on it, and makes one of them visible by the model's enrollment. Model signals
 * lead to refresh(), which updates the linked page in place and rebuilds only the rows whose
 * devices or words changed. Button presses go to the model, whose optional reply is a message to
 * show; a reply without one stays silent. Both pages must exist before the first refresh, which
 * reaches into them. removing_ carries the chosen device from the question to its answer.
 */
#include "app/views/devices/DevicesScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/AppModel.h"
#include "app/views/help/HelpText.h"
#include "app/views/sheetkit/AlertWords.h"
#include "app/views/sheetkit/HomeTint.h"
#include "app/views/sheetkit/ModelCalendar.h"
#include "app/views/sheetkit/SheetLabel.h"
#include "app/views/sheetkit/ShownRefresh.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/Footnote.h"
#include "ui/LinkChoiceRow.h"
#include "ui/LinkStepsCard.h"
#include "ui/LinkedDeviceRow.h"
#include "ui/ProminentButton.h"
#include "ui/QtText.h"
#include "ui/SectionLabel.h"
#include "ui/SheetQueue.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

// Used above a section's label and again above its card; the footnote takes the wider gap.
constexpr int sectionGap = 10;
constexpr int footnoteGap = 18;

// The link's status dot, 8 points across.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(8, 8); }
    void setColor(const QColor& color) {
        // refreshLinked() sets the color on each pass, so the check saves a repaint when the
        // link's state is the same.
        if (color != color_) {
            color_ = color;
            update();
        }
    }
    const QColor& color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor color_ = Ember::ember();
};

// The symbol beside the name field.
class SymbolTile : public QWidget {
public:
    explicit SymbolTile(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The inset of 1 on each side draws the symbol in 14 by 14 of the 16 by 16 tile, which
        // keeps its smoothed edges from being cut off.
        Symbols::paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), "laptopcomputer",
                       Ember::amber(), Symbols::Weight::semibold);
    }
};

// A section: its label, its card and its footnote, each with the gap above it.
void addSection(QVBoxLayout* column, std::string_view label, QWidget* card, QWidget* footnote) {
    column->addSpacing(sectionGap);
    // The label is made without a parent; adding it to a layout that is already installed on a
    // page gives it one.
    column->addWidget(new SectionLabel(qt(label)));
    column->addSpacing(sectionGap);
    column->addWidget(card);
    column->addSpacing(footnoteGap);
    column->addWidget(footnote);
}

QVBoxLayout* cardColumn(EmberCard* card) {
    auto* column = new QVBoxLayout(card);
    // No margins, so that dividers run from edge to edge of the card; the rows bring their own
    // padding.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

}  // namespace

DevicesScreen::DevicesScreen(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // buildJoin() creates name_, which is written just below, and buildLinked() creates the dot,
    // texts and card columns that refresh() fills.
    column->addWidget(buildJoin());
    column->addWidget(buildLinked());

    // The field takes its first name once; from then on it holds what was typed.
    name_->setText(qt(DevicesRows::initialName(model_.isEnrolled(), model_.linkName(),
                                               model_.defaultDeviceName())));

    auto* shown = new ShownRefresh(*this, [this] { refresh(); });
    // The signals share one callback, because refresh() works everything out from the model again
    // and does not need to know what changed.
    for (auto changed : {&AppModel::isEnrolledChanged, &AppModel::linkChanged,
                         &AppModel::nowChanged, &AppModel::devicesChanged, &AppModel::hasKeyChanged,
                         &AppModel::stateChanged, &AppModel::cloudAvailableChanged}) {
        connect(&model_, changed, shown, &ShownRefresh::changed);
    }
    // Picks the visible page at once; until then both would take up room in the column.
    refresh();
}

// --- Not on the link -------------------------------------------------------------------

QWidget* DevicesScreen::buildJoin() {
    joinPage_ = new QWidget(this);
    auto* column = new QVBoxLayout(joinPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new LinkStepsCard(AnchorRecord::Platform::mac, joinPage_));

    auto* card = new EmberCard(joinPage_);
    auto* rows = cardColumn(card);
    auto* field = new QWidget(card);
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(12, 11, 12, 11);
    fieldRow->setSpacing(10);
    fieldRow->addWidget(new SymbolTile(field), 0, Qt::AlignVCenter);
    name_ = new QLineEdit(field);
    name_->setFrame(false);
    name_->setPlaceholderText(qt(DevicesRows::namePlaceholder));
    // The style sheet below sets only background and color, so the font set here stays in force.
    name_->setFont(EmberFont::font(EmberFont::emberBody(14, EmberFont::BodyWeight::medium)));
    name_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                             .arg(Ember::cream().name()));
    fieldRow->addWidget(name_, 1);
    rows->addWidget(field);
    rows->addWidget(new CardDivider(card));
    auto* button = new QWidget(card);
    auto* buttonRow = new QVBoxLayout(button);
    buttonRow->setContentsMargins(12, 12, 12, 12);
    join_ = new ProminentButton(
        qt(DevicesRows::joinTitle), [this] { pressJoin(); }, button);
    buttonRow->addWidget(join_);
    rows->addWidget(button);

    auto* notes = new QWidget(joinPage_);
    auto* notesColumn = new QVBoxLayout(notes);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(6);
    notesColumn->addWidget(new Footnote(qt(DevicesRows::joinFootnote)));
    // Asked once, while the page is built: if the model's answer changes later, the button neither
    // appears nor goes away.
    if (model_.canChooseCloudFolder()) {
        // The link rides on the folder the user syncs: the way to choose it.
        chooseFolder_ = folderButton();
        auto* indent = new QHBoxLayout;
        indent->setContentsMargins(4, 0, 0, 0);  // the title lines up with the footnote
        indent->addWidget(chooseFolder_, 0, Qt::AlignLeft);
        indent->addStretch(1);
        notesColumn->addLayout(indent);
    }
    addSection(column, DevicesRows::joinLabel, card, notes);
    return joinPage_;
}

// The button can be pressed without a sync folder too, and then explains what is missing instead
// of doing nothing. The folder is looked up at the time of the press, not when the page was drawn.
void DevicesScreen::pressJoin() {
    switch (DevicesRows::joinAction(model_.cloudAvailable())) {
        case DevicesRows::JoinAction::explainCloud:
            showMessage(std::string(DevicesRows::cloudMessage));
            return;
        case DevicesRows::JoinAction::enroll:
            // The sync folder refused the record: nothing joined, and this alert says why.
            showMessage(model_.enrollDevice(name_->text().toStdString()));
            return;
    }
}

// Makes a new button on each call, since both pages need one and a widget can sit in only one
// place. The caller puts it into a layout, which gives it its parent.
QAbstractButton* DevicesScreen::folderButton() {
    auto* button =
        pageButton(qt(DevicesRows::chooseFolderTitle),
                   EmberFont::emberBody(12, EmberFont::BodyWeight::semibold), Ember::ember());
    connect(button, &QPushButton::clicked, this, [this] { chooseFolder(); });
    return button;
}

void DevicesScreen::chooseFolder() {
    // Runs once a folder has been picked. The model's reply goes to showMessage(), so a folder it
    // takes without complaint leaves no alert.
    auto chosen = [this](const QString& folder) {
        showMessage(model_.chooseCloudFolder(folder.toStdString()));
    };
    // pickFolder_, when set, stands in for the platform's folder dialog and gets the same
    // callback. Only one branch runs, so moving chosen in both is fine.
    if (pickFolder_) {
        pickFolder_(this, std::move(chosen));
    } else {
        FilePicker::folder(this, qt(DevicesRows::chooseFolderTitle), std::move(chosen));
    }
}

// --- On the link -----------------------------------------------------------------------

QWidget* DevicesScreen::buildLinked() {
    // linked_ has to be set before buildLinkCard() runs, because that card takes it as its parent.
    linked_ = new QWidget(this);
    auto* column = new QVBoxLayout(linked_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildLinkCard());

    auto* roster = new EmberCard(linked_);
    rosterColumn_ = cardColumn(roster);
    // Starts out blank, as do the roster and choice cards; refreshLinked() fills them the first
    // time the linked page is shown.
    rosterFootnote_ = new Footnote(QString());
    addSection(column, DevicesRows::rosterLabel, roster, rosterFootnote_);

    auto* crosses = new EmberCard(linked_);
    choicesColumn_ = cardColumn(crosses);
    addSection(column, DevicesRows::crossesLabel, crosses,
               new Footnote(qt(DevicesRows::crossesFootnote)));
    return linked_;
}

QWidget* DevicesScreen::buildLinkCard() {
    auto* card = new EmberCard(linked_);
    auto* column = cardColumn(card);
    auto* top = new QWidget(card);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(12, 12, 12, 0);
    row->setSpacing(8);
    dot_ = new StatusDot(top);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    // The texts of the headline and the detail come from refreshLinked(), so they are made empty
    // here.
    headline_ = new HelpText({}, EmberFont::emberDisplaySmall(13.5), Ember::cream());
    row->addWidget(headline_, 1, Qt::AlignVCenter);
    auto* check =
        pageButton(qt(DevicesRows::checkNowTitle),
                   EmberFont::emberBody(12, EmberFont::BodyWeight::semibold), Ember::ember());
    // Only asks the model to look; nothing is read back here, and what it finds is drawn by a
    // later refresh.
    connect(check, &QPushButton::clicked, this, [this] { model_.checkLink(); });
    checkNow_ = check;
    row->addWidget(check, 0, Qt::AlignVCenter);
    column->addWidget(top);
    detail_ =
        new HelpText({}, EmberFont::emberBody(12, EmberFont::BodyWeight::regular), Ember::muted());
    // The bottom margin shrinks from 12 to 8 when the folder button follows, as the button's
    // holder then closes the card with its own 12.
    detail_->setContentsMargins(12, 6, 12, model_.canChooseCloudFolder() ? 8 : 12);
    column->addWidget(detail_);
    if (model_.canChooseCloudFolder()) {
        auto* holder = new QWidget(card);
        auto* row2 = new QHBoxLayout(holder);
        row2->setContentsMargins(8, 0, 12, 12);  // the title lines up with the detail
        moveFolder_ = folderButton();
        moveFolder_->setParent(holder);
        row2->addWidget(moveFolder_, 0, Qt::AlignLeft);
        row2->addStretch(1);
        column->addWidget(holder);
    }
    return card;
}

// --- Refreshing in place ---------------------------------------------------------------

DevicesRows::Layout DevicesScreen::layout() const {
    // The page follows from the model on each call and is not stored, so it cannot drift from the
    // enrollment state.
    return DevicesRows::layout(model_.isEnrolled());
}

void DevicesScreen::refresh() {
    const bool linked = layout() == DevicesRows::Layout::linked;
    joinPage_->setVisible(!linked);
    linked_->setVisible(linked);
    // The hidden linked page is left as it was. It catches up in the same pass that makes it
    // visible, so no old values are seen.
    if (linked) {
        refreshLinked();
    }
}

void DevicesScreen::refreshLinked() {
    const auto card = DevicesRows::linkCard(model_.link(), model_.now(), calendarOf(model_));
    // StatusDot is known only in this file, so dot_ is cast back to it; this holds because
    // buildLinkCard() makes it as one.
    static_cast<StatusDot*>(dot_)->setColor(homeColor(card.dot));
    for (auto [text, value] :
         {std::pair{headline_, qt(card.headline)}, std::pair{detail_, qt(card.detail)}}) {
        // refresh() also runs when only the time moved on, so a text is set only if it differs,
        // which spares a new layout of wrapped text.
        if (text->text() != value) {
            text->setText(value);
        }
    }
    refreshRoster();

    const QString footnote = qt(DevicesRows::rosterFootnote(model_.hasKey()));
    if (rosterFootnote_->text() != footnote) {
        rosterFootnote_->setText(footnote);
    }
    refreshChoices();
}

// Compares the ids in order with those last drawn. A renamed device keeps its row and gets the new
// name through setDevice(), while a device that comes, goes or changes place has all rows made
// anew: going from ids a, b, c to a, c, b counts as a change.
void DevicesScreen::refreshRoster() {
    const LinkedDevice self = DevicesRows::thisDevice(model_.deviceID(), model_.linkName(),
                                                      model_.defaultDeviceName(), model_.now());
    const auto rows = DevicesRows::roster(self, model_.devices());
    // The size check must come first, since this form of std::equal reads as many ids as there are
    // rows and would run past a shorter list.
    const bool sameDevices = rows.size() == rosterIDs_.size() &&
                             std::equal(rows.begin(), rows.end(), rosterIDs_.begin(),
                                        [](const DevicesRows::RosterRow& row,
                                           const std::string& id) { return row.device.id == id; });
    if (sameDevices) {
        // A tick only moves the last-heard times: the rows stay, and so does focus.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            rows_[i]->setDevice(rows[i].device, rows[i].isThisDevice, model_.now());
        }
        return;
    }
    for (QWidget* gone : rosterWidgets_) {
        // The old rows are hidden at once but deleted later, from the event loop, so a row whose
        // own signal led to this refresh is not destroyed while its code is still running.
        rosterColumn_->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    rosterWidgets_.clear();
    rows_.clear();
    rosterIDs_.clear();
    auto* card = rosterColumn_->parentWidget();
    for (const auto& row : rows) {
        // The divider goes before each row but the first. Three devices give five entries in
        // rosterWidgets_, which is for clearing, but three in rows_ and rosterIDs_, which must
        // match each other by index.
        if (!rows_.empty()) {
            auto* divider = new CardDivider(card);
            rosterColumn_->addWidget(divider);
            rosterWidgets_.push_back(divider);
        }
        std::function<void()> onRemove;
        if (row.isThisDevice) {
            onRemove = [this] { askToLeave(); };
        } else {
            // The id is copied into the callback, as rows ends with this function while the button
            // lives on.
            onRemove = [this, id = row.device.id] { askToRemove(id); };
        }
        auto* made = new LinkedDeviceRow(row.device, row.isThisDevice, model_.now(),
                                         std::move(onRemove), card);
        rosterColumn_->addWidget(made);
        rosterWidgets_.push_back(made);
        rows_.push_back(made);
        rosterIDs_.push_back(row.device.id);
    }
}

// Goes through the choices by index and keeps a row whose title and detail are unchanged, moving
// only its selection. When another device joins, the website row keeps its words and its widget,
// while the two rows that name the other devices are replaced.
void DevicesScreen::refreshChoices() {
    const auto rows = DevicesRows::choiceRows(model_.state().config.link,
                                              model_.roster().othersDescription(model_.deviceID()),
                                              model_.devices().size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i < drawnChoices_.size() && rows[i].title == drawnChoices_[i].title &&
            rows[i].detail == drawnChoices_[i].detail) {
            choices_[i]->setSelection(rows[i].selection);
            continue;
        }
        // The kit's row draws its words as made: new words (another device's name) make
        // a new row in the same place.
        auto* made = new LinkChoiceRow(
            qt(rows[i].title), qt(rows[i].detail), rows[i].selection,
            [this, preference = rows[i].preference](LinkChoice choice) {
                // Reads the preferences at the time of the pick, not those the row was made with,
                // so a pick does not put back older values of the other two.
                model_.setLinkPreferences(
                    DevicesRows::picked(model_.state().config.link, preference, choice));
            },
            choicesColumn_->parentWidget());
        if (i < choices_.size()) {
            // The new row goes in at the old one's index before the old one is taken out, which
            // keeps the dividers around it where they are.
            const int at = choicesColumn_->indexOf(choices_[i]);
            choicesColumn_->insertWidget(at, made);
            choicesColumn_->removeWidget(choices_[i]);
            choices_[i]->hide();
            choices_[i]->deleteLater();
            choices_[i] = made;
        } else {
            // Reached only while the card is first filled: three choices get two dividers, and
            // these stay when rows are replaced later.
            if (!choices_.empty()) {
                choicesColumn_->addWidget(new CardDivider(choicesColumn_->parentWidget()));
            }
            choicesColumn_->addWidget(made);
            choices_.push_back(made);
        }
    }
    // Stored only after the loop, which needs the previous words to compare with.
    drawnChoices_ = rows;
}

// --- Alerts and confirmations ----------------------------------------------------------

void DevicesScreen::askToRemove(const std::string& id) {
    // The row hands over only an id, so the device is looked up again in the model's current list.
    const auto& others = model_.devices();
    const auto found = std::find_if(others.begin(), others.end(),
                                    [&](const LinkedDevice& device) { return device.id == id; });
    if (found == others.end()) {
        return;  // gone from the roster since the row was drawn
    }
    // A copy, because the model's list may change while the question is open and found would then
    // no longer be valid.
    removing_ = *found;
    confirm(qt(DevicesRows::removeTitle(found->name)), qt(DevicesRows::removeMessage),
            qt(DevicesRows::removeButton), [this] {
                if (removing_) {
                    // The id is copied out first, since the reset destroys the string it would
                    // otherwise point to.
                    const std::string chosen = removing_->id;
                    removing_.reset();
                    showMessage(model_.revokeDevice(chosen));
                }
            });
}

void DevicesScreen::askToLeave() {
    // Needs no stored device, as leaving concerns this computer alone; the model's reply is shown
    // only if it brings a message.
    confirm(qt(DevicesRows::leaveTitle), qt(DevicesRows::leaveMessage),
            qt(DevicesRows::leaveButton), [this] { showMessage(model_.leaveLink()); });
}

void DevicesScreen::confirm(const QString& title, const QString& message, const QString& button,
                            std::function<void()> onConfirm) {
    if (confirmation_) {
        confirmation_->close();
    }
    auto* box = new QMessageBox(this);
    AlertWords::put(*box, title, message);
    QAbstractButton* destructive = box->addButton(button, QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Return picks Cancel, so the destructive button has to be chosen on purpose.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    confirmation_ = box;
    connect(box, &QMessageBox::finished, this,
            [this, box, destructive, onConfirm = std::move(onConfirm)] {
                // finished also comes for Cancel and Escape, so the clicked button decides.
                // onConfirm has to run before the reset below, because the removal reads removing_
                // and would find nothing to remove after it.
                if (box->clickedButton() == destructive) {
                    onConfirm();
                }
                // Closed any other way: nothing waits any more.
                removing_.reset();
            });
    SheetQueue::alert(box);
}

// Takes the model's replies as they come: no value means there is nothing to tell, so callers pass
// the result straight in without a check.
void DevicesScreen::showMessage(const std::optional<std::string>& message) {
    if (!message) {
        return;
    }
    // A newer message replaces one still open, so the user sees the latest reply and not a pile of
    // alerts.
    if (alert_) {
        alert_->close();
    }
    // Shown as written: plain text, never looked up or read as markup.
    auto* alert = new QMessageBox(QMessageBox::NoIcon, qt(DevicesRows::alertTitle), qt(*message),
                                  QMessageBox::Ok, this);
    alert->setTextFormat(Qt::PlainText);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert_ = alert;
    SheetQueue::alert(alert);
}

// --- Accessors and showing -------------------------------------------------------------

void DevicesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Only a showing by the program itself, such as opening this screen, checks the
    // link.
    if (!event->spontaneous()) {
        model_.checkLink();
    }
}

QSize DevicesScreen::minimumSizeHint() const {
    QSize hint = QWidget::minimumSizeHint();
    // The plain hint does not allow for text wrapped at the current width. With a hint of 300 and
    // a wrapped height of 420 the result is 420; a heightForWidth() of -1, which means there is
    // none, loses to the hint.
    hint.setHeight(std::max(hint.height(), wrappedHeight_));
    return hint;
}

void DevicesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A narrower width wraps the texts into more lines and needs more height. updateGeometry()
    // makes the parent layout ask for the hint again, and the comparison ends the cycle once the
    // height settles.
    const int needed = heightForWidth(width());
    if (needed != wrappedHeight_) {
        wrappedHeight_ = needed;
        updateGeometry();
    }
}

QAbstractButton* DevicesScreen::chooseFolderButton() const {
    // Each page has its own folder button, so this gives the one on the visible page.
    return layout() == DevicesRows::Layout::linked ? moveFolder_ : chooseFolder_;
}

QString DevicesScreen::headline() const {
    // Reads the widget, not the model, so it tells what was last drawn. While the join page shows,
    // that is the text from the last linked refresh, or nothing if there was none.
    return headline_->text();
}

QString DevicesScreen::detail() const {
    return detail_->text();
}

QString DevicesScreen::rosterFootnote() const {
    return rosterFootnote_->text();
}

}  // namespace kestrova::app
