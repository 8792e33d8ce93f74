#include "app/views/sheetkit/AlertWords.h"

#include <QMessageBox>

namespace kestrova::app::AlertWords {

void put(QMessageBox& box, const QString& title, const QString& body) {
    box.setTextFormat(Qt::PlainText);  // titles may carry a device's or an app's name
    if (body.isEmpty()) {
        box.setWindowTitle(QStringLiteral("Kestrova"));
        box.setAccessibleName(title);
        box.setText(title);
        return;
    }
    box.setWindowTitle(title);
    box.setAccessibleName({});
    box.setText(body);
}

}  // namespace kestrova::app::AlertWords
