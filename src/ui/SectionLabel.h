#pragma once

#include "ui/Eyebrow.h"

namespace kestrova {

// The small heading set above a card.
class SectionLabel : public Eyebrow {
public:
    static constexpr double textSize = 10.5;
    static constexpr QMargins padding{8, 14, 8, 6};  // leading, top, trailing, bottom

    explicit SectionLabel(const QString& text, QWidget* parent = nullptr);
};

}  // namespace kestrova
