#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "ui/Symbols.h"

namespace kestrova::app {

// One symbol drawn alone at a fixed size, as text-sized marks (chevrons) are.
class HelpSymbol : public QWidget {
    Q_OBJECT

public:
    HelpSymbol(const QString& symbol, double size, Symbols::Weight weight, const QColor& color,
               QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double size_;
    Symbols::Weight weight_;
    QColor color_;
};

}  // namespace kestrova::app
