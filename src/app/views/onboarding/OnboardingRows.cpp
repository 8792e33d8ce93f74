#include "app/views/onboarding/OnboardingRows.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

#include "app/views/help/HelpText.h"
#include "app/views/onboarding/OnboardingFlow.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/FocusRing.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

// Icon, then the title over the detail; the caller adds what follows.
QHBoxLayout* rowLayout(QWidget* owner, const QString& title, const QString& detail, QWidget* icon) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    column->addWidget(new HelpText(title, EmberFont::emberDisplaySmall(14), Ember::cream()));
    column->addWidget(new HelpText(detail, EmberFont::emberBody(12, EmberFont::BodyWeight::regular),
                                   Ember::muted()));
    row->addLayout(column, 1);
    return row;
}

// The ticked circle, or an empty one: the icon set has no plain circle, so it is
// drawn here at the icon set's proportions (radius 10, line 2 on a 24 grid).
void paintTick(QPainter& painter, const QRectF& rect, bool ticked, const QColor& colour) {
    if (ticked) {
        Symbols::paint(painter, rect, "checkmark.circle.fill", colour, Symbols::Weight::semibold);
        return;
    }
    const double unit = rect.width() / 24;
    painter.setPen(QPen(colour, 2 * unit));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect.center(), 10 * unit, 10 * unit);
}

// The keyboard's place: a thin amber outline just inside the control.
void paintFocus(QPainter& painter, const QWidget& widget) {
    if (!FocusRing::showsOn(widget)) {
        return;
    }
    FocusRing::paint(painter, QRectF(widget.rect()), 8);
}

// The start choices exclude each other, so assistive technology reads each as a radio
// button. The buttons are not auto-exclusive (that would send Tab past all but the one on,
// and refuse the view setting every one off), so the role is said here.
class ChoiceAccessible final : public QAccessibleWidget {
public:
    explicit ChoiceAccessible(QAbstractButton* button)
        : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        return state;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
            return button()->text();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override { return {pressAction(), toggleAction()}; }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            button()->click();
        }
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* choiceAccessible(const QString& className, QObject* object) {
    if ((className == QLatin1String(StartRow::staticMetaObject.className()) ||
         className == QLatin1String(BothOption::staticMetaObject.className())) &&
        object != nullptr && object->isWidgetType()) {
        return new ChoiceAccessible(static_cast<QAbstractButton*>(object));
    }
    return nullptr;
}

void readAsRadioButtons() {
    static const bool installed = [] {
        QAccessible::installFactory(choiceAccessible);
        return true;
    }();
    (void)installed;
}

// The view decides which choice is on and sets it quietly: only the user's picks are picks.
void setChoice(QAbstractButton& button, bool on) {
    const QSignalBlocker quiet(&button);
    button.setChecked(on);
}

}  // namespace

HalfRow::HalfRow(const QString& title, const QString& detail, QWidget* icon, QWidget* parent)
    : QWidget(parent) {
    rowLayout(this, title, detail, icon);
    setAccessibleName(title + QStringLiteral(". ") + detail);
}

// The round tick at the end of a start row.
class StartRow::Tick : public QWidget {
public:
    static constexpr int side = 15;

    explicit Tick(QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }

    void setOn(bool on) {
        on_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = on_ ? Ember::ember() : Ember::cream();
        if (!on_) {
            colour.setAlphaF(0.22);
        }
        paintTick(painter, QRectF(rect()), on_, colour);
    }

private:
    bool on_ = false;
};

StartRow::StartRow(const QString& title, const QString& detail, QWidget* icon, QWidget* parent)
    : QAbstractButton(parent), tick_(new Tick(this)) {
    readAsRadioButtons();
    QHBoxLayout* row = rowLayout(this, title, detail, icon);
    row->addSpacing(8);
    // The row aligns at the top; the tick sits 2 points lower.
    auto* tickColumn = new QVBoxLayout;
    tickColumn->setContentsMargins(0, 2, 0, 0);
    tickColumn->addWidget(tick_);
    tickColumn->addStretch();
    row->addLayout(tickColumn);
    setText(title);
    setAccessibleName(title + QStringLiteral(". ") + detail);
    setFocusPolicy(Qt::StrongFocus);
    // A button is fixed to its size hint by default; this one wraps its detail.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCheckable(true);
}

void StartRow::setOn(bool on) {
    // Checked is what assistive technology reads as selected; it is set again each time,
    // quietly: only the user's picks are picks.
    setChoice(*this, on);
    if (isOn_ == on) {
        return;
    }
    isOn_ = on;
    tick_->setOn(on);
    update();
}

void StartRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocus(painter, *this);
    if (!isOn_) {
        return;
    }
    QColor wash = Ember::ember();
    wash.setAlphaF(0.08);
    QPainterPath area;
    area.addRect(QRectF(rect()));
    // A first or last row would otherwise square off the card's rounded corners.
    if (auto* card = dynamic_cast<EmberCard*>(parentWidget())) {
        area = area.intersected(EmberCard::shape(QRectF(card->rect())).translated(-QPointF(pos())));
    }
    painter.fillPath(area, wash);
}

BothOption::BothOption(QWidget* parent) : QAbstractButton(parent) {
    readAsRadioButtons();
    setText(QString::fromUtf8(OnboardingText::both));
    setAccessibleName(text());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCheckable(true);
}

void BothOption::setTicked(bool ticked) {
    setChoice(*this, ticked);
    if (ticked_ == ticked) {
        return;
    }
    ticked_ = ticked;
    update();
}

QSize BothOption::sizeHint() const {
    const QFontMetricsF metrics(
        EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::semibold)));
    return {int(std::ceil(2 * padding + symbolSize + spacing + metrics.horizontalAdvance(text()))),
            int(std::ceil(2 * padding + std::max(metrics.height(), symbolSize)))};
}

void BothOption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintFocus(painter, *this);
    const QColor colour = ticked_ ? Ember::ember() : Ember::muted();
    const QRectF inner = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const QRectF symbol(inner.left(), inner.center().y() - symbolSize / 2, symbolSize, symbolSize);
    paintTick(painter, symbol, ticked_, colour);
    painter.setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::semibold)));
    painter.setPen(colour);
    painter.drawText(inner.adjusted(symbolSize + spacing, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

}  // namespace kestrova::app
