/*
 * Shows a one-field sheet that passes the typed website to its owner and stays open for as long as
 * the owner refuses it. Typing only decides whether the button is enabled; the button and Return
 * both run add(). The answer from onAdd_ then either closes the sheet or appears as a message
 * under the footnote.
 */
#include "app/views/adding/AddWebsiteSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/views/adding/AddWebsiteText.h"
#include "app/views/sheetkit/SheetLabel.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/Footnote.h"
#include "ui/ProminentButton.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

// A string_view need not end in a null character, so its length is passed along with the pointer.
QString text(std::string_view words) {
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

}  // namespace

AddWebsiteSheet::AddWebsiteSheet(OnAdd onAdd, std::string browsers, QWidget* parent)
    : SheetFrame(text(AddWebsiteText::title), AddWebsiteText::width, AddWebsiteText::height,
                 [] {
                     // Built by a lambda called on the spot, because the base class needs the
                     // content before this constructor's body can run.
                     auto* content = new QWidget;
                     content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
                     return content;
                 }(),
                 parent),
      onAdd_(std::move(onAdd)) {
    setObjectName(QStringLiteral("addWebsiteSheet"));
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(0);

    auto* card = new EmberCard;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto* globe = new QLabel;
    globe->setPixmap(QPixmap::fromImage(Symbols::image(
        "globe", 13, Ember::amber(), Symbols::Weight::semibold, globe->devicePixelRatioF())));
    row->addWidget(globe);
    field_ = new QLineEdit;
    field_->setFrame(false);
    field_->setFont(EmberFont::font(EmberFont::emberBody(14, EmberFont::BodyWeight::medium)));
    field_->setPlaceholderText(text(AddWebsiteText::exampleHost));
    field_->setAccessibleName(text(AddWebsiteText::title));
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, Ember::cream());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, Ember::faint());
    field_->setPalette(palette);
    // The application's style sheet gives a line edit its own opaque ground; the pill
    // around it is the field's ground.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    row->addWidget(field_, 1);
    column->addWidget(card);

    column->addSpacing(8);
    footnote_ = new Footnote(QString::fromStdString(AddWebsiteText::footnote(browsers)));
    column->addWidget(footnote_);

    message_ = sheetLabel({}, EmberFont::plain("Onest-Regular", 12), Ember::ember(), true);
    message_->setContentsMargins(0, 8, 0, 0);
    message_->hide();
    column->addWidget(message_);
    column->addStretch(1);

    addButton_ = new ProminentButton(text(AddWebsiteText::addTitle), [this] { add(); });
    // The field starts empty and textChanged has not fired yet, so the disabled state is set by
    // hand.
    addButton_->setEnabled(false);
    column->addWidget(addButton_);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        addButton_->setEnabled(AddWebsiteText::canAdd(typed.toStdString()));
    });
    // Return in the field adds even while "Add" is disabled; the answer says why not.
    connect(field_, &QLineEdit::returnPressed, this, [this] { add(); });
    field_->setFocus();
}

// Rewrites only the footnote, so it can be called while the sheet is open without touching the
// typed text or a refusal on show.
void AddWebsiteSheet::setBrowsers(const std::string& browsers) {
    footnote_->setText(QString::fromStdString(AddWebsiteText::footnote(browsers)));
}

// No answer means the website was taken, and a sheet without a handler closes the same way. A
// refusal keeps the typed text for correction, and its message stays until another refusal
// replaces it.
void AddWebsiteSheet::add() {
    const auto answer = onAdd_ ? onAdd_(field_->text().toStdString()) : std::nullopt;
    if (!answer) {
        done(QDialog::Accepted);
        return;
    }
    message_->setText(QString::fromStdString(*answer));
    message_->show();
}

void AddWebsiteSheet::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        // The field passes its Return on after it has run add() itself.
        if (focusWidget() != field_ && addButton_->isEnabled()) {
            add();
        }
        // Plain Return stops here even when nothing was added, so the base class cannot act on it;
        // with a modifier held it goes on to the frame.
        return;
    }
    SheetFrame::keyPressEvent(event);
}

}  // namespace kestrova::app
