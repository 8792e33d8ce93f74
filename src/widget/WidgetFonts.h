#pragma once

#include <QString>
#include <QStringList>

namespace kestrova::widget {

// Makes the widget's own fonts usable before anything is drawn.
namespace WidgetFonts {

// The folder the widget's fonts ship in (the kit's resources).
inline const QString folder = QStringLiteral(":/kestrova/fonts");

// The names that count as TrueType files, in listing order: extension "ttf" in any case.
QStringList trueTypeFiles(const QStringList& names);

// Registers the fonts of `from` for this process through the kit's font loading;
// returns how many of the kit's faces can be drawn. A missing folder or one without
// TrueType files registers nothing and returns 0. Never fails: the widget then draws
// in the default family.
int registerFonts(const QString& from = folder);

}  // namespace WidgetFonts

}  // namespace kestrova::widget
