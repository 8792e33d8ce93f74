/*
 * Draws a pill-shaped text field and passes its text on whenever it changes. Typing, `setText` and
 * the clear button all go through the line edit's `textChanged` signal, which is the one place
 * that shows or hides the button and calls `onChange_`.
 */
#include "app/views/home/FilterField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {
constexpr double fieldSymbolSize = 11;
}

FilterField::FilterField(std::function<void(const QString&)> onChange, QWidget* parent)
    : QWidget(parent),
      onChange_(std::move(onChange)),
      field_(new QLineEdit(this)),
      clear_(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(7);

    auto* magnifier = new QLabel(this);
    magnifier->setPixmap(QPixmap::fromImage(Symbols::image(
        "magnifyingglass", fieldSymbolSize, Ember::faint(), Symbols::Weight::semibold)));
    row->addWidget(magnifier);

    field_->setPlaceholderText(QStringLiteral("Filter"));
    field_->setFrame(false);
    field_->setFont(EmberFont::font(EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular)));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, Ember::cream());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, Ember::faint());
    field_->setPalette(palette);
    // The application's style sheet gives a line edit its own opaque ground; the pill
    // around it is the field's ground.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    row->addWidget(field_, 1);

    clear_->setAutoRaise(true);
    clear_->setIcon(QIcon(QPixmap::fromImage(
        Symbols::image("xmark.circle.fill", fieldSymbolSize, Ember::faint()))));
    clear_->setToolTip(QStringLiteral("Clear the filter"));
    clear_->setAccessibleName(QStringLiteral("Clear the filter"));
    // The field starts empty and no signal announces that, so the button has to be hidden by hand.
    clear_->setVisible(false);
    row->addWidget(clear_);

    // `textChanged` also fires for text set by the program, so a `setText` that changes something
    // reaches the callback too.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        // Calling an empty `std::function` would throw.
        if (onChange_) {
            onChange_(text);
        }
    });
    // Clearing needs no code of its own: the emptied field signals its change, which hides the
    // button and reports the empty text.
    connect(clear_, &QToolButton::clicked, field_, &QLineEdit::clear);
}

void FilterField::setText(const QString& text) {
    // Setting a line edit's text moves its cursor to the end, which would disturb someone typing
    // in the middle when the owner hands the same text back.
    if (field_->text() != text) {
        field_->setText(text);
    }
}

QString FilterField::text() const { return field_->text(); }

void FilterField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A one pixel pen is centred on its path, so half a pixel of inset keeps the border inside the
    // widget and sharp. At a height of 28 the frame is 27 high and the radius 13.5, which makes
    // the ends half circles.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = frame.height() / 2;
    QColor fill = Ember::cream();
    fill.setAlphaF(0.05F);
    painter.setBrush(fill);
    painter.setPen(QPen(Ember::cardBorder(), 1));
    painter.drawRoundedRect(frame, radius, radius);
}

}  // namespace kestrova::app
