#pragma once

#include <QColor>

#include "app/views/sheetkit/HomeRows.h"

namespace kestrova::app {

// The kit's colour for a tint the home's rows name.
const QColor& homeColor(HomeRows::Tint tint);

}  // namespace kestrova::app
