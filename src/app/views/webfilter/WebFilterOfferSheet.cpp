/*
 * Shows an offer computed from the filter's status, the browsers found and the model's state, and
 * keeps it current while the sheet is open. The constructor computes a first offer, builds the
 * widgets once with mostly empty labels, then calls follow() to fill them. After that, signals
 * from the filter and the model lead back to follow(), which recomputes the offer and replaces the
 * buttons only when they differ. A press either starts the installation, whose status changes
 * return through the same path, or closes the sheet. The filter and model are held weakly, so
 * later handlers check them before use.
 */
#include "app/views/webfilter/WebFilterOfferSheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/catalogue/AppCatalog.h"
#include "app/filtercontrol/WebFilter.h"
#include "app/model/AppModel.h"
#include "app/views/webfilter/FilterDirections.h"
#include "core/model/ConfigLookup.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/Eyebrow.h"
#include "ui/Footnote.h"
#include "ui/OverlayScrollBar.h"

namespace kestrova::app {

namespace {

using Weight = EmberFont::BodyWeight;
using Role = OfferRows::Button::Role;

// The switch has no default, so a value without a case falls through to cream.
QColor colourOf(OfferRows::Colour colour) {
    switch (colour) {
        case OfferRows::Colour::ember:
            return Ember::ember();
        case OfferRows::Colour::muted:
            return Ember::muted();
        case OfferRows::Colour::moss:
            return Ember::moss();
        case OfferRows::Colour::pending:
            return Ember::pending();
    }
    return Ember::cream();
}

// Works on a copy of the palette and replaces one role in it, so the widget's other colours stay
// as they were.
void setColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// A wrapping plain-text label with `above` points of space over it.
QLabel* label(const EmberFont::TextStyle& style, const QColor& colour, int above) {
    auto* result = new QLabel;
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->setFont(EmberFont::font(style));
    result->setContentsMargins(0, above, 0, 0);
    result->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setColour(result, colour);
    return result;
}

// The space belongs to the holder, not to the widget. Hiding the holder therefore removes the gap
// too, which follow() relies on for the footnote.
QWidget* spaced(QWidget* widget, int above) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, above, 0, 0);
    column->setSpacing(0);
    column->addWidget(widget);
    return holder;
}

QWidget* expandingContent() {
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return content;
}

}  // namespace

WebFilterOfferSheet::WebFilterOfferSheet(std::string host, WebFilter& filter, AppModel& model,
                                         QWidget* parent)
    : SheetFrame(QString::fromUtf8(OfferRows::sheetTitle), OfferRows::sheetWidth,
                 OfferRows::sheetHeight, expandingContent(), parent),
      host_(std::move(host)),
      filter_(&filter),
      model_(&model),
      offer_() {
    setObjectName(QStringLiteral("webFilterOffer"));
    // Which add-ons answer now, so a browser is named only once it is known.
    model.refreshBrowserAccess();
    // Needed before buildColumn(), which takes the eyebrow's text from this offer.
    offer_ = OfferRows::of(host_, filter.status(), found_, reach());
    // At once when the browsers were read before, else once they are (off this thread).
    model.withListedApps(this, [this](const std::vector<InstalledApp>& apps) {
        found_ = BrowserReach::found(apps);
        // The callback can run inside withListedApps, before buildColumn() has made any label.
        // Then only the offer is replaced, since follow() would write to null pointers.
        if (headline_ == nullptr) {
            offer_ = OfferRows::of(host_, filter_->status(), found_, reach());
        } else {
            follow();
        }
    });
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    QWidget* column = buildColumn();
    scroll->setWidget(column);
    new OverlayScrollBar(*scroll);
    // setWidget turns the column's background on; the wall is the background here.
    column->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(&filter, &WebFilter::statusChanged, this, [this] { follow(); });
    // The site's rule saved, or an add-on that answers, changes where it is held.
    connect(&model, &AppModel::stateChanged, this, [this] { follow(); });
    connect(&model, &AppModel::browserAccessChanged, this, [this] { follow(); });
    // However the sheet goes, the status at that moment decides whether the offer counts.
    connect(this, &QDialog::finished, this, [this] {
        if (filter_ && model_ && OfferRows::of(host_, filter_->status(), found_).recordsOffer) {
            model_->noteWebFilterOffered();
        }
    });
    // The first fill: it sets the texts, hides what this offer lacks and creates the buttons.
    follow();
}

// Creates each widget once and stores the pointers follow() needs. The eyebrow gets its final text
// here, as follow() does not change it.
QWidget* WebFilterOfferSheet::buildColumn() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 0, 24, 24);
    layout->setSpacing(0);

    eyebrow_ = new Eyebrow(QString::fromStdString(offer_.eyebrow), Ember::amber(), 10);
    layout->addWidget(eyebrow_);
    headline_ = label(EmberFont::emberDisplay(30), Ember::cream(), 6);
    headline_->setObjectName(QStringLiteral("offerHeadline"));
    layout->addWidget(headline_);
    // Two labels, with 14 and 10 points above them. follow() hides the ones an offer does not use,
    // and a third paragraph would have no label to appear in.
    for (const int above : {14, 10}) {
        QLabel* paragraph = label(EmberFont::emberBody(14, Weight::regular), Ember::muted(), above);
        paragraphs_.push_back(paragraph);
        layout->addWidget(paragraph);
    }
    status_ = label(EmberFont::emberBody(13, Weight::semibold), Ember::pending(), 14);
    status_->setObjectName(QStringLiteral("offerStatus"));
    layout->addWidget(status_);

    layout->addSpacing(14);
    directions_ = new FilterDirections(filter_->status().guidance(), OfferRows::directionsSize,
                                       [this](GuidanceAction action) {
                                           if (filter_) {
                                               filter_->perform(action);
                                           }
                                       });
    layout->addWidget(directions_);

    buttonRow_ = new QWidget;
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 24, 0, 0);
    row->setSpacing(10);
    // The stretch starts alone in the row. Buttons are later inserted in front of it, which keeps
    // them at the left.
    row->addStretch(1);
    layout->addWidget(buttonRow_);

    footnote_ = new Footnote(QString::fromUtf8(OfferRows::footnoteText));
    layout->addWidget(spaced(footnote_, 12));
    layout->addStretch(1);
    return column;
}

// Brings the widgets in line with the present status. It can be called at any time after
// buildColumn(), and repeated calls with the same offer leave the buttons and their focus alone.
void WebFilterOfferSheet::follow() {
    if (!filter_) {
        return;
    }
    const OfferRows::Offer next = OfferRows::of(host_, filter_->status(), found_, reach());
    // Compared before offer_ is overwritten. The empty test covers the first call, where the
    // constructor's offer may already equal this one and no button exists yet.
    const bool buttonsMoved = next.buttons != offer_.buttons || buttons_.empty();
    offer_ = next;

    headline_->setText(QString::fromStdString(offer_.headline));
    for (std::size_t i = 0; i < paragraphs_.size(); ++i) {
        paragraphs_[i]->setVisible(i < offer_.paragraphs.size());
        if (i < offer_.paragraphs.size()) {
            paragraphs_[i]->setText(QString::fromStdString(offer_.paragraphs[i]));
        }
    }
    status_->setVisible(offer_.status.has_value());
    if (offer_.status) {
        status_->setText(QString::fromStdString(offer_.status->text));
        setColour(status_, colourOf(offer_.status->colour));
    }
    directions_->setGuidance(filter_->status().guidance());
    // The parent is the holder made by spaced(), so the 12 points above the footnote go with it.
    footnote_->parentWidget()->setVisible(offer_.footnote.has_value());

    if (!buttonsMoved) {
        return;
    }
    auto* row = static_cast<QHBoxLayout*>(buttonRow_->layout());
    QWidget* focused = focusWidget();
    // Recorded before the old buttons are removed, because afterwards there is nothing left to
    // compare the focus with.
    const bool hadFocus =
        std::any_of(buttons_.begin(), buttons_.end(),
                    [focused](EmberGlassButton* button) { return button == focused; });
    for (EmberGlassButton* button : buttons_) {
        row->removeWidget(button);
        // Deletion is deferred because this can run inside a button's own clicked signal: press()
        // starts the installation, and a status change during that call leads here.
        button->deleteLater();
    }
    buttons_.clear();
    int at = 0;
    for (const OfferRows::Button& shown : offer_.buttons) {
        auto* button = new EmberGlassButton(
            QString::fromStdString(shown.title), shown.prominent,
            shown.tint ? std::optional<QColor>(colourOf(*shown.tint)) : std::nullopt);
        button->setControlSize(ControlSize::large);
        button->setLabelFont(EmberFont::font(EmberFont::emberBody(13, Weight::semibold)));
        button->setLabelColor(Ember::cream());
        button->setFocusPolicy(Qt::StrongFocus);
        // Copied out for the lambda, since `shown` refers into offer_, which the next call
        // overwrites.
        const Role role = shown.role;
        connect(button, &QAbstractButton::clicked, this, [this, role] { press(role); });
        // With two buttons the indexes are 0 and 1, and the stretch moves to 2. The order in
        // buttons_ matches offer_.buttons, and the lookups by index depend on that.
        row->insertWidget(at++, button);
        buttons_.push_back(button);
    }
    // The default button takes over the focus of a button that went.
    for (std::size_t i = 0; hadFocus && i < offer_.buttons.size(); ++i) {
        if (offer_.buttons[i].isDefault) {
            buttons_[i]->setFocus(Qt::OtherFocusReason);
        }
    }
}

// Gathers which add-ons answer and whether the configuration has a target with a rule for this
// host. Without a model both take their default values.
OfferRows::Reach WebFilterOfferSheet::reach() const {
    if (!model_) {
        return {};
    }
    const auto target = ConfigLookup::targetForHost(model_->state().config, host_);
    return {BrowserReach::answering(model_->browserAccess()), target && target->rule};
}

// Finds the role in the offer and returns the widget at the same index. Both sizes bound the loop,
// as the offer exists before its buttons do.
EmberGlassButton* WebFilterOfferSheet::button(Role role) const {
    for (std::size_t i = 0; i < buttons_.size() && i < offer_.buttons.size(); ++i) {
        if (offer_.buttons[i].role == role) {
            return buttons_[i];
        }
    }
    return nullptr;
}

// Install is the one role that keeps the sheet open. Every other role closes it, which fires the
// finished handler set up in the constructor.
void WebFilterOfferSheet::press(Role role) {
    if (role == Role::install) {
        // The sheet stays open and follows the status the filter moves through.
        if (filter_) {
            filter_->install();
        }
        return;
    }
    dismiss();
}

// Focus is set before the refresh. If the refresh changes the buttons, follow() sees that one of
// them had the focus and passes it to the new default.
void WebFilterOfferSheet::showEvent(QShowEvent* event) {
    SheetFrame::showEvent(event);
    // Return presses the default button from the start.
    for (std::size_t i = 0; i < offer_.buttons.size() && i < buttons_.size(); ++i) {
        if (offer_.buttons[i].isDefault) {
            buttons_[i]->setFocus(Qt::OtherFocusReason);
        }
    }
    // What the system says now, rather than what was last known.
    if (!refreshed_ && filter_) {
        // A sheet can be shown more than once, for example after being hidden, and the flag limits
        // the refresh to the first time.
        refreshed_ = true;
        filter_->refresh();
    }
}

// Return and Enter click the focused button, even one that is not the default, and otherwise the
// default button. With neither present the key is swallowed, so the base class does not act on it.
// Other keys go to the base class.
void WebFilterOfferSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* focused = qobject_cast<QAbstractButton*>(focusWidget())) {
            focused->click();
            return;
        }
        for (std::size_t i = 0; i < offer_.buttons.size() && i < buttons_.size(); ++i) {
            if (offer_.buttons[i].isDefault) {
                buttons_[i]->click();
                return;
            }
        }
        return;
    }
    SheetFrame::keyPressEvent(event);
}

}  // namespace kestrova::app
