#pragma once

#include <QString>
#include <QWidget>

namespace kestrova::app {

// A square tile showing one symbol in amber, on a faint rounded panel with a thin
// border. Its symbol and corner scale with its side; the border stays 1 pt.
class HelpTile : public QWidget {
    Q_OBJECT

public:
    static constexpr double symbolScale = 0.44;
    static constexpr double cornerScale = 0.26;
    static constexpr double fillOpacity = 0.07;
    static constexpr double borderWidth = 1;

    HelpTile(const QString& symbol, double size, QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    double tileSize() const { return size_; }
    double symbolSize() const { return symbolScale * size_; }
    double cornerRadius() const { return cornerScale * size_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    double size_;
};

}  // namespace kestrova::app
