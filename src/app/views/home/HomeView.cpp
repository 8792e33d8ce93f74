/*
 * Draws the home from the model and turns presses into model calls and sheets. The constructor
 * builds the toolbar, sidebar and detail first, because refresh() writes to all of them and then
 * keeps them matched to the model, the half and the filter. An add fixes its destination and opens
 * a sheet, whose result comes back through pickApplications() or addWebsite(); these change the
 * model and may leave offers in offers_. When the sheet finishes, sheetClosed() asks offers_ what
 * comes next, so the follow-up sheets open one after another.
 */
#include "app/views/home/HomeView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QTimer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/catalogue/AppCatalog.h"
#include "app/model/AppModel.h"
#include "app/views/adding/AppAdding.h"
#include "app/views/anchor/AnchorPane.h"
#include "app/views/detail/RulesDetail.h"
#include "app/views/home/FilterField.h"
#include "app/views/home/HomeSheets.h"
#include "app/views/home/HomeToolbar.h"
#include "app/views/home/SidebarHeader.h"
#include "app/views/list/HeldList.h"
#include "app/views/list/RulesList.h"
#include "app/views/sheetkit/HomeRows.h"
#include "app/views/sheetkit/LinkTrafficView.h"
#include "app/views/sheetkit/ShownRefresh.h"
#include "core/model/ConfigLookup.h"
#include "core/model/Hosts.h"
#include "foundation/Calendar.h"
#include "ui/AddChoicePopover.h"
#include "ui/Ember.h"
#include "ui/EmberAlert.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/EmberWall.h"
#include "ui/HalfSegment.h"
#include "ui/OverlayScrollBar.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

namespace {

// Wraps a widget in a box of its own with the given margins. The box becomes the widget's parent,
// so hiding that parent, as refresh() does for the filter, removes the gap too. The fixed height
// policy leaves the column's spare height to the list.
QWidget* padded(QWidget* inner, int horizontal, int top, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(horizontal, top, horizontal, 0);
    layout->addWidget(inner);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return box;
}

}  // namespace

HomeView::HomeView(AppModel& model, Half start, QWidget* parent)
    : QWidget(parent),
      model_(model),
      half_(start),
      wall_(new EmberWall(this)),
      toolbar_(new HomeToolbar({[this] { openSheet(Sheet::pending); },
                                [this] { openSheet(Sheet::settings); },
                                [this] { emit helpRequested(); }, [this] { add(); }},
                               this)) {
    setPalette(Ember::darkPalette());
    setAutoFillBackground(false);
    wall_->lower();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar_);

    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    auto* divider = new QWidget(this);
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, Ember::cardBorder());
    divider->setPalette(line);
    row->addWidget(divider);
    row->addWidget(buildDetail(), 1);
    column->addLayout(row, 1);

    auto* shown = new ShownRefresh(*this, [this] { refresh(); });
    for (auto changed : {&AppModel::stateChanged, &AppModel::nowChanged,
                         &AppModel::cloudAvailableChanged, &AppModel::hasKeyChanged,
                         &AppModel::anchorHalfAddsChanged}) {
        connect(&model_, changed, shown, &ShownRefresh::changed);
    }
    refresh();
}

// Stacks the header, the half switch, the filter and a scrolling area, of which only the last
// stretches. Both halves' lists and traffic views are built once and stay in the layout; refresh()
// shows one set and hides the other.
QWidget* HomeView::buildSidebar() {
    auto* sidebar = new QWidget(this);
    sidebar_ = sidebar;
    sidebar->setFixedWidth(sidebarWidth);
    auto* column = new QVBoxLayout(sidebar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new SidebarHeader(sidebar);
    column->addWidget(padded(header_, 20, 18, sidebar));
    segment_ = new HalfSegment(half_, [this](Half half) { showHalf(half); }, sidebar);
    column->addWidget(padded(segment_, 20, 12, sidebar));
    filterField_ = new FilterField([this](const QString& text) { setFilter(text); }, sidebar);
    column->addWidget(padded(filterField_, 20, 10, sidebar));

    auto* scroll = new QScrollArea(sidebar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Over the column's right margin, so the rows keep their width.
    new OverlayScrollBar(*scroll);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 0, 16, 24);
    list->setSpacing(0);
    rulesTraffic_ = new LinkTrafficView(model_, Half::rules, content);
    heldTraffic_ = new LinkTrafficView(model_, Half::anchor, content);
    list->addWidget(rulesTraffic_);
    list->addWidget(heldTraffic_);
    // The card said when the filter matches nothing, 12 below what stands above it.
    auto* noMatchesCard = new QWidget(content);
    auto* cardSpace = new QVBoxLayout(noMatchesCard);
    cardSpace->setContentsMargins(0, 12, 0, 0);
    // The label sits in the card and the card in the outer box. refresh() climbs those two parents
    // to hide the space along with the text, so a layer added between them must be counted there
    // too.
    auto* card = new EmberCard(noMatchesCard);
    auto* inCard = new QVBoxLayout(card);
    inCard->setContentsMargins(12, 11, 12, 11);
    noMatches_ = new QLabel(card);
    noMatches_->setTextFormat(Qt::PlainText);
    noMatches_->setWordWrap(true);
    noMatches_->setFont(EmberFont::font(EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular)));
    QPalette muted = noMatches_->palette();
    muted.setColor(QPalette::WindowText, Ember::muted());
    noMatches_->setPalette(muted);
    inCard->addWidget(noMatches_);
    cardSpace->addWidget(card);
    list->addWidget(noMatchesCard);
    listHost_ = new QWidget(content);
    new QVBoxLayout(listHost_);
    listHost_->layout()->setContentsMargins(0, 0, 0, 0);
    rulesList_ = new RulesList(model_, *this, listHost_);
    heldList_ = new HeldList(model_, *this, listHost_);
    listHost_->layout()->addWidget(rulesList_);
    listHost_->layout()->addWidget(heldList_);
    connect(this, &HomeView::selectionChanged, rulesList_, &RulesList::refresh);
    list->addWidget(listHost_);
    list->addStretch(1);
    scroll->setWidget(content);
    // setWidget() makes the content fill its background; the wall shows through instead.
    content->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    auto* scrollBox = new QWidget(sidebar);
    auto* scrollLayout = new QVBoxLayout(scrollBox);
    scrollLayout->setContentsMargins(0, 6, 0, 0);
    scrollLayout->addWidget(scroll);
    column->addWidget(scrollBox, 1);
    return sidebar;
}

// The page order is tied to refresh(), which picks the page by index. The Rules detail is handed a
// function that reads selection_, so it gets the current value at each call. Each pane binds its
// own half into pick(), so an add started there goes to that half.
QWidget* HomeView::buildDetail() {
    // Page 0: the Rules half's detail; page 1: the Anchor pane.
    detail_ = new QStackedWidget(this);
    auto* rules = new RulesDetail(
        model_,
        {[this] { return selection_; }, [this](const Uuid& id) { select(id); },
         [this](AddChoice choice) { pick(choice, Half::rules); }},
        detail_);
    rulesDetail_ = rules;
    connect(this, &HomeView::selectionChanged, rules, &RulesDetail::refresh);
    detail_->addWidget(rules);
    detail_->addWidget(new AnchorPane(
        model_, [this](AddChoice choice) { pick(choice, Half::anchor); },
        [this] { openHelp(HelpTopic::devices); }, detail_));
    return detail_;
}

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The wall is in no layout, so without this it would keep its former size behind the rest.
    wall_->setGeometry(rect());
}

// Returns at once when the half is already shown, which also ends the loop with the menu:
// halfChanged sets the route's half, and the route's own halfChanged leads back here. half_ is set
// before the filter is emptied because setFilter() runs refresh(), which draws whichever half
// half_ names. The signal goes last, when the home is up to date.
void HomeView::showHalf(Half half) {
    if (half == half_) {
        return;
    }
    half_ = half;
    segment_->setHalf(half);
    setFilter(QString());
    emit halfChanged(half);
}

void HomeView::setFilter(const QString& text) {
    filter_ = text;
    filterField_->setText(text);
    refresh();
}

// selection_ is stored before the signal goes out, as listeners read it back through the home.
// Selecting the same target again sends nothing.
void HomeView::select(std::optional<Uuid> id) {
    if (id == selection_) {
        return;
    }
    selection_ = id;
    emit selectionChanged();
}

bool HomeView::isRuleOpen() const {
    return selection_ && model_.state().config.target(*selection_) != nullptr;
}

// Updates contents and visibility on each call, then forces a sidebar layout only when its heights
// may have changed. For example, a countdown going from 10 to 9 seconds leaves shape equal, so
// unless the headline wraps differently the call returns before the layout.
void HomeView::refresh() {
    const SharedState& state = model_.state();
    // A selection goes with its target.
    if (selection_ && state.config.target(*selection_) == nullptr) {
        select(std::nullopt);
    }
    const Date now = model_.now();
    const std::string zone = model_.clock().timeZoneIdentifier();
    const Calendar calendar(zone, model_.clock().localeIdentifier());

    // The summary is worked out once for both the header and the toolbar's pending item, so the
    // two agree.
    const Policy::Summary summary = HomeRows::toolbarSummary(model_.landed(), calendar);
    const HomeRows::Header header = HomeRows::header(
        {half_, &state, now, model_.cloudAvailable(), model_.hasKey(), zone, &summary}, calendar);
    // The headline's countdown changes each second; only its wrapped height moves the rest.
    HomeRows::Header shape = header;
    shape.headline.clear();
    const bool rewrapped = header_->show(header);
    const bool headerChanged =
        rewrapped || !laidOut_ || laidOut_->first != half_ || laidOut_->second != shape;
    toolbar_->show(HomeRows::pendingItem(summary), HomeRows::addItem(half_, model_.anchorHalfAdds()));

    // The field's padded box is hidden, not just the field, so its top margin of 10 goes too.
    filterField_->parentWidget()->setVisible(HomeRows::showsFilter(half_, state.config));
    const std::string filter = filter_.toStdString();
    bool anyMatch = false;
    for (const Target& target : state.config.targets) {
        anyMatch = anyMatch || HomeRows::matches(target.displayName(), filter);
    }
    // With no targets and an empty filter, anyMatch is false but nothingMatches is false as well,
    // so a list that is merely empty does not bring up the card.
    const bool nothingMatches = half_ == Half::rules && !filter.empty() && !anyMatch;
    noMatches_->setVisible(nothingMatches);
    noMatches_->parentWidget()->parentWidget()->setVisible(nothingMatches);  // its card
    if (nothingMatches) {
        noMatches_->setText(QString::fromStdString(HomeRows::noMatches(filter)));
    }
    detail_->setCurrentIndex(half_ == Half::anchor ? 1 : 0);
    rulesList_->setVisible(half_ == Half::rules);
    heldList_->setVisible(half_ == Half::anchor);
    rulesTraffic_->setVisible(half_ == Half::rules);
    heldTraffic_->setVisible(half_ == Half::anchor);
    // Only the shown list is redrawn here; the other gets its turn when showHalf() comes through
    // setFilter() to this point.
    if (half_ == Half::rules) {
        rulesList_->refresh();
    } else {
        heldList_->refresh();
    }
    // Lines come and go and the headline rewraps: lay the sidebar out now, since Qt
    // keeps the header's earlier wrapped height when the sidebar's own size is unchanged.
    // The model's tick each second mostly leaves the header as it was.
    if (!headerChanged) {
        return;
    }
    laidOut_.emplace(half_, std::move(shape));
    // The layouts are redone from the inside out, header, padded box, then sidebar, as each outer
    // height is taken from the inner one.
    for (QWidget* level : {static_cast<QWidget*>(header_), header_->parentWidget(), sidebar_}) {
        level->layout()->invalidate();
        level->layout()->activate();
    }
}

// The destination is read once and copied into the popover's callback, so a pick adds where the
// captions said even if the half changes while the popover is open. A popover left from an earlier
// press is discarded first.
void HomeView::add() {
    addDestination_ = HomeRows::addDestination(half_, model_.anchorHalfAdds());
    const Half destination = addDestination_;
    const AddChoices::Captions captions = HomeRows::addCaptions(destination);
    if (addChoice_) {
        addChoice_->deleteLater();
    }
    addChoice_ = new AddChoicePopover(
        QString::fromStdString(captions.application), QString::fromStdString(captions.website),
        [this, destination](AddChoice choice) { pick(choice, destination); }, this);
    addChoice_->popUp(toolbar_->addButton());
}

void HomeView::pick(AddChoice choice, Half destination) {
    if (addChoice_) {
        addChoice_->close();
    }
    openAddSheet(choice, destination);
}

void HomeView::addFromMenu(AddChoice choice) {
    openAddSheet(choice, HomeRows::addDestination(half_, model_.anchorHalfAdds()));
}

void HomeView::openAddSheet(AddChoice choice, Half destination) {
    // The sheet up adds toward the destination it was opened for.
    if (sheet_) {
        return;
    }
    // Written only past the check above: openSheet() checks again, but too late to keep the open
    // sheet's destination from being overwritten.
    addDestination_ = destination;
    openSheet(choice == AddChoice::website ? Sheet::addWebsite : Sheet::addApplication);
}

std::optional<HomeView::Sheet> HomeView::shownSheet() const {
    // sheet_ turns null by itself if the dialog is destroyed without finishing, so a kind is
    // reported only while the dialog exists.
    return sheet_ ? shownSheet_ : std::nullopt;
}

void HomeView::openSheet(Sheet sheet) {
    // One sheet at a time, as on a window.
    if (sheet_) {
        return;
    }
    shownSheet_ = sheet;
    sheet_ = makeHomeSheet(sheet, model_, *this);
    // The order matters: sheet_ is emptied before sheetClosed(), which may call openSheet() for an
    // offer, and that does nothing while sheet_ is set. The dialog is still sending finished at
    // this point, so it is deleted later and not here.
    connect(sheet_, &QDialog::finished, this, [this, sheet] {
        shownSheet_.reset();
        QDialog* closed = sheet_;
        sheet_ = nullptr;
        closed->deleteLater();
        sheetClosed(sheet);
    });
    SheetQueue::present(sheet_);
}

// --- The menus' route ------------------------------------------------------------------

void HomeView::followMenu(MenuRoute& route) {
    menu_ = &route;
    const auto mirrorRule = [this] {
        if (menu_ != nullptr) {
            menu_->setHasRuleOpen(isRuleOpen());
        }
    };
    // The route gets the current half and rule now, as the signals connected below report only
    // later changes. It is also the context object of the connections toward it, so they end if it
    // is destroyed.
    menu_->setHalf(half_);
    mirrorRule();
    connect(this, &HomeView::halfChanged, menu_, [this](Half half) { menu_->setHalf(half); });
    connect(this, &HomeView::selectionChanged, menu_, mirrorRule);
    // A target can leave the configuration while the selection still names it, which changes the
    // answer without a selectionChanged.
    connect(&model_, &AppModel::stateChanged, menu_, mirrorRule);
    // The View menu's toggles.
    connect(menu_, &MenuRoute::halfChanged, this, [this] { showHalf(menu_->half()); });
    connect(menu_, &MenuRoute::requestChanged, this, [this] { perform(menu_->request()); });
    rulesDetail_->followMenu(route);
}

// An empty request returns at once, so the clearing at the end does nothing more if it comes back
// here through requestChanged.
void HomeView::perform(std::optional<MenuRoute::Request> request) {
    if (!request || *request == MenuRoute::Request::visualizeWindows) {
        return;
    }
    switch (*request) {
        case MenuRoute::Request::addApplication:
            addFromMenu(AddChoice::application);
            break;
        case MenuRoute::Request::addWebsite:
            addFromMenu(AddChoice::website);
            break;
        case MenuRoute::Request::dropAnchor:
            showAnchorMessage(model_.dropAnchor());
            break;
        // Present only to complete the switch; this request has already returned above.
        case MenuRoute::Request::visualizeWindows:
            break;
    }
    if (menu_ != nullptr) {
        menu_->setRequest(std::nullopt);
    }
}

void HomeView::showAnchorMessage(const std::optional<std::string>& message) {
    if (!message) {
        return;
    }
    const QString text = QString::fromStdString(*message);
    // One alert stands at a time, and a further refusal replaces its text. The alert deletes
    // itself on closing, which empties the QPointer, so the next refusal makes a new one.
    if (anchorAlert_) {
        EmberAlert::setText(*anchorAlert_, text);
        return;
    }
    anchorAlert_ = new QMessageBox(QMessageBox::Information, QStringLiteral("Anchor"), text,
                                   QMessageBox::Ok, this);
    anchorAlert_->setObjectName(QStringLiteral("anchorAlert"));
    anchorAlert_->setAttribute(Qt::WA_DeleteOnClose);
    anchorAlert_->setTextFormat(Qt::PlainText);
    if (!sheet_) {
        SheetQueue::alert(anchorAlert_);
        return;
    }
    // Shown once the click that refused has returned: the add sheet closes after its pick,
    // and an alert standing on it would close with it unseen.
    QTimer::singleShot(0, anchorAlert_, [alert = anchorAlert_] { SheetQueue::alert(alert); });
}

void HomeView::openHelp(std::optional<HelpTopic> topic) {
    if (topic) {
        emit helpTopicRequested(*topic);
    } else {
        emit helpRequested();
    }
}

// --- Adding -------------------------------------------------------------------------------

void HomeView::pickApplications(const std::vector<InstalledApp>& apps) {
    AddedApps added = addPickedApps(model_, addDestination_, apps);
    if (addDestination_ == Half::anchor) {
        showAnchorMessage(added.refusal);
        return;
    }
    select(added.selection);
    if (added.companion) {
        // Only stored here: sheetClosed() opens the offer, as openSheet() would turn it away while
        // the add sheet is still up.
        offers_.setPendingCompanion(std::move(*added.companion));
    }
}

// Takes one of two routes by destination. The Anchor needs the normalized host and returns a fixed
// message when there is none; the Rules half hands the text as typed to addHost() and returns the
// model's message if nothing was added.
std::optional<std::string> HomeView::addWebsite(const std::string& text) {
    const std::optional<std::string> host = Hosts::normalize(text);
    if (addDestination_ == Half::anchor) {
        if (!host) {
            return std::string(HomeAdds::notAWebsite);
        }
        if (auto refusal = model_.addToAnchor(TargetKind::host(*host))) {
            return refusal;
        }
        offers_.setPendingFilterHost(*host);
        return std::nullopt;
    }
    // A parent domain that is already a target counts: the site is not new.
    const bool isNew = host && !ConfigLookup::targetForHost(model_.state().config, *host);
    // isNew is settled before this call, since afterwards the site itself would be found as a
    // target. A site that was already covered is still selected below, but leaves no offers.
    const AddOutcome outcome = model_.addHost(text);
    if (!outcome.added) {
        return outcome.message;
    }
    select(outcome.added->id);
    if (isNew && outcome.added->kind.isHost()) {
        const std::string& added = outcome.added->kind.text();
        // The never choice drops only the companion offer; the host for the web-filter offer is
        // noted either way.
        if (model_.state().config.link.companionSite != LinkChoice::never) {
            offers_.setPendingCompanion(
                {Uuid::random(), *outcome.added,
                 CompanionOffer::appsFor(model_.catalog().apps(added), model_.state().config)});
        }
        offers_.setPendingFilterHost(added);
    }
    return std::nullopt;
}

void HomeView::addCompanions(const std::vector<CompanionItem>& kept) {
    const HomeAdds::Batch batch = HomeAdds::split(kept);
    std::vector<AppModel::AppToAdd> apps;
    for (const auto& [bundleID, name] : batch.apps) {
        apps.push_back({bundleID, name});
    }
    model_.addHosts(batch.hosts);
    model_.addApps(apps);
}

// Carries on the chain of offers. For example, a new website added to the Rules half can leave
// both a companion and a filter host: closing the add sheet may then open the companion sheet, and
// closing that one the web-filter sheet, which ends the chain.
void HomeView::sheetClosed(Sheet sheet) {
    switch (sheet) {
        case Sheet::addApplication:
        case Sheet::addWebsite:
            openOffer(offers_.offerCompanion(model_.shouldOfferWebFilter()));
            break;
        case Sheet::companion:
            openOffer(offers_.offerWebFilter(model_.shouldOfferWebFilter()));
            break;
        case Sheet::webFilterOffer:
            offers_.filterOfferClosed();
            break;
        case Sheet::pending:
        case Sheet::settings:
            break;
    }
}

void HomeView::openOffer(AddOffers::Next next) {
    if (next == AddOffers::Next::companion) {
        openSheet(Sheet::companion);
    } else if (next == AddOffers::Next::webFilter) {
        openSheet(Sheet::webFilterOffer);
    }
}

}  // namespace kestrova::app
