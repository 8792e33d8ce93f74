#pragma once

class QMenu;

namespace kestrova {

// The keyboard's way into and through the kit's menus. Shift+F10 opens the focused
// control's menu as the Menu key does; a menu opened from the keyboard starts on its first
// item; and the item the keys make current wears the kit's ring on a quiet fill, where the
// pointer's item has the ember one, until the pointer moves over the menu again. Qt itself
// tells the accessibility bus which item is current.
namespace MenuKeys {

// The property the menus' style sheet reads: true while the keys chose the current item.
inline constexpr char keyedProperty[] = "kestrovaKeyed";

// Starts watching every menu the application opens.
void watch();

// Whether the keys chose `menu`'s current item, so that it wears the ring.
bool keyed(const QMenu& menu);

}  // namespace MenuKeys

}  // namespace kestrova
