#pragma once

#include <QWidget>

#include "core/kit/AnchorMarks.h"

namespace kestrova {

// The Anchor's emblem tile: the anchor on a faint rounded square, lit ember while
// the Anchor holds and muted while it does not.
class AnchorGlyph : public QWidget {
    Q_OBJECT

public:
    AnchorGlyph(bool isAnchored, double size, QWidget* parent = nullptr);

    bool isAnchored() const { return isAnchored_; }
    const AnchorMarks::GlyphFace& face() const { return face_; }
    double cornerRadius() const { return face_.cornerRadius; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isAnchored_;
    AnchorMarks::GlyphFace face_;
};

}  // namespace kestrova
