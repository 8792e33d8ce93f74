#pragma once

#include "app/views/list/HeldListRows.h"
#include "app/views/sheetkit/TileLookup.h"

namespace kestrova::app {

class AppInfo;

// The catalogue's answer in the form the lists' names ask for.
HeldListRows::InstalledName installedName(AppInfo& info);

}  // namespace kestrova::app
