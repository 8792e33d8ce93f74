#pragma once

#include <QScrollBar>

class QAbstractScrollArea;

namespace kestrova {

// A thin scroll bar laid over the right edge of a scroll area, in place of the stock one
// that takes a column of the area's width and brings arrow buttons. It shows only while
// there is something to scroll and follows the area's own bar both ways.
class OverlayScrollBar : public QScrollBar {
public:
    static constexpr int thickness = 6;
    static constexpr int inset = 3;  // from the area's right, top and bottom edges

    explicit OverlayScrollBar(QAbstractScrollArea& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void follow();

    QAbstractScrollArea& area_;
};

}  // namespace kestrova
