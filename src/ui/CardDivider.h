#pragma once

#include <QWidget>

namespace kestrova {

// The hairline between rows inside a card: one pixel high, as wide as offered.
class CardDivider : public QWidget {
public:
    explicit CardDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrova
