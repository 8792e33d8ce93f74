/*
 * Builds the column of settings cards and keeps it in step with the model. The constructor runs in
 * three steps: the build methods make the widgets, the model's and the filter's signals are
 * connected, and the follow methods fill in the current values. After that a press calls the
 * model, the filter or one of the caller's actions, and the change comes back through a signal to
 * the follow method for that card. The chosen delay is the exception: it is held here until saved.
 * DiagnosticsRow, the last card's row, paints itself.
 */
#include "app/views/settings/SettingsCards.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/browser/BrowserReach.h"
#include "app/browser/Browsers.h"
#include "app/catalogue/AppCatalog.h"
#include "app/filtercontrol/WebFilter.h"
#include "app/views/settings/SettingsControls.h"
#include "app/views/sheetkit/ModelCalendar.h"
#include "app/views/webfilter/FilterDirections.h"
#include "app/views/webfilter/WarningLine.h"
#include "ui/CardAction.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/Footnote.h"
#include "ui/GhostButton.h"
#include "ui/Retire.h"
#include "ui/SectionLabel.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

namespace Rows = SettingsRows;

// The length is passed along because a string_view need not end in a null character.
QString qtext(std::string_view value) {
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

// A row inside a card: items side by side, inset as the Part's rows are.
QHBoxLayout* insetRow(QWidget* row, int vertical) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, vertical, 12, vertical);
    layout->setSpacing(12);
    return layout;
}

// The name is what a screen reader says, as the button's text is just a sign. The button has no
// parent until a layout takes it in.
QToolButton* stepButton(const QString& symbol, const QString& name) {
    auto* button = new QToolButton;
    button->setText(symbol);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setFixedSize(22, 22);
    button->setFont(EmberFont::font(EmberFont::emberBody(14, EmberFont::BodyWeight::semibold)));
    return button;
}

}  // namespace

// --- DiagnosticsRow --------------------------------------------------------------------------

DiagnosticsRow::DiagnosticsRow(QWidget* parent) : QAbstractButton(parent) {
    // Focus comes by the Tab key alone; a click presses the row without moving the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DiagnosticsRow::setSummary(const Diagnostics& summary) {
    // Several signals lead here through followDiagnostics, and many leave the summary as it was;
    // an equal one costs no repaint.
    if (summary == summary_) {
        return;
    }
    summary_ = summary;
    // The row paints its words itself and sets no button text, so a screen reader needs them given
    // here.
    setAccessibleName(QString::fromStdString(summary_.summary));
    update();
}

// The height is both lines, the 2 pixel gap and 11 above and below: with lines of 16 and 14 pixels
// that is 54. The fonts and the gap must match those in paintEvent, or the text no longer fits the
// row. The width is a mere hint, as the row expands sideways.
QSize DiagnosticsRow::sizeHint() const {
    const QFontMetrics title(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    const QFontMetrics detail(
        EmberFont::font(EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular)));
    return {300, 11 + title.height() + 2 + detail.height() + 11};
}

void DiagnosticsRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont titleFont = EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular));
    const QFont detailFont =
        EmberFont::font(EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular));
    const QFontMetrics title(titleFont);
    const QFontMetrics detail(detailFont);
    const double middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(settingsColor(Rows::dotTint(summary_.level)));
    painter.drawEllipse(QRectF(12, middle - 4, 8, 8));
    // The text starts after the left inset of 12, the dot of 8 and a gap of 10, at 30.
    const double textX = 12 + 8 + 10;
    // Centres the two lines as one block. In a row 54 high with lines of 16 and 14, the middle is
    // 27, the block 32, and the top 11, the same padding sizeHint allows for.
    const double top = middle - (title.height() + 2 + detail.height()) / 2.0;
    const double chevron = 11;
    // What is left once the right inset, the chevron and a gap of 8 are taken off: a row 520 wide
    // leaves 520 - 30 - 12 - 11 - 8 = 459. The title is cut with an ellipsis at that width; the
    // detail line is not.
    const double textWidth = width() - textX - 12 - chevron - 8;
    painter.setFont(titleFont);
    painter.setPen(Ember::cream());
    painter.drawText(QRectF(textX, top, textWidth, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     title.elidedText(QString::fromStdString(summary_.summary), Qt::ElideRight,
                                      int(textWidth)));
    painter.setFont(detailFont);
    painter.setPen(Ember::muted());
    painter.drawText(QRectF(textX, top + title.height() + 2, textWidth, detail.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, qtext(Rows::diagnosticsDetail));
    Symbols::paint(painter, QRectF(width() - 12 - chevron, middle - chevron / 2, chevron, chevron),
                   "chevron.right", Ember::faint(), Symbols::Weight::semibold);
    // Painted last, so the ring lies over the row's content.
    if (FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, QRectF(rect()), 16);
    }
}

// --- SettingsCards ---------------------------------------------------------------------------

SettingsCards::SettingsCards(AppModel& model, SettingsCardActions actions, QWidget* parent)
    : QWidget(parent),
      model_(model),
      actions_(std::move(actions)),
      filter_(model.webFilter()),
      column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(20, 0, 20, 24);
    column_->setSpacing(0);
    // The order of these calls is the order of the cards on the sheet.
    buildStart();
    buildDelay();
    buildDevices();
    buildWeb();
    buildBrowsers();
    buildEnforcement();
    buildRecord();
    buildNotifications();
    buildSetup();
    buildDiagnostics();
    column_->addStretch(1);

    connect(&model_, &AppModel::startHalfChanged, this, &SettingsCards::followStart);
    connect(&model_, &AppModel::anchorHalfAddsChanged, this, &SettingsCards::followStart);
    connect(&model_, &AppModel::finishedGuidesChanged, this, &SettingsCards::followStart);
    connect(&model_, &AppModel::stateChanged, this, &SettingsCards::followDelay);
    // One loop can hold these signals because their member pointers share one type; a signal with
    // other arguments needs its own connect.
    for (auto signal : {&AppModel::cloudAvailableChanged, &AppModel::isEnrolledChanged,
                        &AppModel::hasKeyChanged, &AppModel::devicesChanged}) {
        connect(&model_, signal, this, &SettingsCards::followDevices);
    }
    // The model may have no web filter; the web card then takes its status from the model instead.
    if (filter_) {
        connect(filter_, &WebFilter::statusChanged, this, [this] {
            followFilter();
            followDiagnostics();
        });
    }
    // The diagnostics row is refreshed along with the browsers, and likewise with the filter and
    // the notification permission.
    connect(&model_, &AppModel::browserAccessChanged, this, [this] {
        followBrowsers();
        followDiagnostics();
    });
    connect(&model_, &AppModel::launchesAtLoginChanged, this, &SettingsCards::followLoginItems);
    connect(&model_, &AppModel::watchdogIsOnChanged, this, &SettingsCards::followLoginItems);
    connect(&model_, &AppModel::mutedNotificationsChanged, this,
            &SettingsCards::followNotifications);
    connect(&model_, &AppModel::notificationsGrantedChanged, this, [this] {
        followNotifications();
        followDiagnostics();
    });

    // The first fill, as no signal has come yet. It has to follow all the build calls, since these
    // methods use the widgets without checking that they exist.
    followStart();
    followDelay();
    followDevices();
    followFilter();
    followBrowsers();
    followLoginItems();
    followNotifications();
    followDiagnostics();
}

void SettingsCards::addHeading(std::string_view heading) {
    column_->addWidget(new SectionLabel(qtext(heading)));
}

// Returns the card's layout, not the card, so the caller can go on adding rows; the card itself
// already stands in the column.
QVBoxLayout* SettingsCards::addCard() {
    auto* card = new EmberCard;
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    column_->addWidget(card);
    return rows;
}

void SettingsCards::addFootnote(Footnote* footnote) {
    column_->addSpacing(8);
    column_->addWidget(footnote);
}

// Holds the choice within the permitted range and shows it. The model learns of it when the save
// button is pressed, not before.
void SettingsCards::setDelayHours(std::int64_t hours) {
    delayHours_ = std::clamp(hours, Rows::fewestHours, Rows::mostHours);
    followDelay();
}

// The map is filled in buildStart; `at` throws for a half that got no chip there.
SettingsChip* SettingsCards::halfChip(Half half) const {
    return halfChips_.at(half);
}

SettingsChip* SettingsCards::addChip(Half half) const {
    return addChips_.at(half);
}

SettingsSwitch* SettingsCards::loginSwitch() const {
    return login_->toggle();
}

SettingsSwitch* SettingsCards::watchdogSwitch() const {
    return watchdog_->toggle();
}

SettingsSwitch* SettingsCards::digestSwitch() const {
    return digest_->toggle();
}

QLabel* SettingsCards::digestLine() const {
    return digest_->explanation();
}

// Throws for a kind without a row in the notifications card. The weekly digest's switch in the
// record card has its own accessor.
SettingsSwitch* SettingsCards::notificationSwitch(NotificationKind kind) const {
    return notificationRows_.at(kind)->toggle();
}

// --- Start -----------------------------------------------------------------------------------

void SettingsCards::buildStart() {
    addHeading(Rows::startHeading);
    auto* card = addCard();
    // Makes a title with a chip for each face, and enters the chips in the caller's map by half,
    // where followStart finds them again. The chips are not lit here; that is left to followStart.
    const auto chipRow = [](std::string_view title, std::map<Half, SettingsChip*, HalfOrder>& chips,
                            const std::vector<Rows::Chip>& faces,
                            const std::function<void(Half)>& pick) {
        auto* row = new QWidget;
        auto* layout = insetRow(row, 9);
        layout->addWidget(settingsLabel(qtext(title), 13, Ember::cream()), 0, Qt::AlignVCenter);
        layout->addStretch(1);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(4);
        for (const auto& face : faces) {
            // Both the callback and the half are copied into the chip, as `pick` and `face` are
            // gone by the time it is pressed.
            auto* chip = new SettingsChip(QString::fromStdString(face.title),
                                          [pick, half = face.half] { pick(half); });
            chips[face.half] = chip;
            pair->addWidget(chip);
        }
        layout->addLayout(pair);
        return row;
    };
    // The press just tells the model. The lit chip changes when startHalfChanged brings
    // followStart round, so the row shows what the model holds.
    card->addWidget(chipRow(Rows::opensOnTitle, halfChips_, Rows::halfChips(model_.startHalf()),
                            [this](Half half) { model_.setStartHalf(half); }));
    card->addWidget(new CardDivider);
    card->addWidget(chipRow(Rows::addRowTitle, addChips_,
                            Rows::addChips(model_.anchorHalfAdds()),
                            [this](Half half) { model_.setAnchorHalfAdds(half); }));
    card->addWidget(new CardDivider);
    // Writing an empty set clears the finished guides. Whether that is allowed is asked again at
    // the press, beside the enabled state that followStart last set.
    guide_ = new CardAction(qtext(Rows::guideTitle), std::nullopt, QString(), Ember::faint(), [this] {
        if (Rows::guideEnabled(model_.finishedGuides())) {
            model_.write(HalfSet{});
        }
    });
    card->addWidget(guide_);
    addFootnote(new Footnote(qtext(Rows::startFootnote)));
}

// Works out the faces afresh from the model and matches them to the chips by half, so their order
// does not matter, but a half that had no chip at build time would make `at` throw.
void SettingsCards::followStart() {
    for (const auto& chip : Rows::halfChips(model_.startHalf())) {
        halfChips_.at(chip.half)->setOn(chip.on);
    }
    for (const auto& chip : Rows::addChips(model_.anchorHalfAdds())) {
        addChips_.at(chip.half)->setOn(chip.on);
    }
    const HalfSet& finished = model_.finishedGuides();
    guide_->setDetail(QString::fromStdString(Rows::guideDetail(finished)));
    guide_->setColor(settingsColor(Rows::guideTint(finished)));
    guide_->setEnabled(Rows::guideEnabled(finished));
}

// --- Delay and devices ------------------------------------------------------------------------

void SettingsCards::buildDelay() {
    addHeading(Rows::delayHeading);
    auto* card = addCard();
    auto* row = new QWidget;
    auto* layout = insetRow(row, 8);
    layout->addWidget(settingsLabel(qtext(Rows::delayTitle), 13, Ember::cream()), 0,
                      Qt::AlignVCenter);
    layout->addStretch(1);
    // Left blank here; followDelay writes the hours.
    delayValue_ = settingsLabel({}, 13, Ember::cream(), false, "Onest-SemiBold");
    layout->addWidget(delayValue_, 0, Qt::AlignVCenter);
    // The first sign is the true minus, U+2212, not a hyphen.
    delayDown_ = stepButton(QStringLiteral("\u2212"), QStringLiteral("Loosening delay shorter"));
    delayUp_ = stepButton(QStringLiteral("+"), QStringLiteral("Loosening delay longer"));
    // Steps from the hours shown, not from the saved ones, so several presses add up.
    // setDelayHours stops them at the ends of the range.
    connect(delayDown_, &QToolButton::clicked, this,
            [this] { setDelayHours(Rows::stepDown(delayHours_)); });
    connect(delayUp_, &QToolButton::clicked, this,
            [this] { setDelayHours(Rows::stepUp(delayHours_)); });
    auto* stepper = new QHBoxLayout;
    stepper->setSpacing(2);
    stepper->addWidget(delayDown_);
    stepper->addWidget(delayUp_);
    layout->addLayout(stepper);
    card->addWidget(row);
    card->addWidget(new CardDivider);
    // Saves the hours shown. The model's answer goes to the caller, if it asked for it; the
    // button's own state is left to followDelay.
    saveDelay_ = new GhostButton(qtext(Rows::saveDelayTitle), Ember::ember(), [this] {
        const ProposalResult result = model_.setDelay(delayHours_);
        if (actions_.delaySaved) {
            actions_.delaySaved(result);
        }
    });
    card->addWidget(saveDelay_);
    delayFootnote_ = new Footnote(qtext(Rows::delayFootnote));
    addFootnote(delayFootnote_);
}

void SettingsCards::followDelay() {
    delayValue_->setText(QString::fromStdString(Rows::delayValue(delayHours_)));
    // Runs after a step and after a change of the model's state, as either side of the comparison
    // can move. The hours being chosen are not reset to the saved ones, so an unrelated change of
    // state leaves the choice alone.
    const bool can = Rows::canSaveDelay(delayHours_, model_.state().config.loosenDelayHours);
    saveDelay_->setEnabled(can);
}

void SettingsCards::buildDevices() {
    addHeading(Rows::devicesHeading);
    auto* card = addCard();
    // An empty detail rather than none, because followDevices writes its text there.
    devices_ = new CardAction(qtext(Rows::devicesTitle), std::nullopt, QString(), Ember::cream(),
                              [this] {
                                  if (actions_.showDevices) {
                                      actions_.showDevices();
                                  }
                              });
    card->addWidget(devices_);
}

void SettingsCards::followDevices() {
    // Four separate model values make up this one line, which is why four signals lead here.
    devices_->setDetail(QString::fromStdString(
        Rows::devicesDetail(model_.cloudAvailable(), model_.isEnrolled(), model_.hasKey(),
                            model_.devices().size())));
}

// --- Web ---------------------------------------------------------------------------------------

void SettingsCards::buildWeb() {
    addHeading(Rows::webHeading);
    auto* card = addCard();
    filterRow_ = new ValueRow(qtext(Rows::filterTitle), {}, Ember::muted());
    card->addWidget(filterRow_);
    // The install and remove rows each have a divider of their own, hidden and shown with the row,
    // so a hidden row leaves no stray line. The card's action is a single value, so at most one of
    // the pairs is visible.
    installDivider_ = new CardDivider;
    install_ = new CardAction(qtext(Rows::installTitle), std::nullopt, std::nullopt, Ember::ember(),
                              [this] {
                                  if (filter_) {
                                      filter_->install();
                                  }
                              });
    removeDivider_ = new CardDivider;
    // Removal is not started here: the press goes to the caller's confirmation. Installing, by
    // contrast, goes straight to the filter.
    remove_ = new CardAction(qtext(Rows::removeTitle), std::nullopt, std::nullopt, Ember::muted(),
                             [this] {
                                 if (actions_.confirmRemoveFilter) {
                                     actions_.confirmRemoveFilter();
                                 }
                             });
    card->addWidget(installDivider_);
    card->addWidget(install_);
    card->addWidget(removeDivider_);
    card->addWidget(remove_);
    card->addWidget(new CardDivider);
    copy_ = new CardAction(qtext(Rows::copyTitle), QStringLiteral("doc.on.doc"), std::nullopt,
                           Ember::muted(), [this] { copyDiagnostics(); });
    card->addWidget(copy_);
    // Said once the browsers found are known, read away from this thread.
    explanation_ = new Footnote(QString());
    // The callback needs just the label, so it captures that and not the cards. Until it runs, the
    // footnote is blank.
    model_.withListedApps(explanation_, [footnote = explanation_](const std::vector<InstalledApp>& apps) {
        footnote->setText(QString::fromStdString(Rows::filterExplanation(BrowserReach::sentence(apps))));
    });
    addFootnote(explanation_);
    // The directions need some guidance to be built with; followFilter replaces it whenever they
    // are shown.
    const WebFilterStatus status = filter_ ? filter_->status() : model_.webFilterStatus();
    directions_ = new FilterDirections(status.guidance(true), 11.5, [this](GuidanceAction action) {
        if (filter_) {
            filter_->perform(action);
        }
    });
    // Its card as wide as the sheet's other cards; its words inset as the footnotes' are.
    directions_->setContentsMargins(0, 10, 0, 0);
    directions_->lead()->setContentsMargins(8, 0, 8, 0);
    directions_->caution()->setContentsMargins(8, 0, 8, 0);
    column_->addWidget(directions_);
}

// Turns the status into one face and sets the whole card from it, so value, buttons and
// explanation agree. If the face's action is install, the install row and its divider show and the
// remove pair hides; with any action but these two, both pairs hide.
void SettingsCards::followFilter() {
    const WebFilterStatus status = filter_ ? filter_->status() : model_.webFilterStatus();
    const Rows::FilterCard face = Rows::filterCard(status);
    filterRow_->setValue(QString::fromStdString(face.value), settingsColor(face.tint));
    const bool installs = face.action == Rows::FilterAction::install;
    const bool removes = face.action == Rows::FilterAction::remove;
    installDivider_->setVisible(installs);
    install_->setVisible(installs);
    removeDivider_->setVisible(removes);
    remove_->setVisible(removes);
    explanation_->setVisible(face.explains);
    directions_->setVisible(face.explains);
    // Hidden directions keep their old guidance; they are brought up to date before they can be
    // seen again.
    if (face.explains) {
        directions_->setGuidance(status.guidance(true));
    }
}

// The report goes to the clipboard, a fresh one to the log; then the button says so for
// two seconds.
void SettingsCards::copyDiagnostics() {
    if (!filter_) {
        return;
    }
    // The report may come after the sheet has closed. A QPointer turns null when its object is
    // deleted, so the callbacks can tell, where a plain `this` would dangle. The filter is guarded
    // separately, as it belongs to the model's side and not to these cards.
    QPointer<SettingsCards> self(this);
    QPointer<WebFilter> filter(filter_);
    filter_->diagnostics([self, filter](const std::string& report) {
        if (!self || !filter) {
            return;
        }
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(report));
        // The label changes in this inner callback, so it says copied when the log step reports
        // back, not as soon as the clipboard is set.
        filter->logDiagnostics(std::string(Rows::copyReason), [self] {
            if (!self) {
                return;
            }
            self->copy_->setText(qtext(Rows::copiedTitle));
            // `self` is the timer's context object: if the cards are deleted first, Qt drops the
            // call, so the lambda needs no check of its own. The factor turns seconds into
            // milliseconds.
            QTimer::singleShot(int(Rows::copiedSeconds * 1000), self, [self] {
                self->copy_->setText(qtext(Rows::copyTitle));
            });
        });
    });
}

// --- Browsers ----------------------------------------------------------------------------------

void SettingsCards::buildBrowsers() {
    addHeading(Rows::browsersHeading);
    // Kept, unlike the other cards' layouts, because followBrowsers adds rows to it later. The
    // check button is added last and marks the place where they go.
    browsersCard_ = addCard();
    noBrowser_ = settingsLabel(qtext(Rows::noBrowserText), 12, Ember::muted(), true);
    noBrowser_->setContentsMargins(12, 10, 12, 10);
    browsersCard_->addWidget(noBrowser_);
    checkBrowsers_ = new CardAction(qtext(Rows::checkBrowsersTitle), std::nullopt, std::nullopt,
                                    Ember::ember(), [this] { checkBrowserAddOns(); });
    browsersCard_->addWidget(checkBrowsers_);
    addFootnote(new Footnote(qtext(Rows::browsersFootnote)));
}

// Rows come and go only when the list is replaced, never on a tick.
void SettingsCards::followBrowsers() {
    // Reuses the rows by position. With three rows shown and two browsers now, the third row and
    // its divider are deleted and the first two get new names and values. The two vectors always
    // have the same length, one divider to a row.
    const auto rows = Rows::browserRows(model_.browserAccess());
    noBrowser_->setVisible(rows.empty());
    while (browserRows_.size() > rows.size()) {
        // Deleting a widget also takes it out of its layout, so the card needs no further call.
        delete browserRows_.back();
        delete browserDividers_.back();
        browserRows_.pop_back();
        browserDividers_.pop_back();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const QColor& color = settingsColor(rows[i].tint);
        if (i < browserRows_.size()) {
            browserRows_[i]->setValue(QString::fromStdString(rows[i].value), color);
            // A browser can change place in the list, so the name is rewritten too. The cast is
            // unchecked: it relies on the name label being the first item in ValueRow's layout.
            static_cast<QLabel*>(browserRows_[i]->layout()->itemAt(0)->widget())
                ->setText(QString::fromStdString(rows[i].name));
            continue;
        }
        auto* row = new ValueRow(QString::fromStdString(rows[i].name),
                                 QString::fromStdString(rows[i].value), color);
        auto* divider = new CardDivider;
        // Looked up for each new row, as every insertion moves the button down. With no rows yet
        // the button is at 1, after the no-browser label; the row goes to 1, its divider to 2, and
        // the button ends at 3, where the next row will go.
        const int at = browsersCard_->indexOf(checkBrowsers_);
        browsersCard_->insertWidget(at, row);
        browsersCard_->insertWidget(at + 1, divider);
        browserRows_.push_back(row);
        browserDividers_.push_back(divider);
    }
}

// Shows the add-on's set-up guidance, then reads the browsers afresh.
void SettingsCards::checkBrowserAddOns() {
    // Does nothing when the model has no browsers object. Access is read after the request, and
    // the result goes to the model, whose browserAccessChanged signal redraws the rows.
    if (Browsers* browsers = model_.browsers()) {
        browsers->requestAccess();
        model_.setBrowserAccess(browsers->access());
    }
}

// --- Enforcement -------------------------------------------------------------------------------

void SettingsCards::buildEnforcement() {
    addHeading(Rows::enforcementHeading);
    auto* card = addCard();
    // No explanation is passed for this row, unlike the watchdog's below.
    login_ = new SwitchRow(qtext(Rows::loginTitle), {},
                           [this](bool on) { model_.setLaunchAtLogin(on); });
    card->addWidget(login_);
    card->addWidget(new CardDivider);
    watchdog_ = new SwitchRow(qtext(Rows::watchdogTitle), qtext(Rows::watchdogDetail),
                              [this](bool on) { model_.setWatchdog(on); });
    card->addWidget(watchdog_);
    addFootnote(new Footnote(qtext(Rows::enforcementFootnote)));
}

void SettingsCards::followLoginItems() {
    // Both switches are set from the model whichever of the two signals came, so they show its
    // values and not merely the last press.
    login_->toggle()->setOn(model_.launchesAtLogin());
    watchdog_->toggle()->setOn(model_.watchdogIsOn());
}

// --- Record and notifications ------------------------------------------------------------------

void SettingsCards::buildRecord() {
    addHeading(Rows::recordHeading);
    auto* card = addCard();
    // The explanation starts as a single space because followNotifications later writes the digest
    // line into that label.
    digest_ = new SwitchRow(qtext(Rows::digestTitle), QStringLiteral(" "), [this](bool on) {
        model_.setNotification(NotificationKind::weeklyDigest, on);
    });
    card->addWidget(digest_);
    addFootnote(new Footnote(qtext(Rows::recordFootnote)));
}

void SettingsCards::buildNotifications() {
    addHeading(Rows::notificationsHeading);
    auto* card = addCard();
    bool first = true;
    // The rows are made once, from the kinds listed now; later changes just move their switches.
    // Dividers go between rows, not after the last: three rows get two.
    for (const auto& row : Rows::notificationRows(model_.mutedNotifications())) {
        if (!first) {
            card->addWidget(new CardDivider);
        }
        first = false;
        // The kind is copied into the callback, as `row` does not outlive the loop.
        auto* line = new SwitchRow(QString::fromStdString(row.title),
                                   QString::fromStdString(row.explanation),
                                   [this, kind = row.kind](bool on) {
                                       model_.setNotification(kind, on);
                                   });
        notificationRows_[row.kind] = line;
        card->addWidget(line);
    }
    notificationsFootnote_ = new Footnote({});
    addFootnote(notificationsFootnote_);
}

void SettingsCards::followNotifications() {
    const auto& muted = model_.mutedNotifications();
    // The digest's switch sits in the record card but follows the same muted set, so one signal
    // keeps both cards right.
    digest_->toggle()->setOn(Rows::isOn(muted, NotificationKind::weeklyDigest));
    // Depends on the permission as well as the muted set, which is why a change of either runs
    // this method.
    digest_->explanation()->setText(QString::fromStdString(
        Rows::digestLine(muted, model_.notificationsGranted(), calendarOf(model_))));
    for (const auto& row : Rows::notificationRows(muted)) {
        notificationRows_.at(row.kind)->toggle()->setOn(row.on);
    }
    notificationsFootnote_->setText(
        QString::fromStdString(Rows::notificationsFootnote(model_.notificationsGranted())));
}

// --- Setup and diagnostics -----------------------------------------------------------------------

void SettingsCards::buildSetup() {
    addHeading(Rows::setupHeading);
    auto* card = addCard();
    // Both setup rows pass the press on to the caller, which does the export or the restore;
    // without an action the press does nothing.
    download_ = new CardAction(qtext(Rows::downloadTitle), QStringLiteral("square.and.arrow.down"),
                               std::nullopt, Ember::cream(), [this] {
                                   if (actions_.exportSetup) {
                                       actions_.exportSetup();
                                   }
                               });
    card->addWidget(download_);
    card->addWidget(new CardDivider);
    restore_ = new CardAction(qtext(Rows::restoreTitle), QStringLiteral("square.and.arrow.up"),
                              std::nullopt, Ember::cream(), [this] {
                                  if (actions_.restoreSetup) {
                                      actions_.restoreSetup();
                                  }
                              });
    card->addWidget(restore_);
    addFootnote(new Footnote(qtext(Rows::setupFootnote)));
}

void SettingsCards::buildDiagnostics() {
    addHeading(Rows::diagnosticsHeading);
    auto* card = addCard();
    diagnostics_ = new DiagnosticsRow;
    connect(diagnostics_, &QAbstractButton::clicked, this, [this] {
        if (actions_.showDiagnostics) {
            actions_.showDiagnostics();
        }
    });
    card->addWidget(diagnostics_);
    // Room below the last card, on top of the column's own bottom margin of 24.
    column_->addSpacing(20);
}

void SettingsCards::followDiagnostics() {
    // The summary is fetched whole from the model each time; setSummary ignores one that has not
    // changed.
    diagnostics_->setSummary(model_.diagnostics());
}

}  // namespace kestrova::app
