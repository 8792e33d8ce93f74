#pragma once

#include "app/views/list/HeldListRows.h"
#include "ui/KindTile.h"

namespace kestrova::app {

class AppInfo;

// The catalogue's answers in the forms the lists' tiles and names ask for.
AppLookup tileLookup(AppInfo& info);
HeldListRows::InstalledName installedName(AppInfo& info);

}  // namespace kestrova::app
