/*
 * Dresses the menu bar and menus through palette, font and style sheets built from the kit's
 * colours, and closes pop-ups belonging to a window. The menu sheet serves the bar and stands
 * alone for other menus.
 */
#include "ui/EmberMenus.h"

#include <QApplication>
#include <QMenuBar>

#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/MenuKeys.h"

namespace kestrova::EmberMenus {

const QColor& keyedFill() {
    return Ember::cardFill();
}

QString menuStyleSheet() {
    // The rule with the property selector is the more specific, so a menu marked as keyed shows
    // the quiet fill in place of the ember one.
    return QStringLiteral(
               "QMenu { background: %1; color: %2; border: 1px solid %3; padding: 4px; }"
               "QMenu::item { padding: 5px 24px 5px 12px; border-radius: %7px; }"
               "QMenu::item:selected { background: %4; color: %2; }"
               "QMenu[%6=\"true\"]::item:selected { background: %8; }"
               "QMenu::item:disabled { color: %5; }"
               "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }")
        .arg(Ember::ground().name(), Ember::cream().name(), Ember::styleColor(Ember::cardBorder()),
             Ember::ember().name(), Ember::faint().name(), QLatin1String(MenuKeys::keyedProperty),
             QString::number(itemRadius), Ember::styleColor(keyedFill()));
}

void dress(QMenuBar& bar) {
    bar.setPalette(Ember::darkPalette());
    bar.setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    bar.setStyleSheet(
        QStringLiteral("QMenuBar { background: %1; color: %2; border-bottom: 1px solid %3; }"
                       "QMenuBar::item { background: transparent; padding: 4px 10px; }"
                       "QMenuBar::item:selected { background: %4; border-radius: 6px; }")
            .arg(Ember::ground().name(), Ember::cream().name(), Ember::styleColor(Ember::cardBorder()),
                 Ember::styleColor(Ember::cardFill())) +
        menuStyleSheet());
}

void closePopups(const QWidget& window) {
    // Pop-ups stack; each close uncovers the one below. Bounded, should one refuse.
    for (int left = 16; left > 0; --left) {
        // Asked afresh each time round, since closing one pop-up makes another the active one.
        QWidget* popup = QApplication::activePopupWidget();
        // Ends at the first pop-up that has no parent or belongs to another window, leaving it and
        // those beneath it open.
        if (popup == nullptr || popup->parentWidget() == nullptr ||
            popup->parentWidget()->window() != &window) {
            return;
        }
        popup->close();
    }
}

}  // namespace kestrova::EmberMenus
