/*
 * Builds a tinted card with a symbol and a wrapping sentence above two text buttons, one filled
 * and one plain. The sentence widget holds the symbol and text, and the card passes new content
 * down to it and reads its geometry back in card coordinates. Presses run through lambdas that
 * read onPrimary_ and onDismiss_ at the moment of the click, so the content and the actions can be
 * replaced separately while the same widgets stay in place.
 */
#include "ui/LinkNudge.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "core/kit/LinkTraffic.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/Symbols.h"
#include "ui/TextBlock.h"
#include "ui/TintedCard.h"

namespace kestrova {

namespace {

QFont buttonFont() {
    return EmberFont::font(
        EmberFont::emberBody(LinkNudge::buttonSize, EmberFont::BodyWeight::semibold));
}

// A plain text button: a title padded on every side, on a capsule when filled. The
// padded rectangle takes the press.
class NudgeButton : public QAbstractButton {
public:
    NudgeButton(const QString& title, QColor color, std::optional<QColor> fill, double padding)
        : color_(std::move(color)), fill_(std::move(fill)), padding_(padding) {
        setText(title);
        setFont(buttonFont());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        // Padding counts on both sides: a title 50.3 wide with a padding of 14 gives 78.3, rounded
        // up to 79. The height adds 7 above and 7 below for both buttons, so with their shared
        // font they come out equally tall.
        return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * padding_)),
                int(std::ceil(metrics.height() + 2 * 7))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // Set before anything is drawn, so a held button dims its capsule and its title together.
        if (isDown()) {
            painter.setOpacity(0.7);
        }
        const QRectF box(rect());
        if (fill_) {
            QPainterPath capsule;
            // A radius of half the height makes the ends full half circles: a box 30 high gets a
            // radius of 15.
            capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
            painter.fillPath(capsule, *fill_);
        }
        painter.setFont(font());
        painter.setPen(color_);
        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
        // Either test is enough to show the ring. ring_ learns of focus through the two focus
        // handlers below, which have to pass each event on to it.
        if (ring_.shows(*this) || FocusRing::showsOn(*this)) {
            QPainterPath capsule;
            capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
            // Back to full opacity, so the ring does not fade with a pressed button.
            painter.setOpacity(1);
            // A button without a fill passes an invalid colour, which tells it apart from any real
            // fill.
            FocusRing::paint(painter, capsule, fill_.value_or(QColor()));
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        ring_.follow(*event);
        // The base class still gets the event, as its own focus handling and repaint depend on it.
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        ring_.follow(*event);
        QAbstractButton::focusOutEvent(event);
    }

private:
    QColor color_;
    std::optional<QColor> fill_;
    double padding_;
    FocusRing ring_;
};

}  // namespace

// The symbol beside the first line of a sentence that wraps and grows, never cut:
// a word too long for the row breaks anywhere rather than widening the card.
class LinkNudge::Sentence : public QWidget {
public:
    Sentence() {
        setAttribute(Qt::WA_TranslucentBackground);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void set(const QString& symbol, const QString& text) {
        symbol_ = symbol;
        // Only the text can alter the height, as the symbol has a fixed size. An unchanged text
        // therefore skips the new layout, and a new symbol costs just a repaint.
        if (text != text_) {
            text_ = text;
            setAccessibleName(text_);
            updateGeometry();
        }
        update();
    }
    const QString& symbol() const { return symbol_; }
    const QString& text() const { return text_; }

    static QFont font() {
        return EmberFont::font(EmberFont::emberBody(textSize, EmberFont::BodyWeight::semibold));
    }
    static double textX() { return symbolSize + symbolSpacing; }
    TextBlock block(double width) const {
        // The text gets what is left beside the symbol and its gap. The lower bound of 1 keeps the
        // wrapping width positive when the widget is narrower than textX(), as it can be before
        // its first layout.
        return TextBlock(text_, font(), std::max(1.0, width - textX()));
    }
    // One unit down from the top of the text; the heights below add the same 1 so the symbol's
    // lower edge is not cut.
    QRectF symbolRect() const { return {0, 1, symbolSize, symbolSize}; }
    QRectF textRect() const {
        const TextBlock lines = block(width());
        // The rectangle of the wrapped lines themselves, which can be smaller than the widget;
        // symbolRect() and this are both in the sentence's own coordinates.
        return {textX(), 0, lines.width(), lines.height()};
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The taller of the text and the symbol decides, so a short or empty sentence still leaves
        // room for the symbol.
        return int(std::ceil(std::max(block(width).height(), symbolSize + 1)));
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }
    // Layouts ask heightForWidth() for the height at the width they give.
    QSize minimumSizeHint() const override {
        // The 40 is a small strip for text beside the symbol. It does not depend on the sentence,
        // so a long word cannot raise the card's minimum width.
        return {int(textX()) + 40, int(std::ceil(symbolSize + 1))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        Symbols::paint(painter, symbolRect(), symbol_.toStdString(), Ember::amber(),
                       Symbols::Weight::semibold);
        painter.setPen(Ember::amber());
        block(width()).draw(painter, QPointF(textX(), 0));
    }

private:
    QString symbol_;
    QString text_;
};

LinkNudge::LinkNudge(const QString& symbol, const QString& text, const QString& primaryTitle,
                     std::function<void()> onPrimary, std::function<void()> onDismiss,
                     QWidget* parent)
    : QWidget(parent),
      sentence_(new Sentence),
      primary_(new NudgeButton(primaryTitle, Ember::ground(), Ember::amber(), 14)),
      dismiss_(new NudgeButton(QString::fromUtf8(LinkTraffic::dismissTitle), Ember::muted(),
                               std::nullopt, 12)),
      onPrimary_(std::move(onPrimary)),
      onDismiss_(std::move(onDismiss)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Passes the sentence's dependence on width up to the card's parent; the column layout works
    // out the height from its rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(int(horizontalPadding), int(verticalPadding),
                               int(horizontalPadding), int(verticalPadding));
    column->setSpacing(int(rowSpacing));
    column->addWidget(sentence_);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(int(buttonSpacing));
    buttons->addWidget(primary_, 0, Qt::AlignVCenter);
    buttons->addWidget(dismiss_, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so both buttons keep their own size at the leading edge.
    buttons->addStretch(1);
    column->addLayout(buttons);
    sentence_->set(symbol, text);
    // An empty function is allowed and makes the press do nothing; calling it unchecked would
    // throw std::bad_function_call.
    connect(primary_, &QAbstractButton::clicked, this, [this] {
        if (onPrimary_) {
            onPrimary_();
        }
    });
    connect(dismiss_, &QAbstractButton::clicked, this, [this] {
        if (onDismiss_) {
            onDismiss_();
        }
    });
}

void LinkNudge::setContent(const QString& symbol, const QString& text,
                           const QString& primaryTitle) {
    sentence_->set(symbol, text);
    // A new title changes the button's width, so the row has to be laid out again; the same title
    // leaves the layout alone.
    if (primary_->text() != primaryTitle) {
        primary_->setText(primaryTitle);
        primary_->updateGeometry();
    }
}

void LinkNudge::setActions(std::function<void()> onPrimary, std::function<void()> onDismiss) {
    // No reconnecting is needed, as the click handlers read these members anew at each press. Both
    // are replaced together, so leaving one empty turns that button's action off.
    onPrimary_ = std::move(onPrimary);
    onDismiss_ = std::move(onDismiss);
}

const QString& LinkNudge::symbol() const {
    return sentence_->symbol();
}

const QString& LinkNudge::text() const {
    return sentence_->text();
}

QRectF LinkNudge::symbolRect() const {
    // Shifted by the sentence's position inside the card, so it is right only once the layout has
    // placed the sentence.
    return sentence_->symbolRect().translated(sentence_->pos());
}

QRectF LinkNudge::textRect() const {
    return sentence_->textRect().translated(sentence_->pos());
}

void LinkNudge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    // A parent paints before its children, so the card lies behind the sentence and the buttons,
    // whose backgrounds are translucent.
    TintedCard{cornerRadius, fillOpacity, borderOpacity}.paint(painter, frame, Ember::amber());
}

}  // namespace kestrova
