#pragma once

#include <QLabel>
#include <QWidget>

namespace kestrova {

// Holds one line whose text changes often (a countdown every second) outside its parent's
// layout: a label laid out there asks the whole window to lay itself out again, wrapped
// lines and all, at each new text. The holder asks only when the line's height changes.
class LineHolder : public QWidget {
public:
    explicit LineHolder(QWidget* parent);

    // `line` is a child of this holder.
    void hold(QLabel* line);
    // After each change of the line's text or font; whether its height changed, and so a
    // layout was asked for.
    bool follow();

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int lineHeight(int width) const;

    QLabel* line_ = nullptr;
    int laidOutHeight_ = -1;
};

}  // namespace kestrova
