#pragma once

#include <QString>
#include <QWidget>
#include <vector>

namespace kestrova {

// Small grey text under a card or a control. It wraps and grows, never cuts.
class Footnote : public QWidget {
public:
    enum class Alignment { leading, center, trailing };
    static constexpr double textSize = 10.5;
    static constexpr double sidePadding = 8;

    // Where the block of lines sits and where each line starts, measured from
    // the leading edge of the widget. The block is as wide as its widest line;
    // it is centred for center alignment and at the leading edge otherwise.
    struct Placement {
        double blockX;
        std::vector<double> lineX;
    };
    static Placement place(Alignment alignment, double width,
                           const std::vector<double>& lineWidths);

    explicit Footnote(const QString& text, Alignment alignment = Alignment::leading,
                      QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    Alignment alignment() const { return alignment_; }
    int lineCount(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Alignment alignment_;
};

}  // namespace kestrova
