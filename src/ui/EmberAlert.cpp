#include "ui/EmberAlert.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "ui/Ember.h"
#include "ui/EmberFont.h"

namespace kestrova::EmberAlert {

QString styleSheet() {
    return QStringLiteral(
               "QMessageBox { background: %1; }"
               "QMessageBox QLabel { color: %2; }"
               // Long confirmations read as a paragraph, not a narrow column.
               "QMessageBox QLabel#qt_msgbox_label, QMessageBox QLabel#qt_msgbox_informativelabel"
               " { min-width: 380px; }"
               "QMessageBox QPushButton { color: %2; background: %3; border: 1px solid %4;"
               " border-radius: 8px; padding: 5px 14px; min-width: 64px; }"
               "QMessageBox QPushButton:default { background: %5; border-color: %5; }"
               "QMessageBox QPushButton:hover { border-color: %6; }"
               "QMessageBox QPushButton:focus { border-color: %6; }")
        .arg(Ember::ground().name(), Ember::cream().name(), Ember::styleColor(Ember::cardFill()),
             Ember::styleColor(Ember::cardBorder()), Ember::ember().name(), Ember::amber().name());
}

void dress(QMessageBox& box) {
    if (box.windowTitle().isEmpty()) {
        box.setWindowTitle(box.text());
    }
    box.setPalette(Ember::darkPalette());
    box.setFont(EmberFont::font(EmberFont::emberBody(13, EmberFont::BodyWeight::regular)));
    box.setStyleSheet(styleSheet());
    box.setTextFormat(Qt::PlainText);
    // Text buttons only: no stock picture beside the message nor on a button.
    box.setIcon(QMessageBox::NoIcon);
    for (QAbstractButton* button : box.buttons()) {
        button->setIcon({});
    }
}

}  // namespace kestrova::EmberAlert
