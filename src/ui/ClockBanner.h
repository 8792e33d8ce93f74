#pragma once

#include <QString>
#include <QWidget>

#include "foundation/Calendar.h"
#include "core/kit/ClockBannerText.h"

namespace kestrova {

// A tinted card telling why the wall clock or the time zone is not trusted now.
// The sentence wraps onto as many lines as it needs.
class ClockBanner : public QWidget {
public:
    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 10;
    static constexpr double spacing = 8;
    static constexpr double symbolSize = 13;
    static constexpr double textSize = 12;
    static constexpr double cornerRadius = 12;
    static constexpr double fillOpacity = 0.14;
    static constexpr double borderOpacity = 0.3;

    ClockBanner(const ClockBannerText::Reason& reason, Date now, const Calendar& calendar,
                QWidget* parent = nullptr);

    void setReason(const ClockBannerText::Reason& reason, Date now, const Calendar& calendar);
    const QString& text() const { return text_; }
    const std::string& symbol() const { return symbol_; }

    struct Geometry {
        QRectF symbol;
        QRectF text;
        double height;
    };
    Geometry geometry(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    QString text_;
    std::string symbol_;
};

}  // namespace kestrova
