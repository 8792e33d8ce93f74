/*
 * Stacks a back control, a title, a lead and one content widget in a single column, so a
 * sub-screen supplies only its words, its content and what going back means. Widgets made without
 * a parent get one when the column takes them in. The lead can change later through setLead(); the
 * other parts stay as built.
 */
#include "app/views/anchor/AnchorScreen.h"

#include <QVBoxLayout>

#include "app/views/anchor/AnchorControls.h"
#include "app/views/help/HelpText.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"

namespace kestrova::app {

AnchorScreen::AnchorScreen(const QString& title, const QString& lead,
                           std::function<void()> onBack, QWidget* content, QWidget* parent)
    : QWidget(parent),
      back_(new SymbolButton(QStringLiteral("Anchor"), SymbolButton::backLook(), this)),
      title_(new HelpText(title, EmberFont::emberDisplay(24), Ember::cream())),
      lead_(new HelpText(lead, EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular),
                         Ember::muted())),
      content_(content) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(back_, 0, Qt::AlignLeft);
    column->addSpacing(titleGap);
    column->addWidget(title_);
    column->addSpacing(leadGap);
    column->addWidget(lead_);
    column->addSpacing(contentGap);
    // Null content is allowed, and the column then ends after the gap below the lead.
    if (content_ != nullptr) {
        column->addWidget(content_);
    }
    // The slot owns the callback; with an empty one the click does nothing.
    connect(back_, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack) {
            onBack();
        }
    });
}

// Callers may set the lead on every refresh, so unchanged text is left alone.
void AnchorScreen::setLead(const QString& lead) {
    if (lead != lead_->text()) {
        lead_->setText(lead);
    }
}

QString AnchorScreen::title() const { return title_->text(); }

QString AnchorScreen::lead() const { return lead_->text(); }

}  // namespace kestrova::app
