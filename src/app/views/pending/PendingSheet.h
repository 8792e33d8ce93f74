#pragma once

#include <QWidget>
#include <vector>

#include "ui/SheetFrame.h"

class QVBoxLayout;

namespace kestrova {
class Calendar;
class ClockBanner;
}  // namespace kestrova

namespace kestrova::app {

class AppModel;
class PendingCard;

// The waiting loosenings, soonest first, each with "Cancel change"; the clock and zone
// banners above. Cards are kept by change and updated in place: a state change adds and
// removes cards, a tick only moves their time lines.
class PendingSheet : public SheetFrame {
public:
    static constexpr int width = 520;
    static constexpr int height = 520;

    explicit PendingSheet(AppModel& model, QWidget* parent = nullptr);

    const std::vector<PendingCard*>& cards() const { return cards_; }
    QWidget* emptyState() const { return empty_; }
    // The banners shown now, drift first.
    std::vector<ClockBanner*> shownBanners() const;

private:
    Calendar calendar() const;
    void syncCards();
    void syncTimes();
    void syncBanners();

    AppModel& model_;
    QVBoxLayout* column_ = nullptr;
    std::vector<ClockBanner*> banners_;
    QWidget* empty_ = nullptr;
    QVBoxLayout* cardColumn_ = nullptr;
    std::vector<PendingCard*> cards_;
};

}  // namespace kestrova::app
