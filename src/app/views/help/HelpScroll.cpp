#include "app/views/help/HelpScroll.h"

#include <QScrollArea>

namespace kestrova::app {

QScrollArea* makeHelpScroll() {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the area and its viewport: the scroll bar keeps the window's palette.
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea, QWidget#qt_scrollarea_viewport { background: transparent; }"));
    return scroll;
}

}  // namespace kestrova::app
