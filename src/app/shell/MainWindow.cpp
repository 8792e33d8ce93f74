/*
 * Builds the main window's menu bar and keeps its items in step with the rest of the program.
 * Commands go out through the route, or as a signal for quitting. State comes back in two ways:
 * the route's signals drive the check marks of the two halves and the Visualize item, while the
 * drop refusal has no signal here and is read afresh at each update. Each menu is built once, in
 * the constructor, and the items that follow state are set there for the first time.
 */
#include "app/shell/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "app/shell/MenuRoute.h"
#include "ui/EmberMenus.h"

namespace kestrova::app {

namespace {

constexpr auto dropHelp = "Locks everything the Anchor holds. Only your iPhone's tag lifts it.";

// The menu owns the action and is also the context of the connection, so `act` is dropped with the
// menu. The action is returned for callers that change its state later.
QAction* addCommand(QMenu* menu, const QString& title, const QKeySequence& keys,
                    std::function<void()> act) {
    auto* action = menu->addAction(title);
    action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, menu, [act = std::move(act)] { act(); });
    return action;
}

}  // namespace

// `route` is kept by reference and must outlive the window. `dropRefusal` is called already in
// here, through buildAnchorMenu, so what it reads must be ready before the window is made.
MainWindow::MainWindow(MenuRoute& route, DropRefusalSource dropRefusal, QWidget* parent)
    : QMainWindow(parent), route_(route), dropRefusal_(std::move(dropRefusal)) {
    setWindowTitle(QStringLiteral("Kestrova"));
    setObjectName(QStringLiteral("main"));
    setMinimumSize(minimumContent);
    resize(defaultSize);
    EmberMenus::dress(*menuBar());
    buildFileMenu();
    buildViewMenu();
    buildRulesMenu();
    buildAnchorMenu();
    helpMenu_ = menuBar()->addMenu(QStringLiteral("&Help"));
    // The home view takes this place once it is built.
    setContent(new QLabel(QStringLiteral("Kestrova")));
}

// The window owns `view` from here on. The old view is deleted at once, not on a later turn of the
// loop, so `view` must be a different widget and the call must not come from the old view's own
// code. With no view yet, the delete gets null and does nothing.
void MainWindow::setContent(QWidget* view) {
    delete takeCentralWidget();
    setCentralWidget(view);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Maximizing and restoring send the same event, hence the second test.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        EmberMenus::closePopups(*this);
    }
}

void MainWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    EmberMenus::closePopups(*this);
}

// Adding an action does not pass its ownership to the menu; the caller keeps it alive.
void MainWindow::addHelpAction(QAction* action) {
    helpMenu_->addAction(action);
}

void MainWindow::buildFileMenu() {
    auto* file = menuBar()->addMenu(QStringLiteral("&File"));
    addCommand(file, QStringLiteral("Close Window"), QKeySequence(Qt::CTRL | Qt::Key_W),
               [this] { close(); });
    file->addSeparator();
    quit_ = addCommand(file, QStringLiteral("Quit Kestrova"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                       [this] { emit quitRequested(); });
}

void MainWindow::buildViewMenu() {
    auto* view = menuBar()->addMenu(QStringLiteral("&View"));
    // In an exclusive group, clicking the checked half leaves it checked, so one half stays
    // marked.
    auto* group = new QActionGroup(view);
    group->setExclusive(true);
    rulesHalf_ = addCommand(view, QStringLiteral("Rules"), QKeySequence(Qt::CTRL | Qt::Key_1),
                            [this] { route_.setHalf(Half::rules); });
    anchorHalf_ = addCommand(view, QStringLiteral("The Anchor"), QKeySequence(Qt::CTRL | Qt::Key_2),
                             [this] { route_.setHalf(Half::anchor); });
    for (auto* toggle : {rulesHalf_, anchorHalf_}) {
        toggle->setCheckable(true);
        group->addAction(toggle);
    }
    connect(&route_, &MenuRoute::halfChanged, this, &MainWindow::followHalf);
    // The signal tells only of later changes, so the present half is read once here.
    followHalf();
}

void MainWindow::buildRulesMenu() {
    auto* rules = menuBar()->addMenu(QStringLiteral("Rules"));
    addApplication_ =
        addCommand(rules, QStringLiteral("Add Application…"), QKeySequence(Qt::CTRL | Qt::Key_N),
                   [this] { route_.setRequest(MenuRoute::Request::addApplication); });
    addWebsite_ = addCommand(rules, QStringLiteral("Add Website…"),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
                             [this] { route_.setRequest(MenuRoute::Request::addWebsite); });
    rules->addSeparator();
    visualize_ = addCommand(rules, QStringLiteral("Visualize Windows…"),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
                            [this] { route_.setRequest(MenuRoute::Request::visualizeWindows); });
    // A QMenu hides its items' tooltips by default, and the one on Visualize says why it is
    // disabled.
    rules->setToolTipsVisible(true);
    connect(&route_, &MenuRoute::hasRuleOpenChanged, this, &MainWindow::followRuleOpen);
    followRuleOpen();
}

void MainWindow::buildAnchorMenu() {
    auto* anchor = menuBar()->addMenu(QStringLiteral("Anchor"));
    dropAnchor_ =
        addCommand(anchor, QStringLiteral("Drop Anchor"), QKeySequence(Qt::CTRL | Qt::Key_D),
                   [this] { route_.setRequest(MenuRoute::Request::dropAnchor); });
    refusalLine_ = anchor->addAction(QString());
    refusalLine_->setEnabled(false);
    anchor->setToolTipsVisible(true);
    // Ctrl+D works without opening the menu, so this reading alone does not keep the shortcut's
    // state current; outside calls to updateAnchorItems do that.
    connect(anchor, &QMenu::aboutToShow, this, &MainWindow::updateAnchorItems);
    updateAnchorItems();
}

// setChecked does not emit triggered, so following the route never sends a request back to it.
void MainWindow::followHalf() {
    rulesHalf_->setChecked(route_.half() == Half::rules);
    anchorHalf_->setChecked(route_.half() == Half::anchor);
}

void MainWindow::followRuleOpen() {
    const bool open = route_.hasRuleOpen();
    visualize_->setEnabled(open);
    const QString help =
        open ? QStringLiteral("The week as a grid.") : QStringLiteral("Open a rule first.");
    visualize_->setToolTip(help);
    visualize_->setStatusTip(help);
}

void MainWindow::updateAnchorItems() {
    // Without a source there is no refusal, and the drop stays enabled.
    const auto refusal = dropRefusal_ ? dropRefusal_() : std::nullopt;
    dropAnchor_->setEnabled(!refusal);
    const QString help = refusal
                             ? QString::fromUtf8(refusal->message().data(),
                                                 static_cast<qsizetype>(refusal->message().size()))
                             : QString::fromUtf8(dropHelp);
    dropAnchor_->setToolTip(help);
    dropAnchor_->setStatusTip(help);
    refusalLine_->setVisible(refusal.has_value());
    // The menu line gets only the first sentence; the tooltip and status tip carry the whole
    // message.
    refusalLine_->setText(refusal ? firstSentence(help) : QString());
}

// For "Not yet. Wait." the stop is at 7, so the first 8 characters, "Not yet.", are returned. A
// message without a full stop comes back whole.
QString MainWindow::firstSentence(const QString& message) {
    const auto stop = message.indexOf(QLatin1Char('.'));
    return stop < 0 ? message : message.left(stop + 1);
}

}  // namespace kestrova::app
