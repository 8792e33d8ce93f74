#pragma once

class QScrollArea;
class QWidget;

namespace kestrova::app {

// A vertical scroll area that lets the wall behind it show through.
QScrollArea* makeHelpScroll();
// Puts `column` in `scroll`, replacing (and deleting) what was there, without the
// background the scroll area would give it.
void setHelpScrollColumn(QScrollArea* scroll, QWidget* column);

}  // namespace kestrova::app
