#include "app/views/home/HomeView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/anchor/AnchorPane.h"
#include "app/views/home/FilterField.h"
#include "app/views/home/HomeRows.h"
#include "app/views/home/HomeSheets.h"
#include "app/views/home/HomeToolbar.h"
#include "app/views/home/SidebarHeader.h"
#include "core/foundation/Calendar.h"
#include "ui/AddChoicePopover.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberWall.h"
#include "ui/HalfSegment.h"

namespace kestrova::app {

namespace {

QWidget* padded(QWidget* inner, int horizontal, int top, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(horizontal, top, horizontal, 0);
    layout->addWidget(inner);
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return box;
}

QLabel* placeholder(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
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

    for (auto changed : {&AppModel::stateChanged, &AppModel::nowChanged,
                         &AppModel::cloudAvailableChanged, &AppModel::hasKeyChanged,
                         &AppModel::anchorHalfAddsChanged}) {
        connect(&model_, changed, this, &HomeView::refresh);
    }
    refresh();
}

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
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(16, 0, 16, 24);
    list->setSpacing(0);
    noMatches_ = new QLabel(content);
    noMatches_->setTextFormat(Qt::PlainText);
    noMatches_->setWordWrap(true);
    noMatches_->setFont(EmberFont::font(EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular)));
    noMatches_->setContentsMargins(12, 11, 12, 11);
    QPalette muted = noMatches_->palette();
    muted.setColor(QPalette::WindowText, Ember::muted());
    noMatches_->setPalette(muted);
    list->addWidget(noMatches_);
    listHost_ = new QWidget(content);
    new QVBoxLayout(listHost_);
    listHost_->layout()->setContentsMargins(0, 0, 0, 0);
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

QWidget* HomeView::buildDetail() {
    // Page 0: the Rules half's detail; page 1: the Anchor pane.
    detail_ = new QStackedWidget(this);
    detail_->addWidget(placeholder(detail_));
    detail_->addWidget(new AnchorPane(
        model_, [this](AddChoice choice) { pick(choice, Half::anchor); },
        [this] { emit helpRequested(); }, detail_));
    return detail_;
}

void HomeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    wall_->setGeometry(rect());
}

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

void HomeView::refresh() {
    const SharedState& state = model_.state();
    // A selection goes with its target.
    if (selection_ && state.config.target(*selection_) == nullptr) {
        select(std::nullopt);
    }
    const Date now = model_.now();
    const std::string zone = model_.clock().timeZoneIdentifier();
    const Calendar calendar(zone, model_.clock().localeIdentifier());

    header_->show(HomeRows::header(
        {half_, &state, now, model_.cloudAvailable(), model_.hasKey(), zone}, calendar));
    toolbar_->show(
        HomeRows::pendingItem(HomeRows::toolbarSummary(state, now, zone, calendar)),
        HomeRows::addItem(half_, model_.anchorHalfAdds()));

    filterField_->parentWidget()->setVisible(HomeRows::showsFilter(half_, state.config));
    const std::string filter = filter_.toStdString();
    bool anyMatch = false;
    for (const Target& target : state.config.targets) {
        anyMatch = anyMatch || HomeRows::matches(target.displayName(), filter);
    }
    const bool nothingMatches = half_ == Half::rules && !filter.empty() && !anyMatch;
    noMatches_->setVisible(nothingMatches);
    if (nothingMatches) {
        noMatches_->setText(QString::fromStdString(HomeRows::noMatches(filter)));
    }
    detail_->setCurrentIndex(half_ == Half::anchor ? 1 : 0);
    // Lines come and go and the headline rewraps: lay the sidebar out now, since Qt
    // keeps the header's earlier wrapped height when the sidebar's own size is unchanged.
    for (QWidget* level : {static_cast<QWidget*>(header_), header_->parentWidget(), sidebar_}) {
        level->layout()->invalidate();
        level->layout()->activate();
    }
}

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
    addDestination_ = destination;
    openSheet(choice == AddChoice::website ? Sheet::addWebsite : Sheet::addApplication);
}

void HomeView::addFromMenu(AddChoice choice) {
    addDestination_ = HomeRows::addDestination(half_, model_.anchorHalfAdds());
    openSheet(choice == AddChoice::website ? Sheet::addWebsite : Sheet::addApplication);
}

std::optional<HomeView::Sheet> HomeView::shownSheet() const {
    return sheet_ ? shownSheet_ : std::nullopt;
}

void HomeView::openSheet(Sheet sheet) {
    // One sheet at a time, as on a window.
    if (sheet_) {
        return;
    }
    shownSheet_ = sheet;
    sheet_ = makeHomeSheet(sheet, model_, *this, addDestination_);
    connect(sheet_, &QDialog::finished, this, [this] {
        shownSheet_.reset();
        QDialog* closed = sheet_;
        sheet_ = nullptr;
        closed->deleteLater();
    });
    sheet_->open();
}

}  // namespace kestrova::app
