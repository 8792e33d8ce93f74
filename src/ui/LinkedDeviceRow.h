#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <functional>

#include "foundation/Date.h"
#include "core/link/DeviceRecords.h"

namespace kestrova {

// One line of the roster of linked devices: a platform tile, the device's name, its
// platform, key and last-heard time, and the button that takes it off the link.
// The name comes from another device: shown as plain text, cut with "…" when long.
class LinkedDeviceRow : public QWidget {
public:
    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 10;
    static constexpr double spacing = 10;
    static constexpr double tileSize = 30;
    static constexpr double tileRadius = 8;
    static constexpr double symbolSize = 15;
    static constexpr double nameSize = 13;
    static constexpr double markSize = 11;
    static constexpr double markSpacing = 6;
    static constexpr double detailSize = 11.5;
    static constexpr double lineSpacing = 2;
    static constexpr double minimumGap = 8;
    static constexpr double buttonSize = 12;

    LinkedDeviceRow(LinkedDevice device, bool isThisDevice, Date now,
                    std::function<void()> onRemove, QWidget* parent = nullptr);

    // A later moment rewrites the last-heard time in place.
    void setDevice(LinkedDevice device, bool isThisDevice, Date now);

    QString name() const;  // as drawn, cut when it does not fit
    const QString& detail() const { return detail_; }
    bool showsMark() const { return isThisDevice_; }
    QAbstractButton* button() const { return button_; }

    struct Geometry {
        QRectF tile;
        QRectF name;
        QRectF mark;  // empty unless this device
        QRectF detail;
    };
    Geometry geometry() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double textRight() const;

    LinkedDevice device_;
    bool isThisDevice_ = false;
    QString detail_;
    QAbstractButton* button_;
    std::function<void()> onRemove_;
};

}  // namespace kestrova
