#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <string>

#include "core/kit/UtilityPickerFace.h"

namespace kestrova {

// One short warning in a tinted, bordered box: the warning triangle in ember when
// severe, the information mark in the pending colour otherwise. It has no action; the
// text wraps onto as many lines as it needs and the mark stays by its first line.
class CautionBanner : public QWidget {
public:
    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 11;
    static constexpr double spacing = 9;
    static constexpr double symbolSize = 13;
    static constexpr double symbolDrop = 1;
    static constexpr double textSize = 12;
    static constexpr double cornerRadius = 12;
    static constexpr double fillOpacity = 0.14;
    static constexpr double borderOpacity = 0.35;

    CautionBanner(const QString& text, bool isSevere, QWidget* parent = nullptr);
    explicit CautionBanner(const CautionBannerFace& face, QWidget* parent = nullptr);

    void setFace(const CautionBannerFace& face);
    QString text() const { return QString::fromStdString(face_.text); }
    bool isSevere() const { return face_.isSevere; }
    std::string symbol() const { return face_.symbol(); }
    const QColor& tone() const;

    struct Geometry {
        QRectF symbol;
        QRectF text;
        double height;
        int lineCount;
    };
    Geometry geometry(double width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QFont textFont();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CautionBannerFace face_;
};

}  // namespace kestrova
