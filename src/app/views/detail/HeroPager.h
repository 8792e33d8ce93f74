#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/RuntimeState.h"
#include "core/model/Target.h"
#include "core/policy/TargetStatus.h"
#include "ui/KindTile.h"

class QLabel;

namespace kestrova {
class HeroIndicator;
}

namespace kestrova::app {

class TargetHero;

// The hero pager: one target's large card at a time between two chevrons, a strip of
// small hourglasses to page with and a caption. Clicking the card opens that target's
// rule. setPages() on every tick updates the card in place; which target is featured
// is the pager's own and survives ticks.
class HeroPager : public QWidget {
public:
    static constexpr int cardWidth = 420;
    static constexpr int turnerSize = 28;

    struct Pages {
        std::vector<Target> targets;  // in the home's group order
        TargetStatuses statuses;
        RuntimeState runtime;
        Date now;
        std::function<std::int64_t(const Uuid&)> usedSeconds;
    };

    HeroPager(const Calendar& calendar, std::function<void(const Uuid&)> onOpen,
              AppLookup lookup = {}, QWidget* parent = nullptr);

    void setPages(Pages pages, const Calendar& calendar);
    // Shown anew: the featured target starts empty and lands on appearance.
    void restart();

    const std::optional<Uuid>& featured() const { return featured_; }
    void feature(const Uuid& id);
    // A chevron's step.
    void turn(int by);

    TargetHero* hero() const { return hero_; }
    QAbstractButton* page() const { return page_; }
    QAbstractButton* previous() const { return previous_; }
    QAbstractButton* next() const { return next_; }
    HeroIndicator* indicator() const { return indicator_; }
    QLabel* caption() const { return caption_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void present();

    Calendar calendar_;
    std::function<void(const Uuid&)> onOpen_;
    Pages pages_;
    std::optional<Uuid> featured_;
    bool appeared_ = false;

    QWidget* body_;
    TargetHero* hero_;
    QAbstractButton* page_;
    QAbstractButton* previous_;
    QAbstractButton* next_;
    HeroIndicator* indicator_;
    QLabel* caption_;
};

}  // namespace kestrova::app
