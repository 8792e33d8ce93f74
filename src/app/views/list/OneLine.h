#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kestrova::app {

// One line of text in one colour, cut with an ellipsis when the row is too narrow,
// so a long name never pushes the status chip out of the row.
class OneLine : public QWidget {
public:
    OneLine(const QFont& font, const QColor& color, QWidget* parent = nullptr);

    // Repaints only when the text changes.
    void setText(const QString& text);
    const QString& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QColor color_;
};

}  // namespace kestrova::app
