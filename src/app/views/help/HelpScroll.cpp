#include "app/views/help/HelpScroll.h"

#include <QScrollArea>

#include "ui/OverlayScrollBar.h"

namespace kestrova::app {

QScrollArea* makeHelpScroll() {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    new OverlayScrollBar(*scroll);
    return scroll;
}

void setHelpScrollColumn(QScrollArea* scroll, QWidget* column) {
    delete scroll->takeWidget();
    scroll->setWidget(column);
    // setWidget turns the column's background on; the wall is the background here.
    column->setAutoFillBackground(false);
}

}  // namespace kestrova::app
