#pragma once

#include <functional>

#include "app/views/pending/PendingRows.h"
#include "ui/EmberCard.h"
#include "ui/KindTile.h"

class QLabel;
class QStackedWidget;

namespace kestrova {
class GhostButton;
class PendingDeltaView;
}  // namespace kestrova

namespace kestrova::app {

// One waiting change: its tile, title, what holds now and what it becomes, when it
// takes effect, and "Cancel change". It knows nothing of the model.
class PendingCard : public EmberCard {
public:
    static constexpr int tileSize = 34;

    // `lookup` gives an application's tile its face.
    PendingCard(const PendingRows::Card& card, std::function<void()> onCancel, AppLookup lookup = {},
                QWidget* parent = nullptr);

    // Redraws in place; the time line is set on its own, at each tick.
    void setCard(const PendingRows::Card& card);
    void setTimeLine(const QString& text);

    const PendingRows::Card& card() const { return card_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* timeLabel() const { return time_; }
    GhostButton* cancelButton() const { return cancel_; }
    // The kind's tile, or null while the clock symbol stands in for it.
    KindTile* tile() const;
    bool showsClock() const;

private:
    PendingRows::Card card_;
    AppLookup lookup_;
    QStackedWidget* tileStack_;
    KindTile* tile_ = nullptr;
    QLabel* clock_;
    QLabel* title_;
    PendingDeltaView* delta_;
    QLabel* time_;
    GhostButton* cancel_;
};

}  // namespace kestrova::app
