#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "foundation/Calendar.h"
#include "core/model/TimeWindow.h"

namespace kestrova {

// The allowed windows of one day on a bar from midnight to midnight, with faint
// marks and labels at 6, 12 and 18 hours. Read-only.
class DayBar : public QWidget {
public:
    DayBar(std::vector<TimeWindow> spans, const Calendar& calendar, QWidget* parent = nullptr);

    void setSpans(std::vector<TimeWindow> spans, const Calendar& calendar);
    const std::vector<TimeWindow>& spans() const { return spans_; }
    const std::array<QString, 3>& labels() const { return labels_; }
    // What assistive technologies read beside the name "Hours".
    QString accessibleValue() const { return accessibleDescription(); }

    // A label's font at the width it is drawn in: shrunk down to 0.7 of its size
    // when it would not fit.
    QFont labelFont(const QString& label, double room) const;
    double labelRoom() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TimeWindow> spans_;
    std::array<QString, 3> labels_;
};

}  // namespace kestrova
