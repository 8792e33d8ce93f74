/*
 * Shows either the hub of topic cards or the page of one topic, whichever the HelpRoute asks for.
 * Rows and the back control only set the route's topic; the window observes the route, and
 * follow() swaps the view. Facts come from the facts_ callback, which is called again for each
 * swap and each refresh(). show() reuses one window, held in a shared QPointer.
 */
#include "app/views/help/HelpWindow.h"

#include <QAction>
#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/views/help/HelpPage.h"
#include "app/views/help/HelpRow.h"
#include "app/views/help/HelpScroll.h"
#include "core/BuildSettings.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "ui/CardDivider.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberWall.h"
#include "ui/QtText.h"
#include "ui/Retire.h"
#include "ui/SectionLabel.h"

namespace kestrova::app {
namespace {

// The pointer does not own the window. It turns null when the window is destroyed, which closing
// does to one made by show(), and the next show() then makes another.
QPointer<HelpWindow>& openWindow() {
    static QPointer<HelpWindow> window;
    return window;
}

}  // namespace

HelpWindow::HelpWindow(HelpRoute& route, Facts facts, QWidget* parent)
    : QWidget(parent), route_(route), facts_(std::move(facts)) {
    setObjectName(qt(HelpRoute::windowID));
    setWindowTitle(QStringLiteral("Kestrova Help"));
    setPalette(Ember::darkPalette());
    setMinimumSize(minimumWidth, minimumHeight);
    resize(defaultSize);

    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* wall = new EmberWall;
    frame->addWidget(wall);
    body_ = new QVBoxLayout(wall);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    body_->addSpacing(32);

    token_ = route_.observe([this] { follow(); });
    // The route may already hold a topic, as show() sets it before making the window, so the first
    // view is built here without waiting for a change.
    follow();
}

HelpWindow::~HelpWindow() {
    // The observer captured `this`, so a route that kept it would call into a destroyed window.
    route_.stopObserving(token_);
}

HelpWindow* HelpWindow::show(HelpRoute& route, std::optional<HelpTopic> topic, Facts facts) {
    // Set before the window is looked up: an open one follows through its observer, a new one
    // reads the topic in its constructor. `facts` matters only for a new window; an open one keeps
    // the callback it was made with.
    route.setTopic(topic);
    QPointer<HelpWindow>& window = openWindow();
    if (!window) {
        window = new HelpWindow(route, std::move(facts));
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Qualified because the static show() of this class hides QWidget's.
    window->QWidget::show();
    window->raise();
    window->activateWindow();
    return window;
}

HelpWindow* HelpWindow::current() {
    return openWindow();
}

QAction* HelpWindow::menuAction(HelpRoute& route, Facts facts, QObject* parent) {
    auto* action = new QAction(QStringLiteral("Kestrova Help"), parent);
    action->setShortcuts({QKeySequence(QStringLiteral("Ctrl+?")), QKeySequence(Qt::Key_F1)});
    // The action refers to the route without owning it, so the route must outlive the action. Each
    // trigger passes on a copy of `facts`, and no topic, which leads to the hub.
    QObject::connect(action, &QAction::triggered, action,
                     [&route, facts = std::move(facts)] { show(route, std::nullopt, facts); });
    return action;
}

HelpFacts HelpWindow::buildFacts(std::vector<ReleaseNotes::Release> releases) {
    HelpFacts facts;
    facts.releases = std::move(releases);
    facts.shortVersion = std::string(BuildSettings::shortVersion());
    facts.build = std::string(BuildSettings::buildNumber());
    facts.releaseNotesAddress = std::string(BuildSettings::releaseNotesAddress());
    facts.storeFolder = HelpPages::displayFolder(SqliteDefaultsStore::defaultFolder().string(),
                                                 QDir::homePath().toStdString());
    return facts;
}

std::vector<HelpRow*> HelpWindow::rows() const {
    // While a page is shown there is no hub, and so no rows.
    if (!hub_) {
        return {};
    }
    const QList<HelpRow*> found = hub_->findChildren<HelpRow*>();
    return {found.begin(), found.end()};
}

// Updates the current view in place, without a swap: either the page takes the new facts or the
// hub's rows take new detail lines. Without a callback, default facts are used.
void HelpWindow::refresh() {
    const HelpFacts facts = facts_ ? facts_() : HelpFacts{};
    if (page_) {
        page_->setFacts(facts);
    }
    for (HelpRow* row : rows()) {
        row->setDetail(HelpTopics::detail(row->topic(), HelpPages::currentRelease(facts)));
    }
}

void HelpWindow::follow() {
    const std::optional<HelpTopic> topic = route_.topic();
    // A page already showing the topic is left alone, which keeps its scroll position. With the
    // hub up page_ is null, so a call without a topic builds the hub anew.
    if (page_ && topic == page_->topic()) {
        return;
    }
    // The page replaces the hub, and the hub the page: neither is kept underneath. Both
    // go later, since a row of the hub or the page's back control asked for this.
    retire(hub_);
    retire(page_);
    // Cleared at once, since the retired widgets may still exist for a while and rows() and
    // refresh() must not reach them.
    hub_ = nullptr;
    page_ = nullptr;
    const HelpFacts facts = facts_ ? facts_() : HelpFacts{};
    if (topic) {
        page_ = new HelpPage(*topic, facts, [this] { route_.setTopic(std::nullopt); });
        body_->addWidget(page_, 1);
    } else {
        hub_ = makeHub(facts);
        body_->addWidget(hub_, 1);
    }
}

// Builds a label and a card of rows for each hub card, all with detail lines from the same current
// release. The scroll area comes back without a parent; follow() adds it to the body.
QWidget* HelpWindow::makeHub(const HelpFacts& facts) {
    auto* scroll = makeHelpScroll();
    scroll->setObjectName(QStringLiteral("hub"));

    auto* column = new QWidget;
    column->setAttribute(Qt::WA_TranslucentBackground);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 0, 20, 24);
    stack->setSpacing(0);
    const auto current = HelpPages::currentRelease(facts);
    for (const HelpTopics::HubCard& card : HelpTopics::hubCards()) {
        stack->addWidget(new SectionLabel(qt(card.label)));
        auto* shown = new EmberCard;
        shown->setObjectName(qt(card.label));
        auto* rows = new QVBoxLayout(shown);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        bool first = true;
        for (HelpTopic topic : card.topics) {
            if (!first) {
                rows->addWidget(new CardDivider);
            }
            first = false;
            auto* row = new HelpRow(topic, HelpTopics::detail(topic, current));
            // The click changes just the route, and follow() then replaces this hub. `topic` is
            // captured by value because the loop variable is gone by the time of a click.
            connect(row, &QAbstractButton::clicked, this,
                    [this, topic] { route_.setTopic(topic); });
            rows->addWidget(row);
        }
        stack->addWidget(shown);
    }
    stack->addStretch(1);
    setHelpScrollColumn(scroll, column);
    return scroll;
}

}  // namespace kestrova::app
