/*
 * Builds the scrolling form for one target's rule and keeps it in step with a RuleEditorModel that
 * holds the draft. Controls change the draft through edit() or animate(), which run the change and
 * then refresh(), and refresh() brings the widgets back in line with the draft. Questions and the
 * "Saved" alert are flags in the model; present() turns one at a time into a dialog, whose answer
 * clears the flag, refreshes and presents again. The model is loaded before build(), and build()
 * comes before the first refresh().
 */
#include "app/views/editor/RuleEditor.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/catalogue/AppInfo.h"
#include "app/catalogue/InstalledApp.h"
#include "app/model/AppModel.h"
#include "app/shell/MenuRoute.h"
#include "app/views/editor/BudgetCard.h"
#include "app/views/editor/ModelEditorBackend.h"
#include "app/views/editor/WeekSheet.h"
#include "app/views/editor/WindowsCard.h"
#include "app/views/hero/TargetHero.h"
#include "app/views/sheetkit/AlertWords.h"
#include "app/views/sheetkit/ShownRefresh.h"
#include "app/views/sheetkit/TileLookup.h"
#include "core/policy/Clock.h"
#include "core/policy/Policy.h"
#include "core/policy/TimeFormat.h"
#include "foundation/Unicode.h"
#include "ui/CautionBanner.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/Footnote.h"
#include "ui/GhostButton.h"
#include "ui/HeightMotion.h"
#include "ui/OverlayScrollBar.h"
#include "ui/ProminentButton.h"
#include "ui/QtText.h"
#include "ui/Retire.h"
#include "ui/SectionLabel.h"
#include "ui/SheetQueue.h"
#include "ui/SuggestionOffer.h"
#include "ui/Symbols.h"
#include "ui/UtilityPicker.h"

namespace kestrova::app {

namespace {

// A kit footnote whose text can change: the footnote is replaced when it does.
class FootnoteSlot : public QWidget {
public:
    explicit FootnoteSlot(Footnote::Alignment alignment, QWidget* parent = nullptr)
        : QWidget(parent), alignment_(alignment), layout_(new QVBoxLayout(this)) {
        layout_->setContentsMargins(0, 0, 0, 0);
    }
    void setText(const QString& text) {
        // The same text keeps its footnote, so a refresh that changes nothing here costs no new
        // widget or layout.
        if (note_ && note_->text() == text) {
            return;
        }
        // Deleting the old note also takes it out of the layout; on the first call it is null and
        // nothing happens.
        delete note_;
        note_ = new Footnote(text, alignment_, this);
        layout_->addWidget(note_);
    }
    QString text() const { return note_ ? note_->text() : QString(); }

private:
    Footnote::Alignment alignment_;
    QVBoxLayout* layout_;
    Footnote* note_ = nullptr;
};

const QColor& toneColor(RuleEditorModel::Tone tone) {
    switch (tone) {
        case RuleEditorModel::Tone::pending:
            return Ember::pending();
        case RuleEditorModel::Tone::ember:
            return Ember::ember();
        // Leaves the switch for the return at the end, so a value matching no case gets the faint
        // colour too.
        case RuleEditorModel::Tone::faint:
            break;
        case RuleEditorModel::Tone::muted:
            return Ember::muted();
        case RuleEditorModel::Tone::moss:
            return Ember::moss();
    }
    return Ember::faint();
}

// The scrolled column's height comes from its width alone. Its footnotes and banners
// give as their least height the one at the width they last had (a new one is 100 wide,
// so its note wraps into many lines), and the scroll area never makes its widget shorter
// than the sum of those: the editor scrolled on past its last line by the difference.
class ScrolledColumn : public QWidget {
public:
    QSize minimumSizeHint() const override { return {QWidget::minimumSizeHint().width(), 0}; }
};

// Both roles are set because a label draws its text with WindowText and a line edit with Text.
void colour(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace

// The constructor called here takes the new backend by reference, so ownership passes to
// ownedBackend_ as the body begins. The lookups set below hold the model by reference, so the
// model has to outlive the editor.
RuleEditor::RuleEditor(AppModel& model, const Uuid& targetID, QWidget* parent)
    : RuleEditor(*new ModelEditorBackend(model), targetID,
                 Calendar(model.clock().timeZoneIdentifier(), model.clock().localeIdentifier()),
                 parent) {
    ownedBackend_.reset(&backend_);
    header_->tile()->setLookup(tileLookup(model.appInfo()));
    usedSeconds_ = [&model](const Uuid& id) { return model.enforcer().usedSeconds(id); };
    unseen_ = [&model](const Target& target) {
        // Nothing is said of an application before the catalogue's read has landed.
        if (!target.kind.isMacApp() || !model.appInfo().ready())
            return std::string();
        const auto info = model.appInfo().lookup(target.kind.text());
        // An entry that is found speaks for itself, possibly with empty text; a target the
        // catalogue does not list gets the general notFound words.
        return info ? info->unseen : std::string(InstalledApp::notFound);
    };
    // The first refresh ran inside the other constructor, before the usage and catalogue lookups
    // existed, so the hero card is drawn again with them.
    refresh();
    auto* shown = new ShownRefresh(*this, [this] { refresh(); });
    for (auto changed : {&AppModel::stateChanged, &AppModel::nowChanged}) {
        connect(&model, changed, shown, &ShownRefresh::changed);
    }
}

RuleEditor::RuleEditor(RuleEditorBackend& backend, const Uuid& targetID, Calendar calendar,
                       QWidget* parent)
    : QScrollArea(parent),
      backend_(backend),
      targetID_(targetID),
      editor_(std::make_unique<RuleEditorModel>(backend, targetID, std::move(calendar))) {
    // build() reads the tier, the suggestion and the calendar from the model, so the draft is
    // loaded first.
    editor_->load();
    build();
    refresh();
}

RuleEditor::~RuleEditor() = default;

QWidget* RuleEditor::card(QWidget* content) {
    // Made without a parent; the layout the caller adds it to gives it one.
    auto* frame = new EmberCard;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    return frame;
}

void RuleEditor::build() {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new OverlayScrollBar(*this);
    // The window's wall shows through; stock controls take the dark palette.
    setPalette(Ember::darkPalette());
    viewport()->setAutoFillBackground(false);
    // The outer widget fills the view while the column stops growing at columnWidth, so in a wide
    // window the column sits in the middle.
    auto* outer = new ScrolledColumn;
    auto* centring = new QHBoxLayout(outer);
    centring->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget;
    column_->setMaximumWidth(columnWidth);
    centring->addWidget(column_);
    auto* col = new QVBoxLayout(column_);
    col->setContentsMargins(28, 22, 28, 40);
    col->setSpacing(0);
    auto gap = [&](int points) { col->addSpacing(points); };

    // Header: the target's hero card, its countdown redrawn at each tick of the model.
    header_ = new TargetHero;
    header_->setContentsMargins(6, 0, 6, 0);
    col->addWidget(header_);
    gap(14);

    // Nickname card.
    auto* nicknameRow = new QWidget;
    auto* row = new QHBoxLayout(nicknameRow);
    row->setContentsMargins(12, 11, 12, 11);
    row->setSpacing(8);
    auto* label = new QLabel(QStringLiteral("Nickname"));
    label->setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    colour(label, Ember::cream());
    nicknameField_ = new QLineEdit;
    nicknameField_->setFrame(false);
    nicknameField_->setAlignment(Qt::AlignRight);
    nicknameField_->setFont(
        EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::medium)));
    colour(nicknameField_, Ember::cream());
    nicknameField_->setStyleSheet(QStringLiteral("background: transparent"));
    // textEdited comes from the user's typing and not from setText(), so refresh() filling the
    // field does not come back as an edit.
    connect(nicknameField_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edit([&] { editor_->nickname = text.toStdString(); }); });
    row->addWidget(label);
    row->addWidget(nicknameField_, 1);
    col->addWidget(card(nicknameRow));
    gap(8);
    auto* note = new FootnoteSlot(Footnote::Alignment::leading);
    nicknameNote_ = nullptr;
    col->addWidget(note);
    // refresh() finds this slot by its object name, so the two strings have to stay the same.
    note->setObjectName(QStringLiteral("nicknameNote"));
    // The offer has a box of its own so that refresh() can hide the box, and its margins go with
    // it when there is no offer.
    auto* offerBox = new QWidget;
    nicknameOfferSlot_ = new QVBoxLayout(offerBox);
    nicknameOfferSlot_->setContentsMargins(8, 6, 8, 0);
    col->addWidget(offerBox);

    // Windows card.
    col->addWidget(new SectionLabel(QStringLiteral("Allowed windows")));
    windowsCard_ = new WindowsCard(access(), editor_->calendar());
    windowsCard_->setOnShowWeek([this] { showWeek(); });
    windowsCard_->setOnApply([this] {
        // Raised first, because presentApply() returns at once without it.
        editor_->showApply = true;
        presentApply();
    });
    col->addWidget(windowsCard_);
    // animate() starts and runs the motions in this list together, so a card that should spring
    // with the others has to be added to it.
    heightMotions_.push_back(new HeightMotion(*windowsCard_, Motion::standard));
    auto* ruleOfferBox = new QWidget;
    ruleOfferSlot_ = new QVBoxLayout(ruleOfferBox);
    ruleOfferSlot_->setContentsMargins(8, 8, 8, 0);
    col->addWidget(ruleOfferBox);
    auto* midnight = new Footnote(QStringLiteral(
        "A window that runs past midnight opens the early hours of the next day too, and the "
        "budget resets at midnight, so those hours get a fresh one."));
    midnight->setObjectName(QStringLiteral("midnightNote"));
    col->addSpacing(8);
    col->addWidget(midnight);

    // Budget card.
    col->addWidget(new SectionLabel(QStringLiteral("Daily budget")));
    budgetCard_ = new BudgetCard(access(), editor_->calendar());
    col->addWidget(budgetCard_);
    heightMotions_.push_back(new HeightMotion(*budgetCard_, Motion::standard));

    // Tier.
    col->addWidget(new SectionLabel(QStringLiteral("How much it is worth")));
    picker_ = new UtilityPicker(editor_->tier, backend_.state().config.loosenDelayHours,
                                editor_->suggestion(),
                                [this](Utility tier) { edit([&] { editor_->setTier(tier); }); });
    // Remembered so that refresh() hands the picker a suggestion only when it differs from the one
    // shown.
    shownSuggestion_ = editor_->suggestion();
    col->addWidget(picker_);
    // Empty for now; refresh() gives it its words and shows or hides it.
    caution_ = new CautionBanner(QString(), false);
    col->addSpacing(14);
    col->addWidget(caution_);

    // Effect banner.
    col->addSpacing(14);
    auto* effect = new QWidget;
    auto* effectRow = new QHBoxLayout(effect);
    effectRow->setContentsMargins(8, 0, 8, 0);
    effectRow->setSpacing(8);
    effectSymbol_ = new QLabel;
    effectSymbol_->setAlignment(Qt::AlignTop);
    effectSymbol_->setContentsMargins(0, 1, 0, 0);
    effectText_ = new QLabel;
    effectText_->setTextFormat(Qt::PlainText);  // a refusal may name the target
    effectText_->setWordWrap(true);
    effectText_->setFont(EmberFont::font(EmberFont::emberBody(12, EmberFont::BodyWeight::regular)));
    effectRow->addWidget(effectSymbol_, 0, Qt::AlignTop);
    effectRow->addWidget(effectText_, 1);
    col->addWidget(effect);

    col->addSpacing(10);
    save_ = new ProminentButton(QStringLiteral("Save"), [this] { attemptSave(); });
    col->addWidget(save_);
    col->addSpacing(4);
    remove_ = new GhostButton(QStringLiteral("Remove from Kestrova"), Ember::ember(), [this] {
        editor_->requestRemove();
        // Shows the question the request has raised in the model, if it raised one.
        present();
    });
    col->addWidget(remove_);
    auto* removal = new FootnoteSlot(Footnote::Alignment::center);
    removal->setObjectName(QStringLiteral("removalNote"));
    col->addWidget(removal);
    col->addStretch();
    setWidget(outer);
    outer->setAutoFillBackground(false);

    // Return is the default action while Save is enabled; Escape drops the edits.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto* shortcut = new QShortcut(key, this);
        // Includes the children, so the key also works while a control inside the editor has the
        // focus.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcuts_.push_back(shortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The shortcut does not pass through the button, so a disabled Save has to be checked
            // for here.
            if (save_->isEnabled()) {
                attemptSave();
            }
        });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    shortcuts_.push_back(escape);
    connect(escape, &QShortcut::activated, this, &RuleEditor::discard);
}

void RuleEditor::edit(const std::function<void()>& change) {
    // A widget may report a change while refresh() is setting it. That value came from the draft,
    // so it is dropped; acting on it would also start a refresh inside the running one.
    if (refreshing_) {
        return;
    }
    change();
    refresh();
}

// The cards spring from the sizes they show to the ones the change gives them.
void RuleEditor::animate(const std::function<void()>& change) {
    if (refreshing_) {
        return;
    }
    for (HeightMotion* motion : heightMotions_) {
        // The motions begin before the change, while the cards still have their old sizes.
        motion->begin();
    }
    // refresh() passes this flag to the windows and budget cards, so it has to be set before the
    // change and cleared once the refresh is done.
    animating_ = true;
    change();
    refresh();
    animating_ = false;
    for (HeightMotion* motion : heightMotions_) {
        motion->run(true);
    }
}

void RuleEditor::attemptSave() {
    editor_->attemptSave();
    // The widgets take up the outcome first; present() then raises whatever question or alert the
    // attempt left in the model.
    refresh();
    present();
}

void RuleEditor::discard() {
    // The calendar is read from the old model while the new one is being made; the assignment
    // destroys the old one afterwards. The cards reach the new draft because they ask access() for
    // the model each time.
    editor_ = std::make_unique<RuleEditorModel>(backend_, targetID_, editor_->calendar());
    editor_->load();
    refresh();
}

void RuleEditor::setShortcutsEnabled(bool enabled) {
    // Turned off while a sheet or dialog is open, so Return and Escape act there and do not save
    // or drop the draft behind it.
    for (QShortcut* shortcut : shortcuts_) {
        shortcut->setEnabled(enabled);
    }
}

EditorAccess RuleEditor::access() {
    // The model is fetched through editor_ at each call and not held, because discard() replaces
    // it and a kept reference would dangle.
    return {[this]() -> RuleEditorModel& { return *editor_; },
            [this](const std::function<void()>& change) { edit(change); },
            [this](const std::function<void()>& change) { animate(change); }};
}

void RuleEditor::followMenu(MenuRoute& route) {
    connect(&route, &MenuRoute::requestChanged, this, [this, &route] {
        // An empty request differs as well, so an announcement caused by the clearing below ends
        // here.
        if (route.request() != MenuRoute::Request::visualizeWindows) {
            return;
        }
        // Kept open behind the Anchor half, the rule is not on screen: the request is
        // dropped, not left waiting, or the same request later would announce nothing.
        if (isVisible()) {
            showWeek();
        }
        route.setRequest(std::nullopt);
    });
}

void RuleEditor::showWeek() {
    editor_->showWeek = true;
    presentWeek();
}

// The week sheet edits the drafts through the editor's week; the editor redraws behind
// it at every change, so the windows card agrees when the sheet closes.
void RuleEditor::presentWeek() {
    // One week sheet at a time: a second request while it is open changes nothing on screen.
    if (weekSheet_ || !editor_->showWeek) {
        return;
    }
    // Both functions go through editor_ when they are called, so the sheet reads and writes the
    // draft the editor holds at that moment.
    const WeekBinding week{[this] { return editor_->weekDraft(); },
                           [this](const WeekDraft& changed) {
                               editor_->setWeekDraft(changed);
                               refresh();
                           }};
    const int today = editor_->calendar().weekday(backend_.now());
    weekSheet_ = new WeekSheet(week, today, editor_->calendar(), this);
    weekSheet_->setAttribute(Qt::WA_DeleteOnClose);
    setShortcutsEnabled(false);
    connect(weekSheet_, &QDialog::finished, this, [this] {
        // The sheet deletes itself on closing. Forgetting it here keeps the pointer from dangling
        // and lets the next request open a new one.
        weekSheet_ = nullptr;
        editor_->showWeek = false;
        setShortcutsEnabled(true);
        refresh();
    });
    SheetQueue::present(weekSheet_);
}

void RuleEditor::presentApply() {
    if (!editor_->showApply) {
        return;
    }
    if (!applySheetMaker_) {
        // With nothing to make the sheet, the request is withdrawn so that it does not stay raised
        // in the model.
        editor_->showApply = false;
        return;
    }
    QDialog* sheet = applySheetMaker_(*editor_, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    setShortcutsEnabled(false);
    connect(sheet, &QDialog::finished, this, [this] {
        setShortcutsEnabled(true);
        // The model hears of the closing before the refresh, so the widgets, and any alert
        // presented after them, show the state it settles on.
        editor_->applySheetClosed();
        refresh();
        present();
    });
    SheetQueue::present(sheet);
}

void RuleEditor::refresh() {
    // Set for the whole run, and cleared on the early return too; left set, it would make edit()
    // and animate() drop each later change.
    refreshing_ = true;
    RuleEditorModel& e = *editor_;
    e.load();
    // The question is asked of what the editor holds: once the draft no longer blocks
    // anything essential, it goes, and the save asked for goes ahead as any other does.
    if (e.confirmBlockEssential && !e.blocksSomethingEssential()) {
        e.save();
        if (dialog_ != nullptr) {
            QPointer<QMessageBox> asked = dialog_;
            // Cut off before closing, or the finished handler would take the close for an answer
            // to a question that no longer stands. What that handler would have tidied up, the
            // pointer and the shortcuts, is put right here instead.
            dialog_->disconnect(this);
            dialog_ = nullptr;
            setShortcutsEnabled(true);
            asked->close();
        }
        // Queued, so the alert for the save comes up after this refresh has ended and not in the
        // middle of it.
        QMetaObject::invokeMethod(this, [this] { present(); }, Qt::QueuedConnection);
    }
    const auto target = e.target();
    // Once the target is gone there is nothing to fill in: the column is hidden and the rest is
    // skipped.
    column_->setVisible(target.has_value());
    if (!target) {
        refreshing_ = false;
        return;
    }
    header_->show(heroCard(*target));
    // Set only when it differs, because setText() moves the cursor to the end and would disturb
    // someone typing in the middle of the name.
    if (nicknameField_->text().toStdString() != e.nickname) {
        nicknameField_->setText(qt(e.nickname));
    }
    nicknameField_->setPlaceholderText(qt(e.systemName()));
    column_->findChild<FootnoteSlot*>(QStringLiteral("nicknameNote"))
        ->setText(qt(e.nicknameNote()));

    // An empty string stands for no offer, so an offer coming, going or changing shows up in one
    // comparison, and an unchanged one keeps its button.
    const std::string offer = e.nicknameOffer().value_or("");
    if (offer != offeredName_) {
        offeredName_ = offer;
        // Taking the offer is what makes it go.
        retire(nicknameOffer_);
        nicknameOffer_ = nullptr;
        if (!offer.empty()) {
            // The name is copied into the button's callback, since the local string is gone by the
            // time it is clicked.
            nicknameOffer_ = new SuggestionOffer(qt("Call it " + offer), [this, offer] {
                edit([&] { editor_->nickname = offer; });
            });
            nicknameOfferSlot_->addWidget(nicknameOffer_);
        }
    }
    nicknameOfferSlot_->parentWidget()->setVisible(nicknameOffer_ != nullptr);

    windowsCard_->refresh(animating_);
    const std::string ruleOffer = e.suggestionText().value_or("");
    if (ruleOffer != offeredRule_) {
        offeredRule_ = ruleOffer;
        // This can run inside the offer's own click, as its callback changes the draft and so
        // refreshes. The button is therefore handed to retire() and not deleted here.
        retire(ruleOffer_);
        ruleOffer_ = nullptr;
        // Both the words and the suggestion itself are needed: the words make the label, and a
        // copy of the suggestion is what the click applies.
        if (const auto suggestion = e.ruleSuggestion(); suggestion && !ruleOffer.empty()) {
            ruleOffer_ = new SuggestionOffer(qt(ruleOffer), [this, s = *suggestion] {
                // Goes through animate() because a suggested rule may change the cards' sizes,
                // while a taken nickname needs only edit().
                animate([&] { editor_->applySuggestion(s); });
            });
            ruleOfferSlot_->addWidget(ruleOffer_);
        }
    }
    ruleOfferSlot_->parentWidget()->setVisible(ruleOffer_ != nullptr);
    column_->findChild<Footnote*>(QStringLiteral("midnightNote"))
        ->setVisible(e.hasOvernightDraft());

    budgetCard_->refresh(animating_);
    // The user's own choice is already shown by the picker; this is for a tier changed elsewhere,
    // such as by dropping the edits.
    if (picker_->selection() != e.tier) {
        picker_->setSelection(e.tier);
    }
    if (e.suggestion() != shownSuggestion_) {
        shownSuggestion_ = e.suggestion();
        picker_->setSuggestion(shownSuggestion_);
    }
    if (const auto caution = e.caution()) {
        // Worked out apart from the words, so the banner is given a new face when either the text
        // or the severity differs.
        const bool severe = e.tier == Utility::essential;
        if (caution_->text() != qt(*caution) || caution_->isSevere() != severe) {
            caution_->setFace({*caution, severe});
        }
        caution_->show();
    } else {
        caution_->hide();
    }

    const auto banner = e.effectBanner();
    const QColor& tone = toneColor(banner.tone);
    effectText_->setText(qt(banner.text));
    if (banner.symbol != effectSymbolName_) {
        effectSymbolName_ = banner.symbol;
        colour(effectText_, tone);
        effectSymbol_->setPixmap(QPixmap::fromImage(
            Symbols::image(banner.symbol, 12, tone, Symbols::Weight::bold, devicePixelRatioF())));
    }

    save_->setEnabled(e.canSave());
    column_->findChild<FootnoteSlot*>(QStringLiteral("removalNote"))->setText(qt(e.removalNote()));
    refreshing_ = false;
}

// The target as the model has it now: its status at this moment, today's minutes used
// and its hourglass.
HeroRows::Card RuleEditor::heroCard(const Target& target) const {
    const SharedState& state = backend_.state();
    // One reading of the time serves the zone, the status and the card, so they cannot disagree
    // about the moment.
    const Date now = backend_.now();
    const Calendar& calendar = editor_->calendar();
    const Clock::ZoneReading zone = Clock::zone(state, now, calendar.timeZoneIdentifier());
    const TargetStatus status =
        Policy::status(target, state.config, state.runtime, now, zone, calendar);
    // An editor made directly on a backend has no usage lookup and counts nothing as used; the
    // catalogue lookup below likewise falls back to no words.
    const std::int64_t used = usedSeconds_ ? usedSeconds_(target.id) : 0;
    return HeroRows::card({&target, status, &state.runtime, used, now, unseen_ ? unseen_(target) : ""},
                          calendar);
}

// The editor's confirmations and its "Saved" alert, window-modal and one at a time.
void RuleEditor::present() {
    // Nothing is lost by returning: the flags stay in the model, and the open dialog's handler
    // calls present() again when it finishes.
    if (dialog_) {
        return;
    }
    RuleEditorModel& e = *editor_;
    // The "Saved" alert belongs to the window: a removal takes the editor away with its
    // target, and the alert still has to say what the removal did.
    const bool savedOnly = !e.confirmBlockEssential && !e.confirmRemove && e.saved;
    auto* box = new QMessageBox(savedOnly ? window() : this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    std::function<void(QAbstractButton*)> answer;
    // The order is fixed: the essential question, then the removal, then the "Saved" alert. One
    // call shows one of them, and savedOnly above has to follow the same order to pick the right
    // parent.
    if (e.confirmBlockEssential) {
        AlertWords::put(*box, QStringLiteral("Block something essential?"),
                        qt(e.caution().value_or("")));
        auto* block =
            box->addButton(QStringLiteral("Block it anyway"), QMessageBox::DestructiveRole);
        // Escape counts as this button, so closing the question that way saves nothing and keeps
        // the draft.
        box->setEscapeButton(
            box->addButton(QStringLiteral("Keep it open"), QMessageBox::RejectRole));
        answer = [this, block](QAbstractButton* clicked) {
            // Lowered before saving and whatever the answer, or the present() that follows would
            // ask the same question again.
            editor_->confirmBlockEssential = false;
            if (clicked == block) {
                editor_->save();
            }
        };
    } else if (e.confirmRemove) {
        AlertWords::put(*box, QStringLiteral("Remove from Kestrova?"));
        auto* removeButton = box->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
        box->setEscapeButton(box->addButton(QMessageBox::Cancel));
        answer = [this, removeButton](QAbstractButton* clicked) {
            // Lowered for Cancel as well; the removal itself happens only on its own button.
            editor_->confirmRemove = false;
            if (clicked == removeButton) {
                editor_->remove();
            }
        };
    } else if (e.saved) {
        AlertWords::put(*box, QStringLiteral("Saved"), qt(*e.saved));
        box->setEscapeButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
        answer = [this](QAbstractButton*) { editor_->saved.reset(); };
    } else {
        // No flag is raised, so the unused box goes. This is where the chain of dialogs ends.
        delete box;
        return;
    }
    // Recorded before the dialog is shown, so a present() arriving meanwhile returns and does not
    // stack a second one.
    dialog_ = box;
    // The dialog's own keys answer it, not the editor's.
    setShortcutsEnabled(false);
    // The answer is captured by value because the local function is gone when the dialog finishes.
    connect(box, &QMessageBox::finished, this, [this, box, answer] {
        // The answer runs first, while the box and its buttons still exist. dialog_ has to be
        // cleared before present() below, which would otherwise return at once.
        answer(box->clickedButton());
        dialog_ = nullptr;
        setShortcutsEnabled(true);
        refresh();
        present();  // a save or removal answered here shows its alert next
    });
    SheetQueue::alert(box);
}

}  // namespace kestrova::app
