/*
 * Shows a guide as a card of step rows, with the caller's action under the live one and an
 * optional footnote below. followModel() turns model signals into setGuide() calls, which update
 * the rows in place while the step titles match and otherwise go through build(). placeAction()
 * then moves the one action widget to the live row, and placeFootnote() renews the footnote. The
 * action changes parent as it moves, so it must be taken out of a row before that row is deleted.
 * Each row fades its own opacity when its content asks for another.
 */
#include "app/views/guide/GuideCard.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/model/AppModel.h"
#include "app/views/help/HelpText.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/Footnote.h"
#include "ui/ReduceMotion.h"
#include "ui/SectionLabel.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

QColor color(GuideTone tone) {
    switch (tone) {
        case GuideTone::moss:
            return Ember::moss();
        case GuideTone::amber:
            return Ember::amber();
        case GuideTone::white:
            return Qt::white;
        case GuideTone::cardBorder:
            return Ember::cardBorder();
        case GuideTone::ground:
            return Ember::ground();
        case GuideTone::faint:
            // Leaves the switch for the shared return below, which also answers a value outside
            // the enum.
            break;
    }
    return Ember::faint();
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

// The 24-point round marker: checkmark on moss, number on amber, or number in a ring.
class GuideStepRow::Marker : public QWidget {
public:
    static constexpr int side = 24;

    explicit Marker(QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

    void setMarker(const GuideMarker& marker) {
        marker_ = marker;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, side, side);
        QColor fill = color(marker_.fill);
        // Scales the tone's own alpha instead of replacing it: opaque white at 0.07 ends at 0.07,
        // and a tone that is already translucent gets fainter still.
        fill.setAlphaF(fill.alphaF() * marker_.fillOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(circle);
        if (marker_.ringWidth > 0) {
            // Inside the edge, so the ring never reaches past the circle.
            const double inset = marker_.ringWidth / 2;
            // A pen straddles its path, so a ring 1 wide is inset by 0.5 and its outer edge lands
            // on the 24-point circle.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(color(marker_.ring), marker_.ringWidth));
            painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
        }
        if (marker_.checkmark) {
            const QRectF symbol(circle.center() - QPointF(5.5, 5.5), QSizeF(11, 11));
            Symbols::paint(painter, symbol, "checkmark", color(marker_.content),
                           Symbols::Weight::bold);
        } else {
            painter.setFont(EmberFont::font(EmberFont::plain("GeistMono-Medium", 11)));
            painter.setPen(color(marker_.content));
            painter.drawText(circle, Qt::AlignCenter, text(marker_.number));
        }
    }

private:
    // Gives paintEvent() a complete marker to draw even before setMarker() is called.
    GuideMarker marker_ = guideMarker(GuideStepState::later, 1);
};

GuideStepRow::GuideStepRow(const GuideStepRowContent& content, QWidget* parent)
    : QWidget(parent), content_(content), marker_(new Marker(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(marker_, 0, Qt::AlignTop);
    column_ = new QVBoxLayout;
    column_->setSpacing(3);
    title_ = new HelpText(text(content.title), EmberFont::emberDisplaySmall(13.5), Ember::cream());
    detail_ =
        new HelpText(text(content.detail),
                     EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular), Ember::muted());
    column_->addWidget(title_);
    column_->addWidget(detail_);
    row->addLayout(column_, 1);
    // The widget owns the effect. applyOpacity() casts graphicsEffect() back to this type without
    // a check, so no other effect may be installed on the row.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    // Close to the card's spring (0.3 s, damping 0.85), which barely overshoots.
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(fadeMilliseconds);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyOpacity(value.toDouble()); });
    // Has to follow the lines above: it uses the marker, both texts, the effect and the animation.
    setContent(content);
}

void GuideStepRow::applyOpacity(double opacity) {
    // Records the value on every animation tick, so opacity_ tells where a fade stands even
    // halfway.
    opacity_ = opacity;
    auto* effect = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    effect->setOpacity(opacity);
    // An effect at full opacity would only cost a redraw through a pixmap.
    effect->setEnabled(opacity < 1);
}

void GuideStepRow::setContent(const GuideStepRowContent& content) {
    const bool firstContent = !shown_;
    shown_ = true;
    content_ = content;
    marker_->setMarker(content.marker);
    title_->setText(text(content.title));
    detail_->setText(text(content.detail));
    // Stopping first keeps an old fade from overwriting the new target. opacity_ stays where it
    // was, so a fade from 0.55 to 1 cut off at 0.8 goes back from 0.8 without a jump.
    fade_->stop();
    // First content appears at its opacity at once, as there is nothing earlier to fade from. The
    // last test avoids running a fade between equal values.
    if (firstContent || ReduceMotion::isOn() || opacity_ == content.opacity) {
        applyOpacity(content.opacity);
    } else {
        fade_->setStartValue(opacity_);
        fade_->setEndValue(content.opacity);
        fade_->start();
    }
    setAccessibleName(text(content.accessibilityLabel));
}

void GuideStepRow::setAction(QWidget* action) {
    // Returning early leaves the widget untouched when the live step stays the same, which
    // preserves its focus.
    if (action_ == action) {
        return;
    }
    if (action_ != nullptr) {
        // Takes the widget out of the layout only: it remains a visible child of this row until
        // someone gives it a new parent or hides it.
        column_->removeWidget(action_);
        // The spacing placed above the action goes with it.
        delete column_->takeAt(column_->count() - 1);
    }
    action_ = action;
    if (action_ != nullptr) {
        // The layout adds its own spacing of 3 between the detail and the action, so 5 more makes
        // a gap of 8.
        column_->addSpacing(8 - column_->spacing());
        // Adding it to the column makes the row its parent. It may arrive hidden, hence the show()
        // that follows.
        column_->addWidget(action_, 0, Qt::AlignLeft);
        action_->show();
    }
}

GuideCard::GuideCard(const HalfGuide& guide, QWidget* action, QWidget* parent)
    : QWidget(parent),
      content_(guideCardContent(guide)),
      action_(action),
      layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(new SectionLabel(text(content_.header), this));
    card_ = new EmberCard(this);
    cardLayout_ = new QVBoxLayout(card_);
    cardLayout_->setContentsMargins(0, 0, 0, 0);
    cardLayout_->setSpacing(0);
    layout_->addWidget(card_);
    // The footnote sits 8 points under the card.
    footnoteHolder_ = new QWidget(this);
    auto* holderLayout = new QVBoxLayout(footnoteHolder_);
    holderLayout->setContentsMargins(0, 8, 0, 0);
    layout_->addWidget(footnoteHolder_);
    if (action_ != nullptr) {
        // Ownership passes to the card here, and the action stays hidden until a live row takes
        // it.
        action_->setParent(this);
        action_->hide();
    }
    build();
}

void GuideCard::build() {
    for (GuideStepRow* row : rows_) {
        row->setAction(nullptr);
    }
    // The rows go; the caller's action stays.
    if (action_ != nullptr) {
        action_->hide();
        // Deleting a row deletes its children, so the action must belong to the card before the
        // loop below runs.
        action_->setParent(this);
    }
    // takeAt() hands over the layout item but not its widget's lifetime, so both are deleted,
    // dividers included.
    while (QLayoutItem* item = cardLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_.clear();
    for (const GuideStepRowContent& row : content_.rows) {
        if (!rows_.empty()) {
            cardLayout_->addWidget(new CardDivider(card_));
        }
        rows_.push_back(new GuideStepRow(row, card_));
        cardLayout_->addWidget(rows_.back());
    }
    // Needs the new rows in place, since it looks them up by the live index.
    placeAction();
    placeFootnote();
}

void GuideCard::setGuide(const HalfGuide& guide) {
    GuideCardContent next = guideCardContent(guide);
    // Steps count as the same when their number and titles agree in order; a changed detail or
    // state is left to setContent().
    bool sameSteps = next.rows.size() == content_.rows.size();
    for (std::size_t i = 0; sameSteps && i < next.rows.size(); ++i) {
        sameSteps = next.rows[i].title == content_.rows[i].title;
    }
    const bool sameFootnote = next.footnote == content_.footnote;
    // The comparisons above need the old content, and build() and the place functions read the new
    // one, so the swap belongs between them.
    content_ = std::move(next);
    if (!sameSteps) {
        build();
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->setContent(content_.rows[i]);
    }
    placeAction();
    if (!sameFootnote) {
        placeFootnote();
    }
}

void GuideCard::placeAction() {
    if (action_ == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Without a live step the optional is empty and differs from every index, so all rows let
        // go. Otherwise the previous holder drops the action and its spacing before the new row
        // takes it.
        if (content_.liveIndex != i) {
            rows_[i]->setAction(nullptr);
        }
    }
    if (content_.liveIndex) {
        rows_[*content_.liveIndex]->setAction(action_);
    } else {
        action_->setParent(this);
        action_->hide();
    }
}

void GuideCard::placeFootnote() {
    // A deleted widget leaves its layout by itself. The pointer is cleared so that footnote()
    // reports none when no new one is made.
    delete footnote_;
    footnote_ = nullptr;
    // Hiding the holder also removes its 8-point top margin from the card's height.
    footnoteHolder_->setVisible(content_.footnote.has_value());
    if (content_.footnote) {
        footnote_ =
            new Footnote(text(*content_.footnote), Footnote::Alignment::leading, footnoteHolder_);
        footnoteHolder_->layout()->addWidget(footnote_);
    }
}

HalfGuide guideFor(Half half, const AppModel& model) {
    return guideFor(half, model.state().config, model.finishedGuides().contains(half),
                    model.hasKey());
}

void followModel(GuideCard& card, const AppModel& model, Half half) {
    // Card and model are held by reference. The card is the context of each connection, so its end
    // drops them, just as the model's does as sender.
    const auto refresh = [&card, &model, half] { card.setGuide(guideFor(half, model)); };
    QObject::connect(&model, &AppModel::stateChanged, &card, refresh);
    QObject::connect(&model, &AppModel::finishedGuidesChanged, &card, refresh);
    QObject::connect(&model, &AppModel::hasKeyChanged, &card, refresh);
    // Brings the card up to date at once, without waiting for a first signal.
    refresh();
}

}  // namespace kestrova::app
