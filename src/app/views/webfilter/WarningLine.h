#pragma once

#include <QWidget>

class QLabel;

namespace kestrova::app {

// A warning: the amber triangle, then the text in the faint colour at size z, the
// triangle a point smaller. The text wraps and is never cut.
class WarningLine : public QWidget {
public:
    WarningLine(const QString& text, double size, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    double size() const { return size_; }
    QLabel* label() const { return label_; }
    QLabel* triangle() const { return triangle_; }

private:
    double size_;
    QLabel* triangle_;
    QLabel* label_;
};

}  // namespace kestrova::app
