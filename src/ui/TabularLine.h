#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace kestrova {

// One line of text whose digits all take the same width, in any face: each digit is
// centred in a cell as wide as the face's widest digit, so times in a column line up.
// Qt 6.4 cannot ask a font for its tabular figures, so the line spaces them itself.
class TabularLine : public QWidget {
public:
    TabularLine(const QString& text, const QFont& font, const QColor& color,
                QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The width the text takes when drawn this way.
    double textWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double digitCell() const;

    QString text_;
    QColor color_;
};

}  // namespace kestrova
