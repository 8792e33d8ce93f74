#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QString>
#include <functional>

namespace kestrova {

// A short offer taken with a click: a sparkle and a sentence in the faint colour.
// The whole row, also the empty space after the sentence, takes the click.
class SuggestionOffer : public QAbstractButton {
public:
    static constexpr double spacing = 5;
    static constexpr double symbolSize = 10;
    static constexpr double textSize = 11;

    SuggestionOffer(const QString& text, std::function<void()> action, QWidget* parent = nullptr);

    QRectF symbolRect() const;
    QRectF textRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static QFont textFont();
    static double textX() { return symbolSize + spacing; }

    std::function<void()> action_;
};

}  // namespace kestrova
