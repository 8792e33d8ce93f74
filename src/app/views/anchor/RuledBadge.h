#pragma once

#include <QWidget>

#include "core/kit/AnchorMarks.h"

namespace kestrova::app {

// A round badge with an amber hourglass on the ground colour: some rule covers the
// kind. It reads "Has a rule" to assistive technology.
class RuledBadge : public QWidget {
    Q_OBJECT

public:
    // `size`: the badge's diameter.
    explicit RuledBadge(double size, QWidget* parent = nullptr);

    const AnchorMarks::RuledFace& face() const { return face_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnchorMarks::RuledFace face_;
};

}  // namespace kestrova::app
