#pragma once

class QScrollArea;

namespace kestrova::app {

// A vertical scroll area that lets the wall behind it show through.
QScrollArea* makeHelpScroll();

}  // namespace kestrova::app
