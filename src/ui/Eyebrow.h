#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kestrova {

// A small upper-case label on one line; text too long for its width is cut at
// the end.
class Eyebrow : public QWidget {
public:
    Eyebrow(const QString& text, const QColor& color, double size, QWidget* parent = nullptr);

    // Upper-cased the same way in every locale.
    static QString displayText(const QString& text);

    const QString& text() const { return text_; }
    const QColor& color() const { return color_; }
    double size() const { return size_; }
    // The line as drawn at the current width.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
    double size_;
};

}  // namespace kestrova
