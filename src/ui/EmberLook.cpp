/*
 * Applies the kit's fonts, style, palette, style sheet and keyboard watchers to the whole
 * application. Fonts are loaded first because the two setFont calls below use bundled faces only
 * once those are registered. Menus, tooltips and alerts share one style sheet.
 */
#include "ui/EmberLook.h"

#include <QApplication>
#include <QToolTip>

#include "ui/Ember.h"
#include "ui/EmberAlert.h"
#include "ui/EmberFont.h"
#include "ui/EmberMenus.h"
#include "ui/EmberStyle.h"
#include "ui/FocusRing.h"
#include "ui/MenuKeys.h"

namespace kestrova::EmberLook {

namespace {

QString toolTipSheet() {
    return QStringLiteral("QToolTip { color: %1; background: %2; border: 1px solid %3;"
                          " padding: 4px 8px; }")
        .arg(Ember::cream().name(), Ember::ground().lighter(135).name(),
             Ember::styleColor(Ember::cardBorder()));
}

}  // namespace

QString styleSheet() {
    return EmberMenus::menuStyleSheet() + toolTipSheet() + EmberAlert::styleSheet();
}

void apply() {
    EmberFont::loadFonts();
    if (dynamic_cast<EmberStyle*>(QApplication::style()) == nullptr) {
        QApplication::setStyle(new EmberStyle);  // the application owns it
    }
    const QPalette palette = Ember::darkPalette();
    QApplication::setPalette(palette);
    QToolTip::setPalette(palette);
    QApplication::setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    QToolTip::setFont(EmberFont::font(EmberFont::emberBody(12, EmberFont::BodyWeight::regular)));
    // Setting a sheet replaces the former one whole, so the parts are joined beforehand and a
    // repeated call does not pile them up.
    qApp->setStyleSheet(styleSheet());
    FocusRing::watch();
    MenuKeys::watch();
}

}  // namespace kestrova::EmberLook
