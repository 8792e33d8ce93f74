/*
 * Paints a bare anchor figure from a face worked out once at construction, which supplies its
 * size, colour and spoken label.
 */
#include "app/views/anchor/HeldMark.h"

#include <QPainter>
#include <cmath>

#include "ui/AnchorMark.h"

namespace kestrova::app {

HeldMark::HeldMark(double size, QWidget* parent)
    : QWidget(parent), face_(AnchorMarks::held(size)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString::fromUtf8(face_.label.data(), qsizetype(face_.label.size())));
    setFixedSize(sizeHint());
}

// Rounded up to whole pixels: a face 11.2 wide takes 12, and paintEvent() then leaves 0.4 free on
// either side.
QSize HeldMark::sizeHint() const {
    return {int(std::ceil(face_.width)), int(std::ceil(face_.height))};
}

void HeldMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The exact frame, centred in the whole pixels the widget takes.
    const QRectF frame((width() - face_.width) / 2, (height() - face_.height) / 2, face_.width,
                       face_.height);
    painter.fillPath(AnchorMark::fit(frame), AnchorMark::color(face_.figure));
}

}  // namespace kestrova::app
