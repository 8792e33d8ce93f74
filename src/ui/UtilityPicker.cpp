/*
 * Draws the tier card and runs the move from one chosen chip to the next. A click on a chip or on
 * the offer ends in pick, which shows the tier through present and then tells the caller; the
 * setters go through present alone. present rebuilds face_, which holds the texts, and sets from_,
 * selection_ and progress_, from which selected derives how far a chip's colours are blended.
 * geometry works out the layout from a width and face_, and sizing, child placement and painting
 * share it, so face_ has to be refreshed before any of them runs.
 */
#include "ui/FocusRing.h"
#include "ui/UtilityPicker.h"

#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "foundation/Spring.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/ReduceMotion.h"
#include "ui/SuggestionOffer.h"
#include "ui/TextBlock.h"

namespace kestrova {

namespace {

// springEase and springMs both read this one spring, so the curve and its duration change
// together.
constexpr Spring pickSpring{0.5, 0.85};

// Qt's easing curves take a plain function, so the spring is fixed here; the animation
// runs for the spring's settling time, which maps onto progress 0 ... 1.
qreal springEase(qreal progress) {
    // Lands on exactly 1, whatever value the spring has at its settling time.
    if (progress >= 1) {
        return 1;
    }
    return pickSpring.progress(progress * pickSpring.settlingSeconds());
}

int springMs() {
    // Worked out once and rounded to whole milliseconds, the unit setDuration takes: 0.8 seconds
    // would give 800.
    static const int ms = int(std::lround(pickSpring.settlingSeconds() * 1000));
    return ms;
}

// Keeps red, green and blue, so the two ends of a blend differ in alpha alone and the hairline
// fades without drifting towards another hue.
QColor transparent(const QColor& color) {
    QColor clear = color;
    clear.setAlphaF(0);
    return clear;
}

// The value indexes chips_ directly, so it has to lie between 0 and 3.
std::size_t slot(Utility utility) {
    return std::size_t(utility.value());
}

}  // namespace

// --- Chip.

UtilityPicker::Chip::Chip(UtilityPicker& picker, Utility utility)
    : QAbstractButton(&picker), picker_(picker), utility_(utility) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(false);
    // The label is read once, so the picker must have built its face before it creates a chip; a
    // later face does not relabel it.
    setText(QString::fromStdString(picker.face().chips[slot(utility)].label));
    setAccessibleName(text());
    connect(this, &QAbstractButton::clicked, this, [this] { picker_.pick(utility_); });
}

// Goes from a faint white wash to the tier's own tone as the chip becomes selected, and back as it
// is left.
QColor UtilityPicker::Chip::fillColor() const {
    const QColor resting = QColor::fromRgbF(1, 1, 1, float(chipFillOpacity));
    return Ember::mixed(resting, toneColor(UtilityPickerFace::toneOf(utility_)),
                 picker_.selected(utility_));
}

QColor UtilityPicker::Chip::textColor() const {
    return Ember::mixed(Ember::muted(), Ember::ground(), picker_.selected(utility_));
}

QColor UtilityPicker::Chip::borderColor() const {
    return Ember::mixed(Ember::cardBorder(), transparent(Ember::cardBorder()), picker_.selected(utility_));
}

QSize UtilityPicker::Chip::sizeHint() const {
    const QFontMetricsF metrics(chipFont());
    // The padding counts on all four sides, and rounding up keeps fractional font metrics from
    // clipping the label.
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * chipPadding)),
            int(std::ceil(metrics.height() + 2 * chipPadding))};
}

void UtilityPicker::Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF frame(rect());
    QPainterPath shape;
    shape.addRoundedRect(frame, chipRadius, chipRadius);
    painter.fillPath(shape, fillColor());
    const QColor border = borderColor();
    if (border.alphaF() > 0) {
        // Drawn inside the shape: half the line in from the edge.
        QPainterPath line;
        line.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), chipRadius - 0.5,
                            chipRadius - 0.5);
        painter.strokePath(line, QPen(border, 1));
    }
    painter.setFont(chipFont());
    painter.setPen(textColor());
    // Too narrow a chip ends its label with an ellipsis rather than cutting letters.
    const QString shown =
        QFontMetricsF(chipFont()).elidedText(text(), Qt::ElideRight, frame.width() - 4);
    // The label was cut to the width less 4, which leaves 2 on each side when centred: a chip 80
    // wide shows up to 76 of text.
    painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, shown);
    if (FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, frame, chipRadius, fillColor());
    }
}

// --- Picker.

UtilityPicker::UtilityPicker(Utility selection, std::int64_t baseDelayHours,
                             std::optional<Utility> suggestion,
                             std::function<void(Utility)> onChange, QWidget* parent)
    : EmberCard(parent),
      selection_(selection),
      from_(selection),
      baseDelayHours_(baseDelayHours),
      suggestion_(suggestion),
      onChange_(std::move(onChange)),
      face_(UtilityPickerFace::of(selection, baseDelayHours, suggestion)) {
    // The texts wrap, so the card's height depends on its width, and the policy announces that to
    // layouts.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const Utility utility : Utility::allCases) {
        chips_[slot(utility)] = new Chip(*this, utility);
    }
    // The text stays empty until present fills it in. The callback reads suggestion_ at the click,
    // so a later setSuggestion needs no new wiring.
    offer_ = new SuggestionOffer(
        QString(),
        [this] {
            if (suggestion_) {
                pick(*suggestion_);
            }
        },
        this);
    QEasingCurve curve;
    curve.setCustomType(&springEase);
    animation_.setEasingCurve(curve);
    animation_.setDuration(springMs());
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    // Only the chips follow progress_; the card's texts have already changed when the move starts.
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        for (Chip* each : chips_) {
            each->update();
        }
    });
    // Reaching the end brings the state to rest. Stopping early does not emit finished, which is
    // why present sets both fields itself.
    connect(&animation_, &QAbstractAnimation::finished, this, [this] {
        from_ = selection_;
        progress_ = 1;
    });
    // Comes last because present uses the chips and the offer row created above.
    present(selection, false);
}

const QColor& UtilityPicker::toneColor(UtilityPickerFace::Tone tone) {
    switch (tone) {
        case UtilityPickerFace::Tone::moss:
            return Ember::moss();
        case UtilityPickerFace::Tone::cream:
            return Ember::cream();
        case UtilityPickerFace::Tone::pending:
            return Ember::pending();
        case UtilityPickerFace::Tone::ember:
            return Ember::ember();
    }
    // Reached only by a value outside the four cases.
    return Ember::cream();
}

QFont UtilityPicker::chipFont() {
    return EmberFont::font(EmberFont::emberBody(textSize, EmberFont::BodyWeight::semibold));
}

QFont UtilityPicker::descriptionFont() {
    return EmberFont::font(EmberFont::emberBody(textSize, EmberFont::BodyWeight::regular));
}

QFont UtilityPicker::delayFont() {
    return EmberFont::font(EmberFont::emberBody(textSize, EmberFont::BodyWeight::semibold));
}

UtilityPicker::Chip* UtilityPicker::chip(Utility utility) const {
    return chips_[slot(utility)];
}

// At progress 0.4 the new chip gives 0.4, the one being left 0.6 and the others 0. With from_
// equal to selection_ nothing is moving and the chosen chip gives 1.
double UtilityPicker::selected(Utility utility) const {
    if (utility == selection_) {
        return from_ == selection_ ? 1.0 : progress_;
    }
    return utility == from_ ? 1.0 - progress_ : 0.0;
}

// Does not call onChange_, so a caller may set the choice from its own callback without a loop. A
// move still running is cut short.
void UtilityPicker::setSelection(Utility selection) {
    present(selection, false);
}

void UtilityPicker::setSuggestion(std::optional<Utility> suggestion) {
    suggestion_ = suggestion;
    present(selection_, false);
}

// Shows the choice first, so selection() already answers with the new tier inside the callback.
// Picking the tier that is already chosen still calls onChange_.
void UtilityPicker::pick(Utility utility) {
    present(utility, true);
    if (onChange_) {
        onChange_(utility);
    }
}

void UtilityPicker::present(Utility selection, bool animated) {
    const Utility previous = selection_;
    selection_ = selection;
    face_ = UtilityPickerFace::of(selection_, baseDelayHours_, suggestion_);
    const QString offer = face_.offer ? QString::fromStdString(*face_.offer) : QString();
    offer_->setText(offer);
    offer_->setAccessibleName(offer);
    offer_->setVisible(face_.offer.has_value());
    setAccessibleName(QStringLiteral("Tier"));
    setAccessibleDescription(QString::fromStdString(face_.description + " " + face_.delayLine));

    // Ends a running move before its fields are rewritten. Going from A to B and on to C before B
    // has settled starts again with B as from_, so A drops to 0 at once.
    animation_.stop();
    if (animated && previous != selection && !ReduceMotion::isOn() && isVisible()) {
        from_ = previous;
        progress_ = 0;
        animation_.start();
    } else {
        from_ = selection_;
        progress_ = 1;
    }
    // A new sentence or offer can change the height the card wants, so the layout is told; place
    // then arranges the children at the present width without waiting for a resize.
    updateGeometry();
    place();
    for (Chip* each : chips_) {
        each->update();
    }
    update();
}

UtilityPicker::Geometry UtilityPicker::geometry(double width) const {
    Geometry result;
    // Never below 1, so the texts always have a positive width to wrap in.
    const double inner = std::max(1.0, width - 2 * inset);
    // Four chips share what three gaps leave: a width of 360 gives inner 336 and chips of (336 -
    // 18) / 4 = 79.5, the last one ending at 348, just inside the inset.
    const double chipWidth = std::max(0.0, (inner - 3 * chipSpacing) / 4);
    const double chipHeight = std::ceil(QFontMetricsF(chipFont()).height() + 2 * chipPadding);
    for (std::size_t i = 0; i < result.chips.size(); ++i) {
        result.chips[i] =
            QRectF(inset + double(i) * (chipWidth + chipSpacing), inset, chipWidth, chipHeight);
    }
    double y = inset + chipHeight + descriptionGap;
    const TextBlock description(QString::fromStdString(face_.description), descriptionFont(),
                                inner);
    result.description = QRectF(inset, y, inner, description.height());
    y = result.description.bottom() + delayGap;
    const TextBlock delay(QString::fromStdString(face_.delayLine), delayFont(), inner);
    result.delay = QRectF(inset, y, inner, delay.height());
    y = result.delay.bottom();
    // Without an offer neither its gap nor its row adds to the height, and the rectangle stays
    // empty.
    if (face_.offer) {
        y += offerGap;
        result.offer = QRectF(inset, y, inner, offer_->heightForWidth(int(inner)));
        y = result.offer.bottom();
    }
    result.height = y + bottomPadding;
    return result;
}

int UtilityPicker::heightForWidth(int width) const {
    return int(std::ceil(geometry(width).height));
}

QSize UtilityPicker::sizeHint() const {
    const int width = 360;
    return {width, heightForWidth(width)};
}

// All chips get the same width, so the widest label sets it for the four: a widest chip of 70
// gives 24 + 18 + 280 = 322.
QSize UtilityPicker::minimumSizeHint() const {
    int chipsWidth = 0;
    for (const Chip* each : chips_) {
        chipsWidth = std::max(chipsWidth, each->sizeHint().width());
    }
    const int width = int(2 * inset + 3 * chipSpacing) + 4 * chipsWidth;
    return {width, heightForWidth(width)};
}

void UtilityPicker::place() {
    const Geometry placed = geometry(width());
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        chips_[i]->setGeometry(placed.chips[i].toAlignedRect());
    }
    // A hidden offer keeps its last geometry, as there is no rectangle to give it.
    if (face_.offer) {
        offer_->setGeometry(placed.offer.toAlignedRect());
    }
}

void UtilityPicker::resizeEvent(QResizeEvent* event) {
    place();
    EmberCard::resizeEvent(event);
}

void UtilityPicker::paintEvent(QPaintEvent* event) {
    // The base card paints first so that the texts lie on top of it. The chips and the offer are
    // child widgets and paint themselves.
    EmberCard::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const Geometry placed = geometry(width());
    const double inner = placed.description.width();
    painter.setPen(Ember::muted());
    TextBlock(QString::fromStdString(face_.description), descriptionFont(), inner)
        .draw(painter, placed.description.topLeft());
    painter.setPen(toneColor(face_.delayTone));
    TextBlock(QString::fromStdString(face_.delayLine), delayFont(), inner)
        .draw(painter, placed.delay.topLeft());
}

}  // namespace kestrova
