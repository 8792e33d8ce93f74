#pragma once

#include <QTimer>
#include <functional>

#include "ui/EmberGlass.h"

namespace kestrova {

// The full-width primary action. While busy a small spinner stands before the
// title; a press still runs the action then (callers refuse a second press
// themselves).
class ProminentButton : public EmberGlassButton {
public:
    static constexpr double titleSize = 14;
    static constexpr double spacing = 8;
    static constexpr double rowPadding = 6;  // above and below the row
    static constexpr double spinnerSize = 16;

    struct Row {
        QRectF spinner;  // empty when not busy
        QRectF title;
    };
    // The spinner and title placed as one centred row in `label`.
    static Row row(const QRectF& label, double titleWidth, double titleHeight, bool busy);

    ProminentButton(const QString& title, bool isBusy, std::function<void()> action,
                    QWidget* parent = nullptr);
    ProminentButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr)
        : ProminentButton(title, false, std::move(action), parent) {}

    bool isBusy() const { return busy_; }
    void setBusy(bool busy);
    Row currentRow() const;

protected:
    QSizeF labelSize() const override;
    void paintLabel(QPainter& painter, const QRectF& rect) override;

private:
    void follow();
    bool busy_;
    double spinnerAngle_ = 0;
    QTimer spinTimer_;
};

}  // namespace kestrova
