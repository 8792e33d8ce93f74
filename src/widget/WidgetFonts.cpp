#include "widget/WidgetFonts.h"

#include <QDir>
#include <QFileInfo>

#include "ui/EmberFont.h"

namespace kestrova::widget::WidgetFonts {

QStringList trueTypeFiles(const QStringList& names) {
    QStringList found;
    for (const QString& name : names) {
        if (QFileInfo(name).suffix().compare(QStringLiteral("ttf"), Qt::CaseInsensitive) == 0) {
            found.append(name);
        }
    }
    return found;
}

int registerFonts(const QString& from) {
    const QDir dir(from);
    if (!dir.exists()) {
        return 0;
    }
    if (trueTypeFiles(dir.entryList(QDir::Files, QDir::Unsorted)).isEmpty()) {
        return 0;
    }
    // The kit maps each face name to its file in this folder and registers them once
    // per process, so the widget's faces and the kit's are the same fonts.
    return EmberFont::loadFonts();
}

}  // namespace kestrova::widget::WidgetFonts
