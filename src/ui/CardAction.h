#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

namespace kestrova {

// A pressable row inside a card: an optional symbol and a title in the caller's
// colour, an optional explanatory line below. The whole padded row is the press
// target.
class CardAction : public QAbstractButton {
public:
    static constexpr double horizontalPadding = 12;
    static constexpr double verticalPadding = 11;
    static constexpr double rowSpacing = 2;     // title row to detail
    static constexpr double symbolSpacing = 6;  // symbol to title
    static constexpr double symbolSize = 12;
    static constexpr double titleSize = 13;
    static constexpr double detailSize = 11.5;

    struct Geometry {
        QRectF symbol;  // empty without a symbol
        QRectF title;
        QRectF detail;  // empty without a detail
        double height;
    };

    CardAction(const QString& title, std::optional<QString> symbol, std::optional<QString> detail,
               const QColor& color, std::function<void()> action, QWidget* parent = nullptr);

    // Where each part goes at a given width, from the leading edge.
    Geometry geometry(double width) const;

    const std::optional<QString>& symbol() const { return symbol_; }
    const std::optional<QString>& detail() const { return detail_; }
    const QColor& color() const { return color_; }
    // For a row whose detail or colour follows a model value.
    void setDetail(std::optional<QString> detail);
    void setColor(const QColor& color);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QFont titleFont() const;
    QFont detailFont() const;

    std::optional<QString> symbol_;
    std::optional<QString> detail_;
    QColor color_;
    bool keyboardFocus_ = false;
};

}  // namespace kestrova
