/*
 * Implements the small controls the settings cards are made of: a coloured label, a painted
 * switch, a painted chip, and two rows that place a title beside a switch or a value. The switch
 * and the chip follow the same path: a press only runs the callback, and the look changes when the
 * owner calls setOn() with the new state. Because setOn() never runs the callback, bringing a
 * control in line with the model cannot start another change. Widgets are created without a parent
 * and get one when a row's layout takes them in.
 */
#include "app/views/settings/SettingsControls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"

namespace kestrova::app {

const QColor& settingsColor(SettingsRows::Tint tint) {
    using Tint = SettingsRows::Tint;
    switch (tint) {
        case Tint::cream: return Ember::cream();
        case Tint::muted: return Ember::muted();
        case Tint::faint: return Ember::faint();
        case Tint::ember: return Ember::ember();
        case Tint::pending: return Ember::pending();
        case Tint::moss: return Ember::moss();
        case Tint::amber: return Ember::amber();
    }
    // Reached only by a value outside the enum, since each named tint returns above.
    return Ember::cream();
}

QLabel* settingsLabel(const QString& text, double size, const QColor& color, bool wraps,
                      const char* face) {
    // The label has no parent yet, so the caller owns it until a layout or a parent takes it.
    auto* label = new QLabel(text);
    // QLabel guesses the format by default; forcing plain text shows characters such as < and & as
    // typed instead of reading them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(EmberFont::font(EmberFont::plain(face, size)));
    label->setWordWrap(wraps);
    setLabelColor(*label, color);
    return label;
}

// --- SettingsSwitch ------------------------------------------------------------------------

SettingsSwitch::SettingsSwitch(const QString& label, std::function<void(bool)> changed,
                               QWidget* parent)
    : QAbstractButton(parent) {
    setAccessibleName(label);
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // A fixed policy makes a layout give exactly sizeHint(), which is why paintEvent() can draw
    // from the track constants instead of rect().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // on_ is read at the time of the press, so the callback gets the opposite of what is shown
    // then. on_ itself is left alone: if the change is refused and no setOn() follows, the switch
    // still shows the old position.
    connect(this, &QAbstractButton::clicked, this,
            [this, changed = std::move(changed)] { changed(!on_); });
}

void SettingsSwitch::setOn(bool on) {
    if (on == on_) {
        return;
    }
    on_ = on;
    update();
}

QSize SettingsSwitch::sizeHint() const {
    return {trackWidth, trackHeight};
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the antialiased edge inside the widget: 34 by 20 gives a 33 by 19
    // track with a radius of 9.5.
    const QRectF track(0.5, 0.5, trackWidth - 1, trackHeight - 1);
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(on_ ? Ember::ember() : QColor(255, 255, 255, 38));
    painter.drawRoundedRect(track, radius, radius);
    // Leaves a gap of 2 above and below, so a 19 high track gets a knob of 15. Its left edge is at
    // 2.5 when off and at 33.5 - 2 - 15 = 16.5 when on.
    const double knob = track.height() - 4;
    const double x = on_ ? track.right() - 2 - knob : track.left() + 2;
    // Disabling fades the knob alone; the track keeps its colour, so the position can still be
    // read.
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(255, 255, 255, 120));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (FocusRing::showsOn(*this)) {
        // The off state has no accent colour to offer, so it passes a default QColor, which is
        // invalid.
        FocusRing::paint(painter, track, radius, on_ ? Ember::ember() : QColor());
    }
}

// --- SettingsChip --------------------------------------------------------------------------

SettingsChip::SettingsChip(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Set on the widget itself so that sizeHint() measures with the same font that paintEvent()
    // draws with; a different font in either would clip or misplace the title.
    setFont(EmberFont::font(EmberFont::emberBody(titleSize, EmberFont::BodyWeight::semibold)));
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void SettingsChip::setOn(bool on) {
    if (on == on_) {
        return;
    }
    on_ = on;
    // Assistive technology hears the chosen chip as selected.
    setCheckable(true);
    setChecked(on);
    setCheckable(false);
    update();
}

QSize SettingsChip::sizeHint() const {
    const QFontMetrics metrics(font());
    // Adds 12 on each side of the title and 7 above and below it.
    return {metrics.horizontalAdvance(text()) + 24, metrics.height() + 14};
}

void SettingsChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(on_ ? Qt::NoPen : QPen(Ember::cardBorder(), 1));
    painter.setBrush(on_ ? Ember::amber() : QColor(255, 255, 255, 15));
    painter.drawRoundedRect(pill, cornerRadius, cornerRadius);
    if (FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, pill, cornerRadius, on_ ? Ember::amber() : QColor());
    }
    painter.setPen(on_ ? Ember::ground() : Ember::muted());
    painter.setFont(font());
    // Centred in the full rect() rather than the inset pill; the inset is equal on all sides, so
    // both share one centre.
    painter.drawText(rect(), Qt::AlignCenter, text());
}

// --- Rows ----------------------------------------------------------------------------------

SwitchRow::SwitchRow(const QString& title, const QString& explanation,
                     std::function<void(bool)> changed, QWidget* parent)
    : QWidget(parent), switch_(new SettingsSwitch(title, std::move(changed))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(settingsLabel(title, 13, Ember::cream()));
    // With no explanation the label is never made, and explanation() returns null, so callers must
    // check it.
    if (!explanation.isEmpty()) {
        explanation_ = settingsLabel(explanation, 11.5, Ember::muted(), true);
        column->addWidget(explanation_);
    }
    // The column's labels get their parent here, when it joins a layout that belongs to a widget.
    // The stretch of 1 gives the text all the spare width, so a long explanation wraps while the
    // switch keeps its size.
    row->addLayout(column, 1);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
}

ValueRow::ValueRow(const QString& title, const QString& value, const QColor& color,
                   QWidget* parent)
    : QWidget(parent), value_(settingsLabel(value, 13, color)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->addWidget(settingsLabel(title, 13, Ember::cream()), 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(value_, 0, Qt::AlignVCenter);
}

// Takes the text and its colour together, so a new value cannot be left in the previous one's
// colour.
void ValueRow::setValue(const QString& value, const QColor& color) {
    value_->setText(value);
    setLabelColor(*value_, color);
}

}  // namespace kestrova::app
