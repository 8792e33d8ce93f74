/*
 * Builds the first-run screen: a promise pane, then a start pane, beside an illustration that
 * follows the choices made. Clicks and toggles change flow_, and refresh() then copies its state
 * into the buttons, rows and mark, so no widget decides on its own what is shown. The start button
 * sends a notification request whose answer is queued back to the application's thread, recorded,
 * and only then passed to flow_. The mark draws on a separate stage that it keeps as a sibling in
 * its own parent, so both must be moved, shown and destroyed together.
 */
#include "app/views/onboarding/OnboardingView.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/model/AppModel.h"
#include "app/views/help/HelpScroll.h"
#include "app/views/help/HelpText.h"
#include "app/views/help/HelpTile.h"
#include "app/views/onboarding/OnboardingRows.h"
#include "ports/NotificationCenter.h"
#include "ui/AnchorGlyph.h"
#include "ui/AnchorMark.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/EmberWall.h"
#include "ui/Eyebrow.h"
#include "ui/Footnote.h"
#include "ui/LivingHourglass.h"
#include "ui/ReduceMotion.h"

namespace kestrova::app {

namespace {

QString text(const char* value) {
    return QString::fromUtf8(value);
}

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(alpha);
    return colour;
}

// A soft glow of `colour` around the widget; the Parts' radius is about half Qt's blur.
QGraphicsDropShadowEffect* glow(QWidget* widget, const QColor& colour, double radius) {
    // A widget holds one graphics effect at a time and owns it, so setting another later deletes
    // this one. Code that keeps the returned pointer must not outlive that. A radius of 32 becomes
    // a blur of 64, which is the reach the stage allows for.
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setColor(colour);
    effect->setBlurRadius(2 * radius);
    effect->setOffset(0, 0);
    widget->setGraphicsEffect(effect);
    return effect;
}

EmberGlassButton* glassButton(const QString& title, bool prominent) {
    auto* button = new EmberGlassButton(
        title, prominent, prominent ? std::optional<QColor>(Ember::ember()) : std::nullopt);
    button->setControlSize(ControlSize::large);
    button->setLabelFont(
        EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::semibold)));
    button->setLabelColor(Ember::cream());
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// The pane layouts have zero spacing, so `above` is the whole gap over the widget, and 0 sets it
// flush against the one before.
void addSpaced(QVBoxLayout* layout, QWidget* widget, int above) {
    if (above > 0) {
        layout->addSpacing(above);
    }
    layout->addWidget(widget);
}

QVBoxLayout* paneLayout(QWidget* pane) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

QWidget* card(std::initializer_list<QWidget*> rows) {
    auto* result = new EmberCard;
    auto* layout = paneLayout(result);
    bool first = true;
    for (QWidget* row : rows) {
        // A divider goes in front of each row but the first, so two rows get one divider and a
        // single row gets none.
        if (!first) {
            layout->addWidget(new CardDivider);
        }
        layout->addWidget(row);
        first = false;
    }
    return result;
}

QWidget* buttonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (QWidget* button : buttons) {
        layout->addWidget(button);
    }
    // The trailing stretch takes the spare width, which keeps the buttons together at the left.
    layout->addStretch();
    return row;
}

}  // namespace

OnboardingActions onboardingActions(AppModel& model, NotificationCenter& notifications,
                                    std::function<void(Half, bool)> chooseStart,
                                    std::function<void()> finishOnboarding) {
    // The guarded pointer turns recording into a no-op once the model is destroyed. The
    // notification port is captured by plain reference, so it must outlive the returned actions.
    QPointer<AppModel> guarded(&model);
    return {
        [&notifications](std::function<void(bool)> completion) {
            notifications.requestAuthorization(std::move(completion));
        },
        [guarded](bool granted) {
            if (guarded) {
                guarded->setNotificationsGranted(granted);
            }
        },
        std::move(chooseStart),
        std::move(finishOnboarding),
    };
}

HourglassState OnboardingView::markState() {
    HourglassState state;
    // The two levels add up to 1: what has left the upper bulb lies in the mound.
    state.sandLevel = 0.62;
    state.moundLevel = 0.38;
    state.isRunning = true;
    state.isFrozen = false;
    state.glass = HourglassState::Glass::cream;
    state.sand = HourglassState::Tone::sand;
    state.mound = HourglassState::Tone::sand;
    state.glow = HourglassState::Glow::moss;
    state.glowStrength = 1;
    state.pulse = HourglassState::Pulse::slow;
    state.dropsGrain = false;
    state.showsAnchor = false;
    return state;
}

OnboardingMark::OnboardingMark(QWidget* parent)
    : QWidget(parent), animation_(new QVariantAnimation(this)) {
    // Close to the Parts' spring (0.25 s, damping 0.85), which barely overshoots.
    animation_->setDuration(litMilliseconds);
    // The curve rises to its end without passing it, so applyLit() gets values from 0 to 1 and the
    // alphas and opacity it derives stay in range.
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyLit(value.toDouble()); });
    setFixedSize(OnboardingView::markWidth, OnboardingView::markHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The figures stand on a stage wider than the mark by the glows' reach, laid over
    // it in the mark's parent: a glow is cut at the edge of whatever holds its figure.
    stage_ = new QWidget;
    // The stage reaches 64 past the mark on each side while the gap to the pane is 40, so it can
    // lie over the pane's edge. Without this attribute it would take the clicks meant for what is
    // beneath.
    stage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPoint origin(glowReach, glowReach);  // the mark's top left on the stage

    auto* big = new LivingHourglass(OnboardingView::markState(), stage_);
    big->setFixedSize(150, 200);
    // Centred on the mark: (170 - 150) / 2 = 10 across and (200 - 200) / 2 = 0 down, so the figure
    // stands at (74, 64) on the stage.
    big->move(origin + QPoint((markWidth() - big->width()) / 2, (markHeight() - big->height()) / 2));
    glow(big, withAlpha(Ember::amber(), 0.45), 32);
    promise_ = big;

    // The anchor and the small hourglass, 16 apart, centred on the mark as one group.
    start_ = new QWidget(stage_);
    // As large as the whole stage, so that this container does not cut the glows of the figures
    // inside it.
    start_->setFixedSize(stageSize());
    constexpr QSize anchorSize(78, 100);
    constexpr QSize smallSize(82, 108);
    constexpr int spacing = 16;
    // The group is 78 + 16 + 82 = 176 wide, 6 more than the mark, so the halved remainder is -3
    // and the anchor starts at 64 - 3 = 61. The stage's margin takes up the overhang.
    const int left = origin.x() + (markWidth() - anchorSize.width() - spacing - smallSize.width()) / 2;
    anchor_ = new AnchorShape(start_);
    anchor_->setFixedSize(anchorSize);
    anchor_->move(left, origin.y() + (markHeight() - anchorSize.height()) / 2);
    glow(anchor_, withAlpha(Ember::ember(), 0.5), 24);
    // The small hourglass's glow and its dimming need two effects: one each on the
    // figure and on a holder around it, the holder as large as the glow.
    constexpr int smallReach = 2 * 24;
    smallHourglass_ = new QWidget(start_);
    smallHourglass_->setFixedSize(smallSize + QSize(2 * smallReach, 2 * smallReach));
    // The holder starts one reach before the figure: 61 + 78 + 16 - 48 = 107 across and 64 + 46 -
    // 48 = 62 down. The figure, set 48 in from the holder's corner, then lands at (155, 110) on
    // the stage.
    smallHourglass_->move(left + anchorSize.width() + spacing - smallReach,
                          origin.y() + (markHeight() - smallSize.height()) / 2 - smallReach);
    auto* small = new LivingHourglass(OnboardingView::markState(), smallHourglass_);
    small->setFixedSize(smallSize);
    small->move(smallReach, smallReach);
    glow(small, withAlpha(Ember::amber(), 0.45), 24);
    smallHourglass_->setGraphicsEffect(new QGraphicsOpacityEffect(smallHourglass_));
    stage_->setFixedSize(stageSize());
    // Matches the initial showsStart_ and anchorLit_, so the mark is consistent before the first
    // setPane(). applyLit() comes last because it reaches for the anchor, the small hourglass and
    // their effects.
    start_->hide();
    applyLit(1);
}

OnboardingMark::~OnboardingMark() {
    // Once the mark has been placed, the stage belongs to the mark's parent and would stay behind
    // there if the mark were deleted alone. If the parent has already destroyed it, the guarded
    // pointer is null and the delete does nothing.
    delete stage_.data();
}

QSize OnboardingMark::stageSize() {
    return {markWidth() + 2 * glowReach, markHeight() + 2 * glowReach};
}

// The stage follows the mark: into its parent, over its place, shown with it.
bool OnboardingMark::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::ParentChange:
            if (stage_) {
                // Changing a widget's parent hides it, so the visibility is set again afterwards.
                // The case then falls through because the position has to be worked out anew in
                // the new parent's coordinates.
                stage_->setParent(parentWidget());
                stage_->setVisible(isVisible());
            }
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
            if (stage_) {
                // Shifts by the reach so that the figures line up with the mark: a mark at (40,
                // 100) puts the stage at (-24, 36). A negative position is fine, since only the
                // glow's margin lies outside.
                stage_->move(pos() - QPoint(glowReach, glowReach));
                stage_->raise();
            }
            break;
        case QEvent::Show:
        case QEvent::Hide:
            if (stage_) {
                // The stage is a sibling, not a child, so Qt does not show or hide it along with
                // the mark.
                stage_->setVisible(event->type() == QEvent::Show);
                stage_->raise();
            }
            break;
        default:
            break;
    }
    return handled;
}

void OnboardingMark::setPane(OnboardingFlow::Pane pane, bool anchorLit) {
    // Both comparisons need the old values, so they come before the fields are overwritten.
    const bool paneChanged = showsStart_ != (pane == OnboardingFlow::Pane::start);
    const bool litChanged = anchorLit_ != anchorLit;
    showsStart_ = pane == OnboardingFlow::Pane::start;
    anchorLit_ = anchorLit;
    promise_->setVisible(!showsStart_);
    start_->setVisible(showsStart_);
    const double target = anchorLit ? 1 : 0;
    // A fade still running would go on calling applyLit() and overwrite the value set below.
    animation_->stop();
    // Only a new half on an unchanged start pane fades. A call that repeats the current state in
    // mid-fade also lands here and jumps to the end value.
    if (!litChanged || paneChanged || !showsStart_ || ReduceMotion::isOn()) {
        applyLit(target);
        return;
    }
    // Starts from where the last fade had got to, so changing the choice at 0.4 goes back from 0.4
    // with no jump.
    animation_->setStartValue(litProgress_);
    animation_->setEndValue(target);
    animation_->start();
}

// Sets the whole look from one number, so that the anchor and the small hourglass cross over
// together. At 0.5 the anchor's colour is midway between faint and ember, its glow has alpha 0.25,
// and the hourglass has glow alpha 0.225 and opacity 0.725.
void OnboardingMark::applyLit(double progress) {
    litProgress_ = progress;
    const QColor faint = Ember::faint();
    const QColor ember = Ember::ember();
    QPalette palette = anchor_->palette();
    palette.setColor(QPalette::WindowText,
                     QColor::fromRgbF(faint.redF() + (ember.redF() - faint.redF()) * progress,
                                      faint.greenF() + (ember.greenF() - faint.greenF()) * progress,
                                      faint.blueF() + (ember.blueF() - faint.blueF()) * progress));
    anchor_->setPalette(palette);
    // The unchecked casts here and below rely on the constructor having put exactly these effect
    // types on the figures. Swapping an effect there means changing this method too.
    static_cast<QGraphicsDropShadowEffect*>(anchor_->graphicsEffect())
        ->setColor(withAlpha(Ember::ember(), 0.5 * progress));
    auto* small = smallHourglass_->findChild<LivingHourglass*>();
    static_cast<QGraphicsDropShadowEffect*>(small->graphicsEffect())
        ->setColor(withAlpha(Ember::amber(), 0.45 * (1 - progress)));
    // Off when lit: a full-opacity effect only costs a pass through a pixmap.
    auto* dim = static_cast<QGraphicsOpacityEffect*>(smallHourglass_->graphicsEffect());
    // Opacity runs from 1 with the hourglass lit down to 0.45 with the anchor lit.
    dim->setOpacity(1 - 0.55 * progress);
    dim->setEnabled(progress > 0);
}

OnboardingView::OnboardingView(OnboardingActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)), wall_(new EmberWall(this)) {
    // Return reaches the view from the control that holds the focus; Tab passes over the
    // view itself, which is no control and draws no ring.
    setFocusPolicy(Qt::ClickFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(gap, gap, gap, gap);
    row->setSpacing(gap);
    row->addStretch();
    // Made without a parent: adding it to the row moves it into this view, and the resulting
    // ParentChange event brings its stage along.
    mark_ = new OnboardingMark;
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    scroll_ = makeHelpScroll();
    scroll_->setMaximumWidth(paneWidth);
    auto* column = new QWidget;
    auto* columnLayout = paneLayout(column);
    // Both panes are built up front and share the column; refresh() shows one and hides the other.
    promisePane_ = buildPromisePane();
    startPane_ = buildStartPane();
    columnLayout->addWidget(promisePane_);
    columnLayout->addWidget(startPane_);
    columnLayout->addStretch();
    column->setMaximumWidth(paneWidth);
    setHelpScrollColumn(scroll_, column);
    // The pane is centred vertically when it fits, and scrolls when it does not.
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(scroll_, 1);
    row->addStretch();
    // The wall is outside the layout and must stay behind everything else; resizeEvent() gives it
    // its size.
    wall_->lower();
    // Has to come after both panes and the mark exist, because it uses their widgets without null
    // checks.
    refresh();
}

QWidget* OnboardingView::buildPromisePane() {
    auto* pane = new QWidget;
    auto* layout = paneLayout(pane);
    layout->addWidget(new Eyebrow(text(OnboardingText::promiseEyebrow), Ember::amber(), 10));
    addSpaced(layout,
              new HelpText(text(OnboardingText::promiseTitle), EmberFont::emberDisplay(36),
                           Ember::cream()),
              6);
    addSpaced(
        layout,
        new HelpText(text(OnboardingText::promiseLead),
                     EmberFont::emberBody(14.5, EmberFont::BodyWeight::regular), Ember::muted()),
        14);
    addSpaced(layout,
              card({new HalfRow(text(OnboardingText::anchorTitle),
                                text(OnboardingText::anchorDetail), new AnchorGlyph(false, 34)),
                    new HalfRow(text(OnboardingText::rulesTitle), text(OnboardingText::rulesDetail),
                                new HelpTile(QStringLiteral("hourglass"), 32))}),
              18);
    addSpaced(layout, new Footnote(text(OnboardingText::promiseFootnote)), 10);
    // Until the session says it has a service manager, nothing is promised of one.
    promiseNote_ =
        new HelpText(text(OnboardingText::promiseNoteFor(false)),
                     EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular), Ember::faint());
    addSpaced(layout, promiseNote_, 14);
    // This title only lasts until the constructor's refresh(), which replaces it with the one from
    // flow_.
    startButton_ = glassButton(QStringLiteral("Start"), true);
    connect(startButton_, &QAbstractButton::clicked, this, &OnboardingView::askForNotifications);
    addSpaced(layout, buttonRow({startButton_}), 24);
    return pane;
}

void OnboardingView::setReopens(bool reopens) {
    // refresh() leaves this note alone, so the text set here stays until the next call.
    promiseNote_->setText(text(OnboardingText::promiseNoteFor(reopens)));
}

QWidget* OnboardingView::buildStartPane() {
    auto* pane = new QWidget;
    auto* layout = paneLayout(pane);
    layout->addWidget(new Eyebrow(text(OnboardingText::startEyebrow), Ember::amber(), 10));
    addSpaced(
        layout,
        new HelpText(text(OnboardingText::startTitle), EmberFont::emberDisplay(36), Ember::cream()),
        6);
    addSpaced(
        layout,
        new HelpText(text(OnboardingText::startLead),
                     EmberFont::emberBody(14.5, EmberFont::BodyWeight::regular), Ember::muted()),
        14);
    anchorRow_ = new StartRow(text(OnboardingText::anchorTitle),
                              text(OnboardingText::startAnchorDetail), new AnchorGlyph(false, 32));
    rulesRow_ =
        new StartRow(text(OnboardingText::rulesTitle), text(OnboardingText::startRulesDetail),
                     new HelpTile(QStringLiteral("hourglass"), 32));
    // Toggled, not clicked: assistive technology toggles a checkable row without a click.
    connect(anchorRow_, &QAbstractButton::toggled, this, [this] {
        // The signal's checked value is ignored: the pick goes to flow_, and refresh() sets both
        // rows and the option from the result. The same holds for the two handlers below.
        flow_.pickAnchor();
        refresh();
    });
    connect(rulesRow_, &QAbstractButton::toggled, this, [this] {
        flow_.pickRules();
        refresh();
    });
    addSpaced(layout, card({anchorRow_, rulesRow_}), 18);
    bothOption_ = new BothOption;
    connect(bothOption_, &QAbstractButton::toggled, this, [this] {
        flow_.pickBoth();
        refresh();
    });
    addSpaced(layout, bothOption_, 4);
    // Has no title yet, as the wording comes from flow_ in refresh().
    finishButton_ = glassButton(QString(), true);
    connect(finishButton_, &QAbstractButton::clicked, this, &OnboardingView::finish);
    backButton_ = glassButton(text(OnboardingText::back), false);
    connect(backButton_, &QAbstractButton::clicked, this, [this] {
        flow_.back();
        refresh();
    });
    addSpaced(layout, buttonRow({finishButton_, backButton_}), 24);
    return pane;
}

void OnboardingView::askForNotifications() {
    // When flow_ refuses to start, the click ends here and no request is sent.
    if (!flow_.start()) {
        return;
    }
    // Redraws before asking, so the start button shows the flow's new title and enabled state
    // while the answer is awaited.
    refresh();
    // With nobody to ask, the answer counts as a refusal, so the flow is not left waiting.
    if (!actions_.askNotifications) {
        takeAnswer(false);
        return;
    }
    // The answer may come on another thread, or before this call returns.
    QPointer<OnboardingView> self(this);
    actions_.askNotifications([self](bool granted) {
        // The application object is the target, not the view, because the view may be gone by the
        // time the answer comes. With no application left, the answer is dropped.
        if (auto* application = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                application,
                [self, granted] {
                    // Tested here, on the application's thread where widgets are destroyed, so the
                    // view cannot vanish between the test and the call. Queueing also means that
                    // an answer given at once is handled after askForNotifications() has returned.
                    if (self) {
                        self->takeAnswer(granted);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void OnboardingView::takeAnswer(bool granted) {
    // An answer that arrives while flow_ has no request open is dropped, neither recorded nor
    // allowed to move the flow.
    if (!flow_.requesting()) {
        return;
    }
    // Recorded before the flow moves on, so the answer has been handed over by the time the
    // widgets are redrawn.
    if (actions_.recordNotifications) {
        actions_.recordNotifications(granted);
    }
    flow_.answered();
    refresh();
}

void OnboardingView::finish() {
    const OnboardingFlow::Choice choice = flow_.finish();
    // The choice is handed over before onboarding is declared finished, so the finishing action
    // can count on it. Either action may be empty and is then skipped.
    if (actions_.chooseStart) {
        actions_.chooseStart(choice.half, choice.both);
    }
    if (actions_.finishOnboarding) {
        actions_.finishOnboarding();
    }
}

void OnboardingView::refresh() {
    const bool onStart = flow_.pane() == OnboardingFlow::Pane::start;
    promisePane_->setVisible(!onStart);
    startPane_->setVisible(onStart);
    startButton_->setText(QString::fromStdString(flow_.startTitle()));
    startButton_->setEnabled(flow_.startEnabled());
    // The new title may need another width; this makes the layout ask for the size hint again.
    startButton_->updateGeometry();
    anchorRow_->setOn(flow_.anchorRowOn());
    rulesRow_->setOn(flow_.rulesRowOn());
    bothOption_->setTicked(flow_.bothTicked());
    finishButton_->setText(QString::fromStdString(flow_.finishTitle()));
    finishButton_->updateGeometry();
    // Passes the state on at every refresh; setPane() itself works out whether anything changed
    // and whether to fade.
    mark_->setPane(flow_.pane(), flow_.anchorLit());
}

void OnboardingView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Picks the default button by pane, so Return left unhandled by a focused control, such as
        // the back button, still clicks start or finish.
        EmberGlassButton* button =
            flow_.pane() == OnboardingFlow::Pane::promise ? startButton_ : finishButton_;
        if (button->isEnabled()) {
            button->click();
        }
        // Return ends here even when the button is disabled, so it does not travel on to the
        // parent widget.
        return;
    }
    QWidget::keyPressEvent(event);
}

void OnboardingView::resizeEvent(QResizeEvent* event) {
    wall_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

}  // namespace kestrova::app
