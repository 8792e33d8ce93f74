/*
 * Each setter stores the new value before it emits, so a slot that reads the field back sees what
 * was just assigned.
 */
#include "app/shell/MenuRoute.h"

namespace kestrova::app {

void MenuRoute::setRequest(std::optional<Request> value) {
    // Compared before the store; afterwards the two would always match.
    const bool changed = value != request_;
    request_ = value;
    if (changed) {
        emit requestChanged();
    }
}

void MenuRoute::setHalf(Half value) {
    const bool changed = value != half_;
    half_ = value;
    if (changed) {
        emit halfChanged();
    }
}

void MenuRoute::setHasRuleOpen(bool value) {
    const bool changed = value != hasRuleOpen_;
    hasRuleOpen_ = value;
    if (changed) {
        emit hasRuleOpenChanged();
    }
}

}  // namespace kestrova::app
