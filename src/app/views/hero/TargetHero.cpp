/*
 * Lays out one target's card once and afterwards only updates it. The constructor builds the glass
 * on the left and the column of text on the right; `show` compares each new card with the one kept
 * in `card_` and touches the costlier parts only where they differ. `setBig` switches the large
 * line between its countdown and quiet looks. The glass's glow is painted by the card itself, in
 * `paintEvent`.
 */
#include "app/views/hero/TargetHero.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/views/sheetkit/HomeTint.h"
#include "ui/ElidedLabel.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Eyebrow.h"
#include "ui/HourglassColors.h"
#include "ui/KindTile.h"
#include "ui/LineHolder.h"
#include "ui/LivingHourglass.h"

namespace kestrova::app {

namespace {

template <class Label = QLabel>
Label* label(const EmberFont::TextStyle& style, const QColor& color, QWidget* parent) {
    auto* made = new Label(parent);
    // Names and addresses are data: without this QLabel would guess the format and could read a
    // tag-like name as rich text.
    made->setTextFormat(Qt::PlainText);
    // Inside the pager's button a label would take the button's text role.
    made->setForegroundRole(QPalette::WindowText);
    made->setFont(EmberFont::font(style));
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    return made;
}

// Setting a palette makes the label repaint, so an unchanged colour is skipped; `show` may run on
// every tick of the countdown.
void setColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) != color) {
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    }
}

void setText(QLabel* label, const std::string& text) {
    const QString shown = QString::fromStdString(text);
    if (label->text() != shown) {
        label->setText(shown);
    }
}

EmberFont::TextStyle countdownStyle() {
    return EmberFont::emberNumerals(42);
}

EmberFont::TextStyle quietStyle() {
    return {"GeistMono-Medium", 30, -0.6, false};
}

}  // namespace

// Members are initialized in the order the header declares them. `bigHolder_` must stay ahead of
// `big_`, which is created as its child.
TargetHero::TargetHero(AppLookup lookup, QWidget* parent)
    : QWidget(parent),
      hourglass_(new LivingHourglass({}, this)),
      eyebrow_(label(EmberFont::eyebrow(10), Ember::cream(), this)),
      tile_(new KindTile(TargetKind(), 28, std::move(lookup), this)),
      name_(label<ElidedLabel>(EmberFont::emberDisplay(26), Ember::cream(), this)),
      bigSpace_(new QWidget(this)),
      bigHolder_(new LineHolder(this)),
      big_(label(countdownStyle(), Ember::cream(), bigHolder_)),
      sub_(label(EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular), Ember::muted(), this)),
      address_(
          label<ElidedLabel>(EmberFont::emberBody(10.5, EmberFont::BodyWeight::regular), Ember::faint(), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(18);

    hourglass_->setFixedSize(glassWidth, glassHeight);
    hourglass_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(hourglass_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(eyebrow_);
    auto* title = new QHBoxLayout;
    title->setContentsMargins(0, 4, 0, 0);
    title->setSpacing(10);
    title->addWidget(tile_, 0, Qt::AlignVCenter);
    title->addWidget(name_, 1, Qt::AlignVCenter);
    column->addLayout(title);
    bigSpace_->setFixedHeight(6);
    column->addWidget(bigSpace_);
    bigHolder_->hold(big_);
    column->addWidget(bigHolder_);
    column->addSpacing(6);
    sub_->setWordWrap(true);
    column->addWidget(sub_);
    column->addSpacing(2);
    column->addWidget(address_);
    row->addLayout(column, 1);

    // An ignored width keeps a long name or address from forcing the card wider: each line takes
    // what the column gives it. The casts give the list a single element type.
    for (QLabel* line : {eyebrow_, static_cast<QLabel*>(name_), big_, sub_, static_cast<QLabel*>(address_)}) {
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // The explanation wraps, so its height has to be free to grow, unlike that of the single
    // lines.
    sub_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// Hides `QWidget::show()` for callers that hold a TargetHero; `setVisible(true)` still makes the
// widget visible.
void TargetHero::show(const HeroRows::Card& card) {
    // `shown_` is needed because a first card equal to the default `card_` would otherwise return
    // here with nothing set up.
    if (shown_ && card == card_) {
        return;
    }
    const bool first = !shown_;
    shown_ = true;
    if (first || card.glass != card_.glass) {
        hourglass_->setState(card.glass);
        QColor glow =
            card.glass.glow ? HourglassColors::glow(*card.glass.glow) : QColor(Qt::transparent);
        // Without a glow the shadow is set to fully transparent rather than skipped, so the glow
        // of the previous card does not linger.
        glow.setAlphaF(card.glass.glow ? 0.4f : 0.0f);
        hourglass_->setShadow(glow, glowBlurRadius);
    }
    setText(eyebrow_,
            Eyebrow::displayText(QString::fromStdString(card.line.eyebrow)).toStdString());
    setColor(eyebrow_, homeColor(card.line.tint));
    if (first || card.kind != card_.kind) {
        tile_->setKind(card.kind);
    }
    name_->setName(QString::fromStdString(card.name));
    setBig(card.line.big, card.bigText, first);
    setText(sub_, card.line.sub);
    // At most two lines of explanation.
    sub_->setMaximumHeight(2 * sub_->fontMetrics().lineSpacing());
    address_->setName(QString::fromStdString(card.address));
    // Stored last: the comparisons above and the one in `setBig` need the previous card.
    card_ = card;
}

void TargetHero::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A parent paints before its children, so the glow lies under the glass and can spread past
    // the glass's own rectangle, where the child could not draw.
    hourglass_->paintShadow(painter);
}

void TargetHero::setBig(const HeroRows::Big& big, const std::string& text, bool first) {
    const bool countdown = std::holds_alternative<HeroRows::Countdown>(big);
    // Font, colour and gap change only when the line switches between countdown and word. A tick
    // from one countdown to the next replaces just the text.
    if (first || countdown != std::holds_alternative<HeroRows::Countdown>(card_.line.big)) {
        big_->setFont(EmberFont::font(countdown ? countdownStyle() : quietStyle()));
        setColor(big_, countdown ? Ember::cream() : Ember::muted());
        bigSpace_->setFixedHeight(countdown ? 6 : 10);
    }
    setText(big_, text);
    // Called after font and text are both settled, so the holder works from the final line.
    bigHolder_->follow();
}

}  // namespace kestrova::app
