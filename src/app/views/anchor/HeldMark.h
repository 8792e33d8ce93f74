#pragma once

#include <QWidget>

#include "core/kit/AnchorMarks.h"

namespace kestrova::app {

// The bare anchor figure, faint, after a target the Anchor's list would hold; it
// reads "Held by the anchor" to assistive technology.
class HeldMark : public QWidget {
    Q_OBJECT

public:
    // `size`: the mark's height; it is 0.8 of that wide.
    explicit HeldMark(double size, QWidget* parent = nullptr);

    const AnchorMarks::HeldFace& face() const { return face_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AnchorMarks::HeldFace face_;
};

}  // namespace kestrova::app
