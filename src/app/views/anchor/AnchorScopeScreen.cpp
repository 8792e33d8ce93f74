/*
 * Shows how far the Anchor reaches as two chips and carries a click on one of them through to the
 * model. What the chips say, whether they are enabled and what a click leads to all come from
 * AnchorScopeRows, worked out from the model's state and now. choose() returns, calls
 * setAnchorScope() at once, or opens a question whose finish handler makes that same call.
 * refresh() brings the widgets in line with the model; it runs once at construction and is handed
 * to ShownRefresh for later state and clock signals.
 */
#include "app/views/anchor/AnchorScopeScreen.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/model/AppModel.h"
#include "app/views/anchor/AnchorControls.h"
#include "app/views/anchor/AnchorScreen.h"
#include "app/views/help/HelpText.h"
#include "app/views/sheetkit/AlertWords.h"
#include "app/views/sheetkit/ShownRefresh.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/QtText.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

namespace {

using AnchorScopeRows::Scope;

QFont chipFont() {
    return EmberFont::font(EmberFont::emberBody(12, EmberFont::BodyWeight::semibold));
}

}  // namespace

// --- Chip ------------------------------------------------------------------------------

ScopeChip::ScopeChip(const AnchorScopeRows::Chip& chip, QWidget* parent) : QAbstractButton(parent) {
    // This has to come before setChip(): setChecked() does nothing on a button that is not
    // checkable.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setChip(chip);
}

// paintEvent() takes its colours from chip_ but its words from the button's text, so both are set
// together here.
void ScopeChip::setChip(const AnchorScopeRows::Chip& chip) {
    chip_ = chip;
    setText(qt(chip.title));
    setAccessibleName(text());
    // The selected chip reads as checked to assistive technology; the other as not.
    setChecked(chip.selected);
    setEnabled(chip.enabled);
    update();
}

// Measured with the font paintEvent() uses and rounded up so that a fraction of a pixel is not cut
// off. A title 70.3 wide gives 70.3 + 2 * 10 = 90.3, so 91.
QSize ScopeChip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * cornerRadius)),
            int(std::ceil(metrics.height() + 2 * verticalPadding))};
}

QSize ScopeChip::minimumSizeHint() const {
    return sizeHint();
}

void ScopeChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A chip that cannot be pressed is dimmed, the selected one still plainly amber.
    if (!isEnabled()) {
        painter.setOpacity(0.55);
    }
    const QRectF frame(rect());
    QPainterPath pill;
    pill.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(pill, chip_.selected ? Ember::amber() : QColor(255, 255, 255, 15));
    if (!chip_.selected) {
        QPainterPath edge;
        // A 1 pixel stroke is centred on its path, so the path moves in by half a pixel to stay
        // inside the widget. The radius drops by the same half, to 9.5, to keep the curve parallel
        // to the pill.
        edge.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                            cornerRadius - 0.5);
        painter.strokePath(edge, QPen(Ember::cardBorder(), 1));
    }
    painter.setFont(chipFont());
    painter.setPen(chip_.selected ? Ember::ground() : Ember::muted());
    painter.drawText(frame, Qt::AlignCenter, text());
    // The focus ring is given the widget, not this painter, and Qt allows one active painter on a
    // widget at a time, so this one ends first.
    painter.end();
    if (hasFocus()) {
        paintFocusRing(*this, cornerRadius, chip_.selected ? Ember::amber() : QColor());
    }
}

// --- Screen ----------------------------------------------------------------------------

AnchorScopeScreen::AnchorScopeScreen(AppModel& model, std::function<void()> onBack, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* card = new EmberCard;
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(12, 12, 12, 12);
    chipRow->setSpacing(6);
    const auto chips = AnchorScopeRows::chips(model_.state().config.anchor, model_.now());
    for (std::size_t i = 0; i < chips.size(); ++i) {
        chips_[i] = new ScopeChip(chips[i], card);
        // The scope is captured once, here. A later refresh() fills the chips by position, so a
        // click matches its chip only while chips() keeps the same order.
        connect(chips_[i], &QAbstractButton::clicked, this,
                [this, scope = chips[i].scope] { choose(scope); });
        chipRow->addWidget(chips_[i], 1);
    }
    column->addLayout(chipRow);
    column->addWidget(new CardDivider(card));
    explanation_ =
        new HelpText({}, EmberFont::emberBody(12, EmberFont::BodyWeight::regular), Ember::muted());
    explanation_->setContentsMargins(12, 11, 12, 11);
    column->addWidget(explanation_);

    frame_ = new AnchorScreen(qt(AnchorScopeRows::title), QString(), std::move(onBack), card, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    // The clock matters as well as the state, because the lead and the chips depend on whether the
    // Anchor holds now.
    auto* shown = new ShownRefresh(*this, [this] { refresh(); });
    for (auto changed : {&AppModel::stateChanged, &AppModel::nowChanged}) {
        connect(&model_, changed, shown, &ShownRefresh::changed);
    }
    // The lead and the explanation were built empty above, and this first call fills them.
    refresh();
}

AnchorScopeScreen::~AnchorScopeScreen() {
    // Closed while this screen is whole, so its answer handler never sees half of it.
    delete confirmation_.data();
}

void AnchorScopeScreen::refresh() {
    const AnchorProfile& anchor = model_.state().config.anchor;
    const Date now = model_.now();
    frame_->setLead(qt(AnchorScopeRows::lead(anchor, now)));
    const auto chips = AnchorScopeRows::chips(anchor, now);
    for (std::size_t i = 0; i < chips.size(); ++i) {
        // The whole row is compared, so a clock signal that alters nothing does not touch the
        // chip.
        if (!(chips_[i]->chip() == chips[i])) {
            chips_[i]->setChip(chips[i]);
        }
    }
    const QString explanation = qt(AnchorScopeRows::explanation(anchor.scope));
    if (explanation_->text() != explanation) {
        explanation_->setText(explanation);
    }
}

ScopeChip* AnchorScopeScreen::chip(Scope scope) const {
    for (ScopeChip* chip : chips_) {
        if (chip->chip().scope == scope) {
            return chip;
        }
    }
    return nullptr;
}

QString AnchorScopeScreen::explanation() const {
    return explanation_->text();
}

// The outcome is worked out from the state and now at the moment of the click, not from what the
// chip last showed, so a chip not yet redrawn does not decide anything.
void AnchorScopeScreen::choose(Scope scope) {
    switch (AnchorScopeRows::click(model_.state().config.anchor, scope, model_.now())) {
        case AnchorScopeRows::Click::nothing:
            return;
        case AnchorScopeRows::Click::switchNow:
            model_.setAnchorScope(scope);
            return;
        case AnchorScopeRows::Click::ask:
            ask(scope);
            return;
    }
}

void AnchorScopeScreen::ask(Scope scope) {
    // One question at a time: a second would overwrite switchingTo_, and an answer to the first
    // would then switch to the wrong scope.
    if (confirmation_) {
        return;
    }
    switchingTo_ = scope;
    const AnchorScopeRows::Confirmation words = AnchorScopeRows::confirmation(scope);
    auto* box = new QMessageBox(this);
    // The box frees itself once closed, and the QPointer in confirmation_ turns null if it is
    // destroyed any other way.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    AlertWords::put(*box, qt(words.title), qt(words.message));
    QPushButton* confirm = box->addButton(qt(words.confirm), QMessageBox::AcceptRole);
    QPushButton* keep = box->addButton(qt(words.keep), QMessageBox::RejectRole);
    // Return keeps the list: starting it again is the step to take on purpose.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(box, &QMessageBox::finished, this, [this, box, confirm] {
        // The scope is taken out and both members are cleared before the model is called, so
        // anything that call sets off sees no open question. The box still exists at this point,
        // so waiting for the QPointer to clear would make ask() turn away a new question.
        const std::optional<Scope> asked = switchingTo_;
        switchingTo_.reset();
        confirmation_ = nullptr;
        // The model reloads the state and refuses on its own if the Anchor dropped
        // while the question was open.
        if (box->clickedButton() == confirm && asked) {
            model_.setAnchorScope(*asked);
        }
    });
    confirmation_ = box;
    SheetQueue::alert(box);
}

}  // namespace kestrova::app
