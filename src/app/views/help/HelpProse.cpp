/*
 * Fixes the style of a HelpText for muted paragraphs; the side margins narrow the width its text
 * wraps to.
 */
#include "app/views/help/HelpProse.h"

#include "ui/Ember.h"

namespace kestrova::app {

HelpProse::HelpProse(const QString& text, QWidget* parent)
    : HelpText(text, EmberFont::emberBody(12.5, EmberFont::BodyWeight::regular), Ember::muted(),
               Qt::AlignLeading, parent) {
    setContentsMargins(8, 0, 8, 0);
}

}  // namespace kestrova::app
