#pragma once

#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "core/hourglass/HourglassState.h"
#include "ui/HourglassView.h"

namespace kestrova {

class SandAnimation;

// The animated figure: advances the drawing's clock at up to 30 frames a
// second while anything moves, and stops ticking once a still figure has had
// its time to finish (or at once under reduce motion), so an idle hourglass
// costs no frames.
class LivingHourglass : public QWidget {
public:
    static constexpr int framesPerSecond = 30;
    static constexpr int settleMilliseconds = 2000;

    explicit LivingHourglass(HourglassState state = {}, QWidget* parent = nullptr);

    void setState(const HourglassState& state);
    const HourglassState& state() const { return state_; }

    // The figure moves by itself while shown.
    static bool moving(const HourglassState& state);
    bool settled() const { return settled_; }
    bool paused() const;
    bool ticking() const { return ticker_.isActive(); }
    // What the next paint draws; a new sand level pours in (see SandAnimation).
    HourglassView view() const;
    QVariantAnimation& levelAnimation();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 4 / 3; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restartSettling();
    void updateTicker();
    void tick();

    HourglassState state_;
    std::optional<QDateTime> appearedAt_;
    bool settled_ = false;
    QDateTime frameDate_;  // the date of the last frame drawn
    QTimer ticker_;
    QTimer settle_;
    SandAnimation* sand_;
};

}  // namespace kestrova
