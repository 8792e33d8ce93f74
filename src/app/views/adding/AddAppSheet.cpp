/*
 * Builds the application picker and keeps its list, placeholder line and gathering button in step
 * with the search text and the selection. Typing and setApps() both end in refresh(), which gives
 * the model new lines and shows either the list or the placeholder. Selection changes and model
 * resets end in selectionMoved(), which decides whether the button shows. Plain clicks on
 * applications, the gathering button and Return outside a button lead to pick(), which calls the
 * owner's handler and closes the sheet. Keys and focus that cross between the search field and the
 * list go through eventFilter().
 */
#include "app/views/adding/AddAppSheet.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/views/adding/AddAppList.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/OverlayScrollBar.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

// The base class takes the content as a constructor argument, so the widget has to exist before
// the sheet's own constructor body runs.
QWidget* expandingContent() {
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return content;
}

void colour(QWidget* widget, QPalette::ColorRole role, const QColor& value) {
    QPalette palette = widget->palette();
    palette.setColor(role, value);
    widget->setPalette(palette);
}

QString addTitle(std::size_t count) {
    return QStringLiteral("Add %1 apps").arg(count);
}

}  // namespace

AddAppSheet::AddAppSheet(Pick onPick, QWidget* parent)
    : SheetFrame(QStringLiteral("Add an app"), width, height, expandingContent(), parent),
      onPick_(std::move(onPick)) {
    setObjectName(QStringLiteral("addAppSheet"));
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildSearchBar());

    // The list and, in its place when nothing is listed, one line 40 below its top.
    auto* listArea = new QWidget;
    auto* stack = new QVBoxLayout(listArea);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    model_ = new AddAppListModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("addAppList"));
    list_->setModel(model_);
    // The delegate holds a reference to the model and looks rows up in it by number, so it must be
    // given the same model the list shows.
    list_->setItemDelegate(new AddAppDelegate(*model_, list_));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->verticalScrollBar()->setSingleStep(20);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setMouseTracking(true);
    list_->setAutoFillBackground(false);
    list_->viewport()->setAutoFillBackground(false);
    new OverlayScrollBar(*list_);
    list_->setAccessibleName(QStringLiteral("Apps"));
    // One stop of Tab, as a list is: the arrows walk its applications, Return picks.
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->installEventFilter(this);
    stack->addWidget(list_, 1);

    empty_ = new QLabel;
    empty_->setObjectName(QStringLiteral("addAppEmpty"));
    empty_->setTextFormat(Qt::PlainText);
    empty_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_->setContentsMargins(20, 40, 20, 0);
    empty_->setFont(EmberFont::font(EmberFont::plain("Onest-Regular", 13)));
    colour(empty_, QPalette::WindowText, Ember::muted());
    stack->addWidget(empty_, 1);
    column->addWidget(listArea, 1);

    // The 2 is only a starting value: the button stays hidden until selectionMoved() counts at
    // least two applications and writes the real number.
    add_ = new EmberGlassButton(addTitle(2), true, Ember::ember());
    add_->setObjectName(QStringLiteral("addAppsButton"));
    add_->setControlSize(ControlSize::large);
    add_->setLabelFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::semibold)));
    add_->setLabelColor(Ember::cream());
    add_->setFocusPolicy(Qt::StrongFocus);
    add_->setVisible(false);
    connect(add_, &QAbstractButton::clicked, this, [this] { pick(selectedApps()); });
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 0, 20, 16);
    bar->addStretch(1);
    bar->addWidget(add_);
    column->addLayout(bar);

    connect(list_, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        // A modified click gathers; a plain one picks the row at once.
        if (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
            return;
        }
        // A label row leaves its `app` at 0, so without the isApp() test it would stand for the
        // first application.
        if (index.isValid() && model_->isApp(index.row())) {
            pick({model_->app(index.row())});
        }
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionMoved(); });
    // A reset empties the selection without emitting selectionChanged, so the button needs this
    // second signal to hide again when the lines are replaced.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { selectionMoved(); });

    // The widgets must already share a window for setTabOrder() to link them, so this follows the
    // layouts. Tab then goes from the search field to the list, the gathering button and the done
    // button.
    setTabOrder(search_, list_);
    setTabOrder(list_, add_);
    setTabOrder(add_, doneButton());
    // Comes last because it uses search_, model_, list_ and empty_. Nothing is loaded yet, so the
    // sheet starts with the looking text in place of the list.
    refresh();
}

// The constructor calls this before the model, list and placeholder exist. The textChanged handler
// connected here runs refresh(), which uses all three, so the field's text must not be set until
// they have been built.
QWidget* AddAppSheet::buildSearchBar() {
    auto* card = new EmberCard;
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto* magnifier = new QLabel;
    magnifier->setPixmap(QPixmap::fromImage(Symbols::image(
        "magnifyingglass", 12, Ember::faint(), Symbols::Weight::semibold, devicePixelRatioF())));
    row->addWidget(magnifier, 0, Qt::AlignVCenter);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("addAppSearch"));
    search_->setPlaceholderText(QStringLiteral("Search apps"));
    search_->setFrame(false);
    search_->setFont(EmberFont::font(EmberFont::plain("Onest-Regular", 13)));
    QPalette palette = search_->palette();
    palette.setColor(QPalette::Text, Ember::cream());
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::PlaceholderText, Ember::faint());
    search_->setPalette(palette);
    // The application's style sheet gives a line edit its own opaque ground; the pill
    // around it is the field's ground.
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    search_->setAccessibleName(QStringLiteral("Search apps"));
    search_->installEventFilter(this);
    row->addWidget(search_, 1);
    connect(search_, &QLineEdit::textChanged, this, [this] { refresh(); });

    auto* padded = new QWidget;
    auto* outer = new QVBoxLayout(padded);
    outer->setContentsMargins(20, 0, 20, 8);
    outer->addWidget(card);
    return padded;
}

void AddAppSheet::showEvent(QShowEvent* event) {
    SheetFrame::showEvent(event);
    search_->setFocus(Qt::OtherFocusReason);
}

// load() replaces the applications while the model's lines still hold indices into the old ones,
// so refresh() must follow directly. A query typed while waiting is applied to the new list.
void AddAppSheet::setApps(std::vector<InstalledApp> apps) {
    rows_.load(std::move(apps));
    refresh();
}

// The optional from emptyText() alone decides which of the two widgets shows, so the list and the
// placeholder never take the space together. Until applications are loaded it holds the looking
// text, whatever the query.
void AddAppSheet::refresh() {
    const std::string query = search_->text().toStdString();
    model_->show(rows_, query);
    const auto empty = rows_.emptyText(query);
    empty_->setText(empty ? QString::fromStdString(*empty) : QString());
    empty_->setVisible(empty.has_value());
    list_->setVisible(!empty.has_value());
}

// Selected indexes come in no guaranteed row order, so the rows are sorted: Ctrl-clicking row 5
// and then row 2 gives row 2 first. The result holds copies, which stay valid when the list is
// refreshed or reloaded.
std::vector<InstalledApp> AddAppSheet::selectedApps() const {
    std::vector<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) {
        if (model_->isApp(index.row())) {
            rows.push_back(index.row());
        }
    }
    std::sort(rows.begin(), rows.end());
    std::vector<InstalledApp> apps;
    for (const int row : rows) {
        apps.push_back(model_->app(row));
    }
    return apps;
}

// Counts applications, not selected indexes. One application shows no button, as Return picks it
// alone; three give "Add 3 apps".
void AddAppSheet::selectionMoved() {
    const std::size_t count = selectedApps().size();
    add_->setVisible(count >= 2);
    if (count >= 2) {
        add_->setText(addTitle(count));
        // The new title may need a different width, so the layout is told to measure the button
        // again.
        add_->updateGeometry();
    }
}

// An empty choice, such as Return with nothing selected, leaves the sheet open. The handler runs
// before done(), so the owner has the applications before the dialog reports that it finished.
void AddAppSheet::pick(const std::vector<InstalledApp>& apps) {
    if (apps.empty()) {
        return;
    }
    if (onPick_) {
        onPick_(apps);
    }
    done(QDialog::Accepted);
}

// Any listed section starts with its label, so the first application is at row 1. With no lines
// the returned index is invalid.
QModelIndex AddAppSheet::firstApp() const {
    for (int row = 0; row < model_->rowCount(); ++row) {
        if (model_->isApp(row)) {
            return model_->index(row);
        }
    }
    return {};
}

// A current application is kept, so tabbing out and back does not lose the place. Otherwise the
// first application becomes current, which normally selects it too and gives Return something to
// pick.
void AddAppSheet::enterList() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || !model_->isApp(current.row())) {
        list_->setCurrentIndex(firstApp());
    }
}

// Runs from a zero timer, by which time the focus may have moved on or the lines may have been
// replaced, so both are checked again here.
void AddAppSheet::announceCurrentRow() {
    if (!list_->hasFocus() || !list_->currentIndex().isValid() || !QAccessible::isActive()) {
        return;
    }
    QAccessibleEvent focus(list_, QAccessible::Focus);
    focus.setChild(list_->currentIndex().row());  // a list's rows are its children, in order
    QAccessible::updateAccessibility(&focus);
}

// Gets the Return presses that the focused child did not consume; the list's own are taken in
// eventFilter(). A focused button is clicked, so Return on the done button does not pick the
// selection. Returning early keeps the key from the base class's own handling.
void AddAppSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QAbstractButton*>(focusWidget())) {
            button->click();
        } else {
            pick(selectedApps());
        }
        return;
    }
    SheetFrame::keyPressEvent(event);
}

// Returning true consumes an event. Focus changes are only observed and still go on to the list,
// while the handled keys stop here.
bool AddAppSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            enterList();
        }
        // The list says it has the focus once this event is handled, over the row the
        // current index named: a screen reader then reads the row, not the list.
        QTimer::singleShot(0, list_, [this] { announceCurrentRow(); });
    }
    if (event->type() != QEvent::KeyPress) {
        return SheetFrame::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Passing the Tab reason makes the FocusIn branch above call enterList(), so Down lands on an
    // application just as Tab does. With the list hidden or empty, the key stays with the field.
    if (watched == search_ && key->key() == Qt::Key_Down && list_->isVisible() &&
        firstApp().isValid()) {
        list_->setFocus(Qt::TabFocusReason);
        return true;
    }
    // Taken before the view sees it, so the view does not handle Return itself and the key does
    // not also reach keyPressEvent().
    if (watched == list_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        pick(selectedApps());
        return true;
    }
    return SheetFrame::eventFilter(watched, event);
}

}  // namespace kestrova::app
