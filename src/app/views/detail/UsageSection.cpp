/*
 * Draws the usage card: a strip of day bars, one row per target with its share bar and minutes, a
 * total and a footnote. refresh() gets the measured history through measured_, has
 * UsageRows::content turn it into plain values and hands these to show(), which returns at once
 * when nothing changed and otherwise updates the widgets in place. content_ holds the values last
 * shown and rows_ the widgets for them, keyed by target id; the two must stay in step, since
 * rows() looks one up in the other. The constructor builds the fixed parts before its first
 * refresh, because show() writes into them.
 */
#include "app/views/detail/UsageSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/model/AppModel.h"
#include "app/views/sheetkit/TileLookup.h"
#include "app/views/sheetkit/ShownRefresh.h"
#include "foundation/Calendar.h"
#include "ui/CardDivider.h"
#include "ui/ElidedLabel.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberFont.h"
#include "ui/Footnote.h"
#include "ui/KindTile.h"
#include "ui/SectionLabel.h"

namespace kestrova::app {

namespace {

// Works on its own copy of the color, so the shared Ember color passed in keeps its alpha.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// Label may be QLabel or a subclass such as ElidedLabel. Plain text is set because the texts
// include target names, and QLabel's automatic format could read a name with angle brackets as
// markup.
template <class Label = QLabel>
Label* label(const EmberFont::TextStyle& style, QWidget* parent) {
    auto* made = new Label(parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(EmberFont::font(style));
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, Ember::cream());
    made->setPalette(palette);
    return made;
}

void capsule(QPainter& painter, const QRectF& rect, const QColor& color) {
    // An empty rect draws nothing, so a day or a share with no fill leaves only its track.
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    // Half the shorter side rounds the ends fully: a 20 by 6 fill gets radius 3, and a 20 by 40
    // track gets radius 10.
    const double radius = std::min(rect.width(), rect.height()) / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
}

}  // namespace

UsageDayStrip::UsageDayStrip(double height, QWidget* parent) : QWidget(parent), height_(height) {
    setFixedHeight(int(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageDayStrip::setBars(std::vector<UsageHistory::DayBar> bars) {
    // Repaints only when the bars differ, so handing over the same history again costs one
    // comparison.
    if (bars != bars_) {
        bars_ = std::move(bars);
        update();
    }
}

std::vector<UsageDayStrip::Bar> UsageDayStrip::layoutBars() const {
    std::vector<Bar> laid;
    if (bars_.empty()) {
        return laid;
    }
    const double n = double(bars_.size());
    // The gaps come off first and the rest is split evenly: 14 bars in a width of 319 leave 319 -
    // 3 * 13 = 280, so each is 20 wide and the last ends at 13 * 23 + 20 = 319. The floor at 0
    // covers a widget narrower than its gaps, where the bars vanish instead of getting a negative
    // width.
    const double width = std::max(0.0, (double(this->width()) - spacing * (n - 1)) / n);
    for (std::size_t i = 0; i < bars_.size(); ++i) {
        const double x = double(i) * (width + spacing);
        const double fill = UsageRows::dayFill(height_, bars_[i]);
        // Widget y grows downward, so a fill starts at height_ - fill to stand on the bottom edge:
        // a fill of 10 in a height of 40 starts at y 30.
        laid.push_back({QRectF(x, 0, width, height_), QRectF(x, height_ - fill, width, fill)});
    }
    return laid;
}

void UsageDayStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::vector<Bar> laid = layoutBars();
    // layoutBars() gives one entry per element of bars_ in the same order, which lets one index
    // serve both lists here.
    for (std::size_t i = 0; i < laid.size(); ++i) {
        capsule(painter, laid[i].track, withAlpha(Ember::cream(), 0.06));
        capsule(painter, laid[i].fill,
                bars_[i].isToday ? Ember::amber() : withAlpha(Ember::ember(), 0.85));
    }
}

UsageShareBar::UsageShareBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(3);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageShareBar::setFraction(double fraction) {
    if (fraction != fraction_) {
        fraction_ = fraction;
        update();
    }
}

double UsageShareBar::fillWidth() const {
    // Whatever width the share works out to, the fill is capped at the track's own width and
    // cannot run past its end.
    return std::min(double(width()), UsageRows::shareWidth(double(width()), fraction_));
}

void UsageShareBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    capsule(painter, QRectF(rect()), withAlpha(Ember::cream(), 0.07));
    capsule(painter, QRectF(0, 0, fillWidth(), height()), withAlpha(Ember::amber(), 0.75));
}

UsageSection::UsageSection(AppModel& model, Measured measured, QWidget* parent)
    : QWidget(parent),
      model_(model),
      measured_(measured ? std::move(measured)
                         : Measured([&model] { return model.enforcer().measured(); })),
      strip_(nullptr),
      total_(nullptr) {
    // Lets what lies behind the section show between the card, the label and the footnote.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionLabel(QStringLiteral("What this computer counted"), this));
    auto* card = new EmberCard(this);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);

    auto* stripBox = new QWidget(card);
    auto* stripLayout = new QVBoxLayout(stripBox);
    stripLayout->setContentsMargins(12, 11, 12, 9);
    strip_ = new UsageDayStrip(UsageRows::stripHeight, stripBox);
    stripLayout->addWidget(strip_);
    cardColumn->addWidget(stripBox);
    cardColumn->addWidget(new CardDivider(card));

    // This layout must be added to the card's column before any row is made: makeRow() finds the
    // card through rowsLayout_->parentWidget(), which goes up the chain of parent layouts.
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    cardColumn->addLayout(rowsLayout_);

    auto* totalBox = new QWidget(card);
    auto* totalRow = new QHBoxLayout(totalBox);
    totalRow->setContentsMargins(12, 9, 12, 9);
    totalRow->setSpacing(0);
    QLabel* inAll = label(EmberFont::emberBody(12, EmberFont::BodyWeight::semibold), totalBox);
    inAll->setText(QStringLiteral("In all"));
    totalRow->addWidget(inAll);
    totalRow->addSpacing(8);
    totalRow->addStretch(1);
    total_ = label(EmberFont::emberNumerals(12), totalBox);
    totalRow->addWidget(total_);
    cardColumn->addWidget(totalBox);
    column->addWidget(card);

    // The footnote has a layout of its own so that show() can swap it without finding its place in
    // the outer column.
    footHolder_ = new QVBoxLayout;
    footHolder_->setContentsMargins(0, 6, 0, 0);
    column->addLayout(footHolder_);

    auto* shown = new ShownRefresh(*this, [this] { refresh(); });
    for (auto changed : {&AppModel::stateChanged, &AppModel::nowChanged}) {
        connect(&model_, changed, shown, &ShownRefresh::changed);
    }
    // Fills the section right away, without waiting for the model's first signal.
    refresh();
}

void UsageSection::refresh() {
    // The calendar is built anew each time, so a changed time zone or locale in the model's clock
    // counts from the next refresh.
    const Calendar calendar(model_.clock().timeZoneIdentifier(), model_.clock().localeIdentifier());
    const Config& config = model_.state().config;
    show(UsageRows::content(measured_(), UsageRows::order(config), config, model_.now(), calendar));
}

// Builds a row's widgets without their values; show() fills in name, share and minutes and puts
// the row into the layout. Everything but the divider is a child of box, so deleting those two
// frees the whole row.
UsageSection::Row UsageSection::makeRow(const UsageRows::Row& content) {
    QWidget* card = rowsLayout_->parentWidget();
    Row row{new CardDivider(card), new QWidget(card), nullptr, nullptr, nullptr, nullptr};
    auto* line = new QHBoxLayout(row.box);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);
    // A row without a kind still gets a tile, made with a default kind, which show() hides. That
    // keeps row.tile non-null for a later content that does bring a kind.
    row.tile = new KindTile(content.kind.value_or(TargetKind()), 22, tileLookup(model_.appInfo()),
                            row.box);
    line->addWidget(row.tile, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    row.name = label<ElidedLabel>(EmberFont::emberBody(12, EmberFont::BodyWeight::regular), row.box);
    // Ignored lets the name take the width the column has, so a long name is elided instead of
    // widening the card.
    row.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(row.name);
    row.bar = new UsageShareBar(row.box);
    column->addWidget(row.bar);
    line->addLayout(column, 1);
    row.minutes = label(EmberFont::emberNumerals(12), row.box);
    line->addWidget(row.minutes, 0, Qt::AlignVCenter);
    return row;
}

void UsageSection::show(const std::optional<UsageRows::Content>& content) {
    // content_ starts out empty, so shown_ is needed to tell the first call apart: without it, a
    // first empty content would count as unchanged and the section would not be hidden.
    if (shown_ && content == content_) {
        return;
    }
    shown_ = true;
    content_ = content;
    setVisible(content.has_value());
    // With no content the old rows stay in rows_, hidden along with the section, and are matched
    // again when content returns.
    if (!content) {
        return;
    }
    strip_->setBars(content->bars);

    // Rows are kept by target: gone ones go, new ones come, the rest are reordered.
    std::map<Uuid, Row> kept;
    for (const UsageRows::Row& wanted : content->rows) {
        auto found = rows_.find(wanted.id);
        if (found != rows_.end()) {
            kept.emplace(wanted.id, found->second);
            // Taking reused rows out of rows_ leaves only those whose target is gone, and these
            // are deleted below.
            rows_.erase(found);
        } else {
            kept.emplace(wanted.id, makeRow(wanted));
        }
    }
    for (auto& [id, row] : rows_) {
        delete row.divider;
        delete row.box;
    }
    rows_ = std::move(kept);
    while (rowsLayout_->count() > 0) {
        // This deletes the layout's item, not the widget it stood for, so the kept rows survive
        // and can be added again in the new order.
        delete rowsLayout_->takeAt(0);
    }
    bool first = true;
    for (const UsageRows::Row& wanted : content->rows) {
        const Row& row = rows_.at(wanted.id);
        rowsLayout_->addWidget(row.divider);
        rowsLayout_->addWidget(row.box);
        // Each row brings the divider above it, so the top row's is hidden: three rows show two
        // dividers. It is set on each pass because reordering can put another row on top.
        row.divider->setVisible(!first);
        first = false;
        row.tile->setVisible(wanted.kind.has_value());
        if (wanted.kind) {
            row.tile->setKind(*wanted.kind);
        }
        const QString name = QString::fromStdString(wanted.name);
        // A long name is shortened with "…", whole in its tooltip.
        auto* shown = static_cast<ElidedLabel*>(row.name);
        if (shown->name() != name) {
            shown->setName(name);
        }
        row.bar->setFraction(wanted.fraction);
        const QString minutes = QString::fromStdString(wanted.minutes);
        if (row.minutes->text() != minutes) {
            row.minutes->setText(minutes);
        }
    }
    total_->setText(QString::fromStdString(content->total));
    const QString footnote = QString::fromStdString(content->footnote);
    if (footnote_ == nullptr || footnote_->text() != footnote) {
        // The kit's footnote takes its text once; a new range makes a new one.
        delete footnote_;
        footnote_ = new Footnote(footnote, Footnote::Alignment::leading, this);
        footHolder_->addWidget(footnote_);
    }
}

// Follows the order of content_, as the map is sorted by id. The pointers lead into rows_ and are
// good only until show() next takes in changed content, which replaces the map.
std::vector<const UsageSection::Row*> UsageSection::rows() const {
    std::vector<const Row*> shown;
    for (std::size_t i = 0; content_ && i < content_->rows.size(); ++i) {
        shown.push_back(&rows_.at(content_->rows[i].id));
    }
    return shown;
}

}  // namespace kestrova::app
