#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "core/policy/PendingText.h"

namespace kestrova {

// What a waiting change does, in two labelled lines: what holds now and what it
// becomes. A long value wraps in its column; its label stays on the first line.
class PendingDeltaView : public QWidget {
public:
    static constexpr double textSize = 11.5;
    static constexpr double columnSpacing = 6;
    static constexpr double rowSpacing = 2;

    explicit PendingDeltaView(PendingText::Delta delta, QWidget* parent = nullptr);

    void setDelta(PendingText::Delta delta);
    const PendingText::Delta& delta() const { return delta_; }
    static QString nowLabel();
    static QString becomesLabel();

    struct Row {
        QRectF label;
        QRectF value;  // the wrapped value's box; empty text keeps one line's height
        double baseline = 0;
    };
    struct Geometry {
        Row now;
        Row becomes;
        double height = 0;
    };
    Geometry geometry(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont labelFont();
    static QFont valueFont();
    static double labelColumnWidth();
    Row row(const QString& label, const QString& value, double top, double width) const;

    PendingText::Delta delta_;
};

}  // namespace kestrova
