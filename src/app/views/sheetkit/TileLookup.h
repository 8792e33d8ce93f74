#pragma once

#include "ui/KindTile.h"

namespace kestrova::app {

class AppInfo;

// The catalogue's answer in the form a tile asks for: every tile of an application, in
// the lists, the hero and the editor, finds it the same way and so wears one face.
AppLookup tileLookup(AppInfo& info);

}  // namespace kestrova::app
