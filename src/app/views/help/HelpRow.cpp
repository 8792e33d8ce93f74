/*
 * Builds a topic's row as a button whose look comes from child widgets in a layout, so its own
 * painting adds just the pressed wash and the focus ring. The focus handlers record in
 * keyboardFocus_ whether the keyboard brought the focus, and paintEvent reads it. The row does not
 * open its topic itself: whoever makes it connects to its clicked signal.
 */
#include "app/views/help/HelpRow.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/views/help/HelpSymbol.h"
#include "app/views/help/HelpText.h"
#include "app/views/help/HelpTile.h"
#include "ui/Ember.h"
#include "ui/FocusRing.h"
#include "ui/QtText.h"

namespace kestrova::app {
HelpRow::HelpRow(HelpTopic topic, const std::string& detail, QWidget* parent)
    : QAbstractButton(parent), topic_(topic) {
    setObjectName(qt(HelpTopics::rawValue(topic)));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The title and detail wrap, so the row's height follows from its width; this flag makes the
    // surrounding layout ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Set before the children are made, because the accessible name and the title label both read
    // it back through text().
    setText(qt(HelpTopics::rowTitle(topic)));
    setAccessibleName(text());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(new HelpTile(qt(HelpTopics::tileSymbol(topic)), 32), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new HelpText(text(), EmberFont::emberDisplaySmall(13.5), Ember::cream()));
    detail_ =
        new HelpText(QString::fromStdString(detail),
                     EmberFont::emberBody(11.5, EmberFont::BodyWeight::regular), Ember::muted());
    detail_->setObjectName(QStringLiteral("detail"));
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    auto* chevron = new HelpSymbol(QStringLiteral("chevron.right"), 11, Symbols::Weight::semibold,
                                   Ember::faint());
    chevron->setObjectName(QStringLiteral("chevron"));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    setAccessibleDescription(detail_->text());
}

// The label and the accessible description carry the same text and have to change together, or a
// screen reader would announce the old line.
void HelpRow::setDetail(const std::string& detail) {
    detail_->setText(QString::fromStdString(detail));
    setAccessibleDescription(detail_->text());
}

QString HelpRow::detail() const {
    return detail_->text();
}

void HelpRow::paintEvent(QPaintEvent*) {
    // A plain button: nothing behind the row but a faint wash while pressed, and a
    // ring while it has the keyboard's focus.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, 0.04f));
    }
    // The ring's rectangle is drawn in by 1 on each side, so a row of 300 by 52 gets one of 298 by
    // 50.
    if ((keyboardFocus_ || FocusRing::showsOn(*this)) && hasFocus()) {
        FocusRing::paint(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 10);
    }
}

// The ring is for the keyboard: a click or the window's first focus shows none.
bool takesRing(Qt::FocusReason reason) {
    // Focus by a shortcut also comes from a key press, so it is added to the reasons FocusRing
    // accepts. The back control of HelpPage uses this test too, which keeps the two alike.
    return FocusRing::byKeyboard(reason) || reason == Qt::ShortcutFocusReason;
}

void HelpRow::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = takesRing(event->reason());
    QAbstractButton::focusInEvent(event);
}

void HelpRow::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

}  // namespace kestrova::app
