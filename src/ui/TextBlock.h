#pragma once

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <vector>

class QPainter;

namespace kestrova {

// Plain text wrapped at word boundaries into a width, never truncated.
class TextBlock {
public:
    TextBlock(const QString& text, const QFont& font, double width);

    int lineCount() const { return int(naturalWidths_.size()); }
    // Each line's own width, before any alignment.
    const std::vector<double>& naturalWidths() const { return naturalWidths_; }
    // The widest line.
    double width() const;
    double height() const { return height_; }
    double firstLineHeight() const;

    // Draws line i at origin + (offsets[i], its top), or at the origin's x when
    // no offsets are given.
    void draw(QPainter& painter, QPointF origin, const std::vector<double>& offsets = {}) const;

private:
    std::unique_ptr<QTextLayout> layout_;
    std::vector<double> naturalWidths_;
    double height_ = 0;
};

}  // namespace kestrova
