#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <array>
#include <functional>

#include "core/model/Half.h"

class QVariantAnimation;

namespace kestrova {

// The two-way switch between Rules and the Anchor on a glass capsule. The current
// half lives with the caller: pressing the other half hands it to `onChange`, and
// the caller's setHalf() is what the switch shows.
class HalfSegment : public QWidget {
public:
    static constexpr int springMs = 250;

    explicit HalfSegment(Half half, std::function<void(Half)> onChange = {},
                         QWidget* parent = nullptr);

    Half half() const { return half_; }
    // Shown at once, without the switch's own animation.
    void setHalf(Half half);

    QAbstractButton* segment(Half half) const;
    // How far each segment is selected, 0 to 1: the pill and the title colour follow.
    double selection(Half half) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void press(Half pressed);

    Half half_;
    std::function<void(Half)> onChange_;
    std::array<QAbstractButton*, 2> segments_{};
    double progress_ = 1;  // of the move to half_
    Half from_;
    QVariantAnimation* animation_;
};

}  // namespace kestrova
