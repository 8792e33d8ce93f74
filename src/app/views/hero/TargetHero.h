#pragma once

#include <QWidget>

#include "app/views/hero/HeroRows.h"
#include "ui/ElidedLabel.h"
#include "ui/KindTile.h"

class QLabel;

namespace kestrova {
class LineHolder;
class LivingHourglass;
}  // namespace kestrova

namespace kestrova::app {

// The large card of one target: its living hourglass, an eyebrow saying where it
// stands, its name, a big countdown or a quiet word, a short explanation and its
// address. show() updates every part in place, so the countdown ticks without the
// card being built again.
class TargetHero : public QWidget {
public:
    static constexpr int glassWidth = 74;
    static constexpr int glassHeight = 98;
    // A drop shadow's blur radius is about twice the design's.
    static constexpr double glowBlurRadius = 40;

    // `lookup` finds the installed application, so its face is the one the lists show.
    explicit TargetHero(AppLookup lookup = {}, QWidget* parent = nullptr);

    void show(const HeroRows::Card& card);
    const HeroRows::Card& card() const { return card_; }

    LivingHourglass* hourglass() const { return hourglass_; }
    QLabel* eyebrow() const { return eyebrow_; }
    QLabel* name() const { return name_; }
    QLabel* big() const { return big_; }
    QLabel* sub() const { return sub_; }
    QLabel* address() const { return address_; }
    KindTile* tile() const { return tile_; }

protected:
    // The glass's glow, under it.
    void paintEvent(QPaintEvent* event) override;

private:
    void setBig(const HeroRows::Big& big, const std::string& text, bool first);

    HeroRows::Card card_;
    bool shown_ = false;
    LivingHourglass* hourglass_;
    QLabel* eyebrow_;
    KindTile* tile_;
    ElidedLabel* name_;
    QWidget* bigSpace_;
    LineHolder* bigHolder_;
    QLabel* big_;
    QLabel* sub_;
    ElidedLabel* address_;
};

}  // namespace kestrova::app
