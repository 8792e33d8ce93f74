#pragma once

#include <QColor>
#include <QRectF>
#include <QWidget>

#include "foundation/Calendar.h"
#include "core/hourglass/HourglassState.h"
#include "core/kit/StatusChipFace.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {

// A target's status in its row: a tiny still hourglass and a time, weekday or word,
// all in the status colour. It is as large as its content, never wrapped or cut.
class StatusChip : public QWidget {
public:
    static constexpr double spacing = 5;
    static constexpr double glassWidth = 12;
    static constexpr double glassHeight = 16;
    static constexpr double textSize = 11.5;

    // `now` is the moment the status was worked out at.
    StatusChip(const TargetStatus& status, const HourglassState& glass, bool allDay, Date now,
               const Calendar& calendar, QWidget* parent = nullptr);

    // A tick updates the chip in place.
    void setStatus(const TargetStatus& status, const HourglassState& glass, bool allDay, Date now,
                   const Calendar& calendar);

    const StatusChipFace& face() const { return face_; }
    const HourglassState& glass() const { return glass_; }
    QString text() const;
    static QColor color(StatusChipFace::Tone tone);

    // Where the glass and the text go in a chip of the current height.
    QRectF glassRect() const;
    QRectF textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;
    double textWidth() const;

    StatusChipFace face_;
    HourglassState glass_;
};

}  // namespace kestrova
