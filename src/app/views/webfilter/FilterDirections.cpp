/*
 * Lays out the directions once and afterwards only changes the texts and visibility of the same
 * widgets. The step logic sits in a DirectionsSteps; button clicks and new guidance change it
 * first, then call refresh, which copies its whole state onto the widgets. A click on the action
 * button can bring new guidance through the owner's callback while the click is still being
 * handled, so refresh may run twice for one press.
 */
#include "app/views/webfilter/FilterDirections.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/views/webfilter/StepFigure.h"
#include "app/views/webfilter/WarningLine.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/Eyebrow.h"

namespace kestrova::app {

namespace {

using Weight = EmberFont::BodyWeight;

QLabel* wrapping(double size, Weight weight, const QColor& colour) {
    auto* label = new QLabel;
    // Plain text keeps Qt from reading anything in the guidance as markup. The label has no parent
    // here; the layout it is added to gives it one.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(EmberFont::font(EmberFont::emberBody(size, weight)));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

EmberGlassButton* stepButton(bool prominent) {
    auto* button = new EmberGlassButton(
        {}, prominent, prominent ? std::optional<QColor>(Ember::ember()) : std::nullopt);
    button->setControlSize(ControlSize::small);
    button->setLabelFont(EmberFont::font(EmberFont::emberBody(12, Weight::semibold)));
    button->setLabelColor(Ember::cream());
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// One dot per step, the stored position's lit. Not interactive.
class Pips : public QWidget {
public:
    explicit Pips(double diameter) : diameter_(diameter) {
        setAttribute(Qt::WA_TranslucentBackground);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setLit(std::vector<bool> lit) {
        lit_ = std::move(lit);
        // The fixed size has to follow the number of steps, which changes with the guidance.
        setFixedSize(sizeHint());
        update();
    }
    QSize sizeHint() const override {
        const double count = double(lit_.size());
        // Seven dots of diameter 5 need 7 * 5 + 6 * 4 = 59 across. With no dots the max keeps the
        // gap count from going to -1 and the width from turning negative.
        return {int(std::ceil(count * diameter_ + std::max(0.0, count - 1) * spacing)),
                int(std::ceil(diameter_))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < lit_.size(); ++i) {
            painter.setBrush(lit_[i] ? Ember::amber() : Ember::cardBorder());
            painter.drawEllipse(QRectF(double(i) * (diameter_ + spacing), 0, diameter_, diameter_));
        }
    }

private:
    static constexpr double spacing = 4;
    double diameter_;
    std::vector<bool> lit_;
};

}  // namespace

FilterDirections::FilterDirections(Guidance guidance, double size, Perform perform, QWidget* parent)
    : QWidget(parent), steps_(std::move(guidance)), size_(size), perform_(std::move(perform)) {
    const DirectionsSteps::Sizes sizes = DirectionsSteps::sizes(size_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    lead_ = wrapping(sizes.lead, Weight::regular, Ember::muted());
    lead_->setObjectName(QStringLiteral("directionsLead"));
    column->addWidget(lead_);
    column->addWidget(buildCard());
    caution_ = new WarningLine({}, sizes.caution);
    caution_->setObjectName(QStringLiteral("directionsCaution"));
    column->addWidget(caution_);
    // Must come last: refresh writes to every widget made above and in buildCard, and those
    // pointers are null until then. It also fills in the texts, which start empty.
    refresh();
}

QWidget* FilterDirections::buildCard() {
    const DirectionsSteps::Sizes sizes = DirectionsSteps::sizes(size_);
    card_ = new EmberCard;
    card_->setObjectName(QStringLiteral("directionsCard"));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(8);
    header_ = new QLabel;
    header_->setTextFormat(Qt::PlainText);
    header_->setFont(EmberFont::font(EmberFont::eyebrow(sizes.header)));
    QPalette amber = header_->palette();
    amber.setColor(QPalette::WindowText, Ember::amber());
    header_->setPalette(amber);
    headerRow->addWidget(header_);
    headerRow->addStretch(1);
    pips_ = new Pips(sizes.pip);
    headerRow->addWidget(pips_, 0, Qt::AlignVCenter);
    column->addLayout(headerRow);

    instruction_ = wrapping(sizes.instruction, Weight::semibold, Ember::cream());
    instruction_->setObjectName(QStringLiteral("directionsInstruction"));
    column->addWidget(instruction_);
    // The figure given here is only a start value; refresh sets the step's own figure or hides the
    // widget.
    figure_ = new StepFigure(GuidanceFigure::passwordPrompt);
    column->addWidget(figure_);
    note_ = new WarningLine({}, sizes.note);
    note_->setObjectName(QStringLiteral("directionsNote"));
    column->addWidget(note_);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(0, 2, 0, 0);
    controls->setSpacing(8);
    action_ = stepButton(true);
    action_->setObjectName(QStringLiteral("directionsAction"));
    next_ = stepButton(true);
    next_->setObjectName(QStringLiteral("directionsNext"));
    next_->setText(QString::fromUtf8(DirectionsSteps::nextTitle));
    back_ = stepButton(false);
    back_->setObjectName(QStringLiteral("directionsBack"));
    back_->setText(QString::fromUtf8(DirectionsSteps::backTitle));
    controls->addWidget(action_);
    controls->addWidget(next_);
    controls->addWidget(back_);
    controls->addStretch(1);
    column->addLayout(controls);

    connect(action_, &QAbstractButton::clicked, this, [this] {
        // The owner may answer with a new guidance before this returns.
        steps_.pressAction(perform_);
        // Needed even when the owner's answer has already refreshed the view, since without new
        // guidance this is the only call that shows the step moved to.
        refresh();
    });
    connect(next_, &QAbstractButton::clicked, this, [this] {
        steps_.next();
        refresh();
    });
    connect(back_, &QAbstractButton::clicked, this, [this] {
        steps_.back();
        refresh();
    });
    return card_;
}

void FilterDirections::setGuidance(Guidance guidance) {
    // Equal guidance leaves the step and the button focus alone, so the owner can pass the same
    // status again without sending the user back to the start.
    if (guidance == steps_.guidance()) {
        return;
    }
    steps_.setGuidance(std::move(guidance));
    refresh();
}

void FilterDirections::refresh() {
    const Guidance& guidance = steps_.guidance();
    lead_->setText(QString::fromStdString(guidance.lead));
    // The caution sits outside the card, so it and the lead are brought up to date even when there
    // are no steps.
    caution_->setVisible(guidance.caution.has_value());
    caution_->setText(QString::fromStdString(guidance.caution.value_or(std::string())));

    const GuidanceStep* step = steps_.current();
    card_->setVisible(step != nullptr);
    // Without steps the hidden card keeps its old contents; the lines below need a step to read
    // from.
    if (step == nullptr) {
        return;
    }
    header_->setText(Eyebrow::displayText(QString::fromStdString(steps_.header())));
    // The member is a plain QWidget because Pips is known only in this file. The cast holds as
    // long as buildCard puts nothing but a Pips there.
    static_cast<Pips*>(pips_)->setLit(steps_.pips());
    instruction_->setText(QString::fromStdString(step->text));
    figure_->setVisible(step->figure.has_value());
    // A step without a figure leaves the old one set on the hidden widget; the next step that has
    // a figure replaces it.
    if (step->figure) {
        figure_->setFigure(*step->figure);
    }
    note_->setVisible(step->note.has_value());
    note_->setText(QString::fromStdString(step->note.value_or(std::string())));

    // Focus leaves a button that disappears for the one that takes its place.
    const QWidget* focused = window()->focusWidget();
    const bool hadFocus = focused == action_ || focused == next_ || focused == back_;
    const DirectionsSteps::Controls controls = steps_.controls();
    action_->setVisible(controls.action.has_value());
    if (controls.action) {
        action_->setText(QString::fromStdString(DirectionsSteps::actionTitle(*controls.action)));
    }
    next_->setVisible(controls.next);
    back_->setVisible(controls.back);
    // isHidden tells whether the button itself was hidden, so the test also works while the window
    // is not on screen, when isVisible would be false for every button.
    if (hadFocus && (focused == nullptr || focused->isHidden())) {
        // The first button still shown takes the focus, in the order they stand. Pressing Next to
        // reach a last step without an action hides Next, so Back gets it; pressing Back to the
        // first step hides Back, so the action or Next gets it. If none is shown, no focus is set.
        for (EmberGlassButton* button : {action_, next_, back_}) {
            if (!button->isHidden()) {
                button->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

}  // namespace kestrova::app
