/*
 * Builds the sheet of waiting changes and keeps it in step with the model. The constructor lays
 * out one column: banners, the empty message, then the cards. A state change runs syncCards, which
 * matches cards to changes by id and then refreshes time lines and banners; a change of the
 * model's now runs only those last two. The two hidden banners made at the start are reused for
 * the sheet's whole life, while cards come and go.
 */
#include "app/views/pending/PendingSheet.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/model/AppModel.h"
#include "app/views/pending/PendingCard.h"
#include "app/views/pending/PendingRows.h"
#include "app/views/sheetkit/SheetLabel.h"
#include "app/views/sheetkit/TileLookup.h"
#include "foundation/Calendar.h"
#include "ui/ClockBanner.h"
#include "ui/Ember.h"
#include "ui/Symbols.h"

namespace kestrova::app {

namespace {

// A string_view need not end in a null, so the length is passed along with the pointer.
QString text(std::string_view words) {
    return QString::fromUtf8(words.data(), qsizetype(words.size()));
}

QWidget* makeEmptyState() {
    auto* empty = new QWidget;
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 80, 0, 0);
    column->setSpacing(8);
    auto* check = new QLabel;
    check->setAlignment(Qt::AlignCenter);
    check->setPixmap(QPixmap::fromImage(Symbols::image("checkmark.circle", 34, Ember::moss(),
                                                       Symbols::Weight::medium,
                                                       check->devicePixelRatioF())));
    column->addWidget(check);
    auto* title = sheetLabel(text(PendingRows::emptyTitle), EmberFont::emberDisplay(24),
                             Ember::cream());
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* detail =
        sheetLabel(text(PendingRows::emptyDetail),
                   EmberFont::emberBody(13, EmberFont::BodyWeight::regular), Ember::muted(), true);
    detail->setAlignment(Qt::AlignCenter);
    column->addWidget(detail);
    return empty;
}

// Hands back the scroll area and, through `column`, the layout inside it that the sheet fills.
QWidget* makeContent(QVBoxLayout*& column) {
    QScrollArea* scroll = sheetScroll(column);
    column->setContentsMargins(20, 0, 20, 24);
    column->setSpacing(10);
    return scroll;
}

}  // namespace

// The base class is built before the members, so column_'s nullptr initializer runs after
// makeContent has filled it in. That is why the body looks the column up again before using it.
PendingSheet::PendingSheet(AppModel& model, QWidget* parent)
    : SheetFrame(text(PendingRows::title), width, height, makeContent(column_), parent),
      model_(model) {
    setObjectName(QStringLiteral("pendingSheet"));
    // The column was made before the frame; find it again through the scroll area.
    column_ = static_cast<QVBoxLayout*>(
        static_cast<QScrollArea*>(content())->widget()->layout());
    const Calendar cal = calendar();
    // Drift is only a placeholder reason: both banners stay hidden until syncBanners gives them a
    // real one. Two are enough for a drift and a held zone together; a further reason would have
    // no banner to show it.
    for (int i = 0; i < 2; ++i) {
        auto* banner = new ClockBanner(ClockBannerText::Drift{}, model_.now(), cal);
        banner->hide();
        banners_.push_back(banner);
        column_->addWidget(banner);
    }
    empty_ = makeEmptyState();
    column_->addWidget(empty_);
    cardColumn_ = new QVBoxLayout;
    cardColumn_->setSpacing(10);
    column_->addLayout(cardColumn_);
    // The stretch takes the spare height, so a short list stays at the top.
    column_->addStretch(1);

    // The first fill is done by hand, since the signals below report only later changes.
    syncCards();
    connect(&model_, &AppModel::stateChanged, this, [this] { syncCards(); });
    connect(&model_, &AppModel::nowChanged, this, [this] {
        syncTimes();
        syncBanners();
    });
}

// Made afresh at each use, so a new time zone or locale is picked up by the next sync.
Calendar PendingSheet::calendar() const {
    return Calendar(model_.clock().timeZoneIdentifier(), model_.clock().localeIdentifier());
}

// Asks isHidden rather than isVisible, because isVisible is false for every child until the sheet
// itself is on screen.
std::vector<ClockBanner*> PendingSheet::shownBanners() const {
    std::vector<ClockBanner*> shown;
    std::copy_if(banners_.begin(), banners_.end(), std::back_inserter(shown),
                 [](ClockBanner* banner) { return !banner->isHidden(); });
    return shown;
}

// Cards already shown are reused, new ones made and the rest dropped. With A, B, C shown and B, D
// wanted, B moves to `kept`, D is created, and A and C are what is left in cards_ to remove.
void PendingSheet::syncCards() {
    const std::vector<PendingRows::Card> wanted = PendingRows::cards(model_.state(), calendar());
    std::vector<PendingCard*> kept;
    kept.reserve(wanted.size());
    for (const PendingRows::Card& card : wanted) {
        auto found = std::find_if(cards_.begin(), cards_.end(),
                                  [&](PendingCard* shown) { return shown->card().id == card.id; });
        if (found != cards_.end()) {
            (*found)->setCard(card);
            kept.push_back(*found);
            cards_.erase(found);
        } else {
            // The id is copied for the callback, since `card` refers into `wanted`, which is gone
            // when this method returns.
            const Uuid id = card.id;
            kept.push_back(new PendingCard(card, [this, id] { model_.cancelPending(id); },
                                            tileLookup(model_.appInfo())));
        }
    }
    // Hidden at once but deleted from the event loop, so a card whose own cancel callback is still
    // running is not destroyed beneath it.
    for (PendingCard* gone : cards_) {
        gone->hide();
        gone->deleteLater();
    }
    cards_ = std::move(kept);
    // Laid out again in the sorted order; a widget already in the layout only moves.
    for (int i = 0; i < int(cards_.size()); ++i) {
        cardColumn_->removeWidget(cards_[std::size_t(i)]);
        cardColumn_->insertWidget(i, cards_[std::size_t(i)]);
    }
    // Runs after cards_ has its new content; asked earlier it would tell of the leftovers.
    empty_->setVisible(cards_.empty());
    // A Card holds the moment but not the worded time, so new and updated cards get their line
    // here.
    syncTimes();
    syncBanners();
}

void PendingSheet::syncTimes() {
    const Calendar cal = calendar();
    for (PendingCard* card : cards_) {
        card->setTimeLine(QString::fromStdString(
            PendingRows::timeLine(card->card().effectiveAt, model_.now(), cal)));
    }
}

void PendingSheet::syncBanners() {
    const SystemClock& clock = model_.clock();
    // The banners take the system clock's own reading, whereas syncTimes counts from the model's
    // now.
    const auto reasons = PendingRows::banners(model_.state(), clock.now(), clock.uptime(),
                                              clock.timeZoneIdentifier());
    const Calendar cal = calendar();
    // Reasons fill the banners from the first on. With one reason the first banner shows it and
    // the second is hidden, even if it was showing before.
    for (std::size_t i = 0; i < banners_.size(); ++i) {
        if (i < reasons.size()) {
            banners_[i]->setReason(reasons[i], clock.now(), cal);
            banners_[i]->show();
        } else {
            banners_[i]->hide();
        }
    }
}

}  // namespace kestrova::app
