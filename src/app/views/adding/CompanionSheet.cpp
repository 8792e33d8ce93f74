/*
 * Builds the companion sheet and keeps its switches, the chosen kinds and the add button in step.
 * A flipped switch goes through setChosen, which updates chosen_ and then has follow() retitle and
 * enable the button. The button and Return both end in confirm(), which filters items_ by chosen_,
 * hands the result on and closes. items_ and switches_ run in parallel, one switch per item at the
 * same index, so neither may be reordered or filtered alone.
 */
#include "app/views/adding/CompanionSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/views/sheetkit/SheetLabel.h"
#include "app/views/sheetkit/ToggleSwitch.h"
#include "ui/CardDivider.h"
#include "ui/ElidedLabel.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/Footnote.h"
#include "ui/KindTile.h"
#include "ui/ProminentButton.h"

namespace kestrova::app {

namespace {

constexpr std::size_t shownLimit = 4;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The vertical Expanding policy lets the content take spare height in the frame, which the stretch
// in its column then absorbs.
QWidget* expandingContent() {
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return content;
}

// Adding the toggle to the row's layout makes the row its Qt parent, so the row deletes it; the
// sheet keeps a plain pointer in switches_.
QWidget* itemRow(const CompanionItem& item, ToggleSwitch* toggle, const AppLookup& lookup) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);
    line->addWidget(new KindTile(item.kind, 30, lookup));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // A long host or application name is shortened with "…", whole in its tooltip, so the
    // switch beside it stays in the list.
    const auto oneLine = [&](const std::string& text, const EmberFont::TextStyle& style,
                             const QColor& color, Qt::TextElideMode mode = Qt::ElideRight) {
        auto* label = new ElidedLabel;
        label->setElideMode(mode);
        label->setFont(EmberFont::font(style));
        setLabelColor(*label, color);
        label->setName(qs(text));
        texts->addWidget(label);
    };
    // Two hosts alike up to a width tell apart by their ends: the host keeps its domain.
    oneLine(item.title, EmberFont::plain("Onest-Medium", 13), Ember::cream(),
            item.kind.isHost() ? Qt::ElideMiddle : Qt::ElideRight);
    oneLine(item.subtitle, EmberFont::plain("Onest-Regular", 11), Ember::muted());
    // The stretch factor gives spare width to the texts, keeping the switch at the row's far edge.
    line->addLayout(texts, 1);
    line->addSpacing(8);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace

// The base class is initialised first, so its title and height read the parameters before the
// members below move from them. The body must therefore use added_ and items_, not the parameters.
CompanionSheet::CompanionSheet(Target added, std::vector<CompanionItem> items, OnAdd onAdd,
                               AppLookup lookup, QWidget* parent)
    : SheetFrame(qs(CompanionOffer::title(added, items)), CompanionOffer::width,
                 CompanionOffer::height(items.size()), expandingContent(), parent),
      added_(std::move(added)),
      items_(std::move(items)),
      onAdd_(std::move(onAdd)) {
    setObjectName(QStringLiteral("companionSheet"));
    for (const CompanionItem& item : items_) {
        chosen_.insert(item.kind);
    }
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(0);
    column->addWidget(wrappedLabel(qs(CompanionOffer::explanation(added_, items_.size())),
                                   EmberFont::plain("Onest-Regular", 13), Ember::muted()));
    column->addSpacing(12);

    // The card frames the scrolling rows, so its rounded edge shows whole above and below.
    auto* card = new EmberCard;
    auto* framing = new QVBoxLayout(card);
    framing->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* rows = nullptr;
    // sheetScroll takes rows by reference and points it at the layout that receives the rows.
    QScrollArea* scroll = sheetScroll(rows);
    int hidden = 0;  // the height of the rows past the fourth, with their dividers
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const CompanionItem& item = items_[i];
        auto* toggle = new ToggleSwitch(qs(item.title), Ember::ember());
        // Set before the handler is attached, so this cannot run setChosen, whose follow() would
        // use addButton_ while it is still null.
        toggle->setOn(true);
        const TargetKind kind = item.kind;
        toggle->setOnChange([this, kind](bool on) { setChosen(kind, on); });
        switches_.push_back(toggle);
        if (i > 0) {
            auto* divider = new CardDivider;
            rows->addWidget(divider);
            // A divider counts with the row beneath it: with six items, the dividers before the
            // fifth and sixth rows are hidden along with those two rows.
            hidden += i >= shownLimit ? divider->sizeHint().height() : 0;
        }
        QWidget* row = itemRow(item, toggle, lookup);
        rows->addWidget(row);
        hidden += i >= shownLimit ? row->sizeHint().height() : 0;
    }
    // The list shows up to four rows whole; further rows scroll.
    const int listHeight = scroll->widget()->sizeHint().height() - hidden;
    // Added once the rows are measured; it takes any spare height so the rows are not spread
    // apart.
    rows->addStretch(1);
    scroll->setFixedHeight(listHeight);
    framing->addWidget(scroll);
    column->addWidget(card);
    column->addStretch(1);

    column->addSpacing(10);
    column->addWidget(new Footnote(qs(CompanionOffer::footnote(added_, items_.size()))));
    column->addSpacing(12);
    // Created without a title, which depends on the number chosen; follow() supplies it below,
    // before the sheet is measured.
    addButton_ = new ProminentButton({}, [this] { confirm(); });
    column->addWidget(addButton_);
    column->addSpacing(10);
    auto* skip = new QPushButton(qs(CompanionOffer::skipTitle(added_)));
    skip->setFlat(true);
    // A push button in a dialog is auto-default and clicks on Return while focused; without this,
    // Return could dismiss the sheet without adding.
    skip->setAutoDefault(false);
    skip->setFont(EmberFont::font(EmberFont::plain("Onest-Medium", 12.5)));
    QPalette muted = skip->palette();
    muted.setColor(QPalette::ButtonText, Ember::muted());
    skip->setPalette(muted);
    connect(skip, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    skip_ = skip;
    column->addWidget(skip, 0, Qt::AlignHCenter);
    follow();
    // The Part's height counts on its platform's line heights; these fonts take more, so
    // the sheet grows until everything above and below the list shows whole.
    QLayout* frame = layout();
    // Activating the layout brings its size up to date. Wrapped text gets taller as it gets
    // narrower, so the height is asked for at the sheet's actual width where the layout supports
    // that.
    frame->activate();
    const int needed = frame->hasHeightForWidth() ? frame->totalHeightForWidth(width())
                                                  : frame->totalSizeHint().height();
    setFixedHeight(std::max(height(), needed));
}

// Callers and the switches themselves both come through here, so the set is changed first and the
// switches are then brought into line with it.
void CompanionSheet::setChosen(const TargetKind& kind, bool on) {
    if (on) {
        chosen_.insert(kind);
    } else {
        chosen_.erase(kind);
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Skipping switches already in the wanted state also ends the loop if setOn calls the
        // handler, which leads back here.
        if (items_[i].kind == kind && switches_[i]->isOn() != on) {
            switches_[i]->setOn(on);
        }
    }
    follow();
}

// Counts through the same filter as confirm(), so the number on the button is the number handed
// over, even if chosen_ holds a kind no item has.
void CompanionSheet::follow() {
    const std::size_t count = CompanionOffer::selected(items_, chosen_).size();
    addButton_->setText(qs(CompanionOffer::buttonTitle(count)));
    addButton_->setEnabled(count > 0);
    addButton_->updateGeometry();
}

void CompanionSheet::confirm() {
    const auto chosen = CompanionOffer::selected(items_, chosen_);
    // Return gets here without passing through the button, so disabling the button is not enough
    // to stop an empty add.
    if (chosen.empty()) {
        return;
    }
    // Calling an empty std::function throws, so a sheet built without a handler just closes. With
    // one, the handler runs before the sheet closes.
    if (onAdd_) {
        onAdd_(chosen);
    }
    done(QDialog::Accepted);
}

void CompanionSheet::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        confirm();  // nothing while every switch is off
        return;
    }
    SheetFrame::keyPressEvent(event);
}

}  // namespace kestrova::app
