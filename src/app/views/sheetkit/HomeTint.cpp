/*
 * Maps each tint the home's rows name to a kit colour, returned by reference; the switch has no
 * default, so a value outside the named ones ends up cream.
 */
#include "app/views/sheetkit/HomeTint.h"

#include "ui/Ember.h"

namespace kestrova::app {

const QColor& homeColor(HomeRows::Tint tint) {
    switch (tint) {
        case HomeRows::Tint::cream: return Ember::cream();
        case HomeRows::Tint::pending: return Ember::pending();
        case HomeRows::Tint::amber: return Ember::amber();
        case HomeRows::Tint::ember: return Ember::ember();
        case HomeRows::Tint::moss: return Ember::moss();
        case HomeRows::Tint::muted: return Ember::muted();
    }
    return Ember::cream();
}

}  // namespace kestrova::app
