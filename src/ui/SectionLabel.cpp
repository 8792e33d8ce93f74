/*
 * Presets an Eyebrow with the faint colour and the heading's size and margins.
 */
#include "ui/SectionLabel.h"

#include "ui/Ember.h"

namespace kestrova {

SectionLabel::SectionLabel(const QString& text, QWidget* parent)
    : Eyebrow(text, Ember::faint(), textSize, parent) {
    setContentsMargins(padding);
}

}  // namespace kestrova
