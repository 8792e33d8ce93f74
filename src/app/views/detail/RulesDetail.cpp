/*
 * Switches a pane between four stacked pages: a rule editor, a set-up guide, a hero pager and an
 * empty state. refresh() is the centre: it asks DetailRows::choose for a page from the guide, the
 * configuration and the home's selection, then fills and raises that page. Three model signals
 * lead to it through ShownRefresh, while a changed selection is simply read at the next call. The
 * guide, pager and empty pages are built once in the constructor; editors and guide buttons come
 * and go, and are handed to retire() when replaced. Clicks travel back out through the home's
 * callbacks or the model.
 */
#include "app/views/applyrule/ApplyRuleSheet.h"
#include "app/views/detail/RulesDetail.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/shell/MenuRoute.h"
#include "app/views/detail/HeroPager.h"
#include "app/views/editor/RuleEditor.h"
#include "app/views/guide/GuideButton.h"
#include "app/views/guide/GuideCard.h"
#include "app/views/sheetkit/HomeRows.h"
#include "app/views/sheetkit/ModelCalendar.h"
#include "app/views/sheetkit/TileLookup.h"
#include "app/views/sheetkit/ShownRefresh.h"
#include "foundation/Calendar.h"
#include "ui/AddChoicePopover.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/LivingHourglass.h"
#include "ui/Retire.h"

namespace kestrova::app {

namespace {

QLabel* text(const QString& shown, const EmberFont::TextStyle& style, const QColor& color,
             QWidget* parent) {
    auto* label = new QLabel(shown, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(EmberFont::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

EmberGlassButton* largeButton(const QString& title, bool prominent, QWidget* parent) {
    auto* button = new EmberGlassButton(
        title, prominent, prominent ? std::optional<QColor>(Ember::ember()) : std::nullopt, parent);
    button->setControlSize(ControlSize::large);
    button->setLabelFont(
        EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::semibold)));
    button->setLabelColor(Ember::cream());
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

// The refresh() at the end already calls home.selection, so that callback must work before this
// constructor returns. Members initialise in the order the header declares them, and editorLayout_
// relies on editorPage_ coming first there.
RulesDetail::RulesDetail(AppModel& model, Home home, QWidget* parent)
    : QWidget(parent),
      model_(model),
      home_(std::move(home)),
      stack_(new QStackedLayout(this)),
      editorPage_(new QWidget(this)),
      editorLayout_(new QVBoxLayout(editorPage_)),
      guidePage_(new QWidget(this)),
      guide_(nullptr),
      actionHost_(nullptr),
      heroPage_(new QWidget(this)),
      pager_(nullptr),
      empty_(nullptr) {
    setAttribute(Qt::WA_TranslucentBackground);
    editorLayout_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(editorPage_);

    // The guide: at most 560 wide, inset 40, centred in the pane.
    actionHost_ = new QWidget;
    auto* actionLayout = new QVBoxLayout(actionHost_);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    // The card takes the action host at construction, so the host is made first; setGuideAction()
    // later swaps the button inside it.
    guide_ = new GuideCard(guideFor(Half::rules, model_), actionHost_, guidePage_);
    guide_->setMaximumWidth(guideWidth);
    auto* guideLayout = new QVBoxLayout(guidePage_);
    guideLayout->setContentsMargins(inset, inset, inset, inset);
    guideLayout->addWidget(guide_, 0, Qt::AlignCenter);
    stack_->addWidget(guidePage_);

    // The hero fills the pane, inset 40.
    pager_ = new HeroPager(
        calendarOf(model_), [this](const Uuid& id) { home_.select(id); },
        tileLookup(model_.appInfo()), heroPage_);
    auto* heroLayout = new QVBoxLayout(heroPage_);
    heroLayout->setContentsMargins(inset, inset, inset, inset);
    heroLayout->addWidget(pager_);
    stack_->addWidget(heroPage_);

    empty_ = buildEmpty();
    stack_->addWidget(empty_);

    auto* shown = new ShownRefresh(*this, [this] { refresh(); });
    for (auto changed :
         {&AppModel::stateChanged, &AppModel::nowChanged, &AppModel::finishedGuidesChanged}) {
        connect(&model_, changed, shown, &ShownRefresh::changed);
    }
    // Last, because it may touch any of the four pages, and emptySentence_ is null until
    // buildEmpty() has run.
    refresh();
}

void RulesDetail::refresh() {
    const HalfGuide guide = guideFor(Half::rules, model_);
    const DetailRows::Choice choice =
        DetailRows::choose(guide, model_.state().config, home_.selection());
    // Compared before choice_ is overwritten below. On the first pass choice_ holds only its
    // default, so chosen_ forces a change.
    const bool changed = !chosen_ || !(choice == choice_);
    const DetailRows::Pane before = choice_.pane;
    // Needed beside the pane comparison: before is a mere default on the first pass, and if it
    // equalled hero the pager would miss its first restart().
    const bool first = !chosen_;
    chosen_ = true;
    choice_ = choice;
    switch (choice.pane) {
        case DetailRows::Pane::editor:
            // An unchanged choice leaves the open editor alone, so a clock tick does not discard
            // its draft.
            if (changed) {
                showEditor(*choice.editing);
            }
            break;
        case DetailRows::Pane::guide:
            guide_->setGuide(guide);
            setGuideAction(DetailRows::guideAction(guide, model_.state().config));
            stack_->setCurrentWidget(guidePage_);
            break;
        case DetailRows::Pane::hero:
            // The pages go in before restart(), so the pager already holds the current targets
            // when it starts anew.
            showHero();
            // Shown anew, the pager lands again on its first open target.
            if (first || before != DetailRows::Pane::hero) {
                pager_->restart();
            }
            break;
        case DetailRows::Pane::empty:
            // The sentence is composed from the loosening delay, which can change while the page
            // stands, so it is written again on each refresh that lands here.
            emptySentence_->setText(QString::fromStdString(
                DetailRows::empty(model_.state().config.loosenDelayHours).sentence));
            stack_->setCurrentWidget(empty_);
            break;
    }
    if (choice.pane != DetailRows::Pane::editor && editor_ != nullptr) {
        // The editor's state lives only while its target stays selected.
        retireEditor();
    }
}

void RulesDetail::retireEditor() {
    if (editor_ == nullptr) {
        return;
    }
    // Later, not now: the editor's own removal may be what asked for this refresh. Until
    // then it answers no menu.
    if (menu_ != nullptr) {
        QObject::disconnect(menu_, nullptr, editor_, nullptr);
    }
    retire(editor_);
    editor_ = nullptr;
}

// Replaces whichever editor is open. A menu route that arrived earlier is passed on here, and one
// that arrives later goes through followMenu(), so either order works.
void RulesDetail::showEditor(const Uuid& id) {
    retireEditor();
    editor_ = new RuleEditor(model_, id, editorPage_);
    // "Apply windows to…" picks the other targets on the apply-rule sheet.
    editor_->setApplySheetMaker([this](RuleEditorModel& editor, QWidget* parent) -> QDialog* {
        // The sheet's callback keeps this bare pointer, so the editor's model has to outlive the
        // sheet.
        auto* chooser = &editor;
        return new ApplyRuleSheet(editor.applyCandidates(), editor.draft(), model_.state().config,
                                  calendarOf(model_),
                                  [chooser](const std::vector<Uuid>& ids) { chooser->chooseApply(ids); },
                                  tileLookup(model_.appInfo()), parent);
    });
    if (menu_ != nullptr) {
        editor_->followMenu(*menu_);
    }
    editorLayout_->addWidget(editor_);
    stack_->setCurrentWidget(editorPage_);
}

void RulesDetail::followMenu(MenuRoute& route) {
    // Kept as a bare pointer for later editors and for the disconnect in retireEditor(), so the
    // route must outlive the pane's use of it.
    menu_ = &route;
    if (editor_ != nullptr) {
        editor_->followMenu(route);
    }
}

void RulesDetail::showHero() {
    const Calendar calendar = calendarOf(model_);
    DetailRows::HeroPages pages = DetailRows::heroPages(model_.landed(), calendar);
    const EnforcerControl& enforcer = model_.enforcer();
    // The braces fill HeroPager::Pages by position, so their order must match the struct. The
    // lambda holds the enforcer by reference: seconds are read when the pager asks, and the
    // enforcer must outlive the pages.
    pager_->setPages(
        {std::move(pages.targets), std::move(pages.statuses), std::move(pages.runtime),
         model_.now(), [&enforcer](const Uuid& id) { return enforcer.usedSeconds(id); }},
        calendar);
    stack_->setCurrentWidget(heroPage_);
}

void RulesDetail::setGuideAction(const std::optional<DetailRows::GuideAction>& action) {
    // Equal actions keep the button, so ticks do not replace it under the pointer. The second test
    // matches button and action: with no action and no button there is nothing to do.
    if (action == shownAction_ && (guideAction_ != nullptr) == action.has_value()) {
        return;
    }
    shownAction_ = action;
    // The "done" press calls finishGuide(), whose signal can bring control back here, so the
    // button being replaced may be the one just clicked.
    retire(guideAction_);
    guideAction_ = nullptr;
    if (!action) {
        return;
    }
    const std::optional<QString> symbol =
        action->symbol ? std::optional<QString>(QString::fromStdString(*action->symbol))
                       : std::nullopt;
    std::function<void()> pressed;
    switch (action->kind) {
        case DetailRows::GuideAction::Kind::add:
            pressed = [this] { openAddChoice(); };
            break;
        case DetailRows::GuideAction::Kind::writeRule: {
            // Copied because action refers to the caller's object, which is gone by the time the
            // button is pressed. This kind must come with a target, as the optional is read
            // unchecked.
            const Uuid target = *action->target;
            pressed = [this, target] { home_.select(target); };
            break;
        }
        case DetailRows::GuideAction::Kind::done:
            pressed = [this] { model_.finishGuide(Half::rules); };
            break;
    }
    auto* button = new GuideButton(QString::fromStdString(action->title), symbol,
                                   std::move(pressed), actionHost_);
    actionHost_->layout()->addWidget(button);
    guideAction_ = button;
}

void RulesDetail::openAddChoice() {
    // addChoice_ is a QPointer, so it reads null once a former popover has been destroyed, and no
    // popover is deleted twice.
    if (addChoice_) {
        addChoice_->deleteLater();
    }
    const AddChoices::Captions captions = HomeRows::addCaptions(Half::rules);
    addChoice_ = new AddChoicePopover(
        QString::fromStdString(captions.application), QString::fromStdString(captions.website),
        [this](AddChoice choice) {
            // Closed before the home is asked to add, so the popover is not left open over the add
            // sheet.
            if (addChoice_) {
                addChoice_->close();
            }
            home_.add(choice);
        },
        this);
    addChoice_->popUp(guideAction_);
}

// Called once, from the constructor. It leaves emptySentence_ behind for refresh(); the headline
// and button captions are not written again.
QWidget* RulesDetail::buildEmpty() {
    const DetailRows::Empty words = DetailRows::empty(model_.state().config.loosenDelayHours);
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(14);
    column->addStretch(1);

    HourglassState figure;
    // The two levels add up to 1.0, a glass part-way through its run.
    figure.sandLevel = 0.62;
    figure.moundLevel = 0.38;
    figure.isRunning = true;
    figure.glass = HourglassState::Glass::cream;
    figure.sand = HourglassState::Tone::sand;
    figure.mound = HourglassState::Tone::sand;
    figure.glow = HourglassState::Glow::moss;
    figure.glowStrength = 1.0;
    figure.pulse = HourglassState::Pulse::slow;
    auto* glass = new LivingHourglass(figure, page);
    glass->setFixedSize(96, 128);
    auto* glow = new QGraphicsDropShadowEffect(glass);
    QColor amber = Ember::amber();
    amber.setAlphaF(0.45f);
    glow->setColor(amber);
    glow->setBlurRadius(48);
    // With no offset the shadow spreads evenly on all sides and reads as a glow.
    glow->setOffset(0, 0);
    glass->setGraphicsEffect(glow);
    column->addWidget(glass, 0, Qt::AlignHCenter);

    column->addWidget(text(QString::fromStdString(words.headline), EmberFont::emberDisplay(24),
                           Ember::cream(), page),
                      0, Qt::AlignHCenter);
    QLabel* sentence = text(QString::fromStdString(words.sentence),
                            EmberFont::plain("Onest-Regular", 13), Ember::muted(), page);
    sentence->setWordWrap(true);
    sentence->setAlignment(Qt::AlignHCenter);
    sentence->setMaximumWidth(380);
    emptySentence_ = sentence;
    column->addWidget(sentence, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* addApp = largeButton(QString::fromStdString(words.addApp), true, page);
    // Each button already fixes the kind, so it goes straight to the home without the popover that
    // openAddChoice() shows.
    connect(addApp, &QAbstractButton::clicked, this, [this] { home_.add(AddChoice::application); });
    auto* addSite = largeButton(QString::fromStdString(words.addSite), false, page);
    connect(addSite, &QAbstractButton::clicked, this, [this] { home_.add(AddChoice::website); });
    buttons->addWidget(addApp);
    buttons->addWidget(addSite);
    buttons->addStretch(1);
    column->addSpacing(8);
    column->addLayout(buttons);
    column->addStretch(1);
    return page;
}

}  // namespace kestrova::app
