#pragma once

#include <vector>

#include "core/help/HelpContent.h"
#include "ui/EmberCard.h"

namespace kestrova::app {

// A card of titled points, a hairline between each two.
class HelpPoints : public EmberCard {
    Q_OBJECT

public:
    explicit HelpPoints(const std::vector<HelpBlock::Point>& points, QWidget* parent = nullptr);

    const std::vector<HelpBlock::Point>& points() const { return points_; }

private:
    std::vector<HelpBlock::Point> points_;
};

}  // namespace kestrova::app
