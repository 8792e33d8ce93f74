#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kestrova::test {

// Where render tests leave their pictures: $KESTROVA_RENDER_DIR, else
// ui-renders under the working directory (the build tree under ctest).
inline QString renderDirectory() {
    QString folder = qEnvironmentVariable("KESTROVA_RENDER_DIR");
    if (folder.isEmpty()) {
        folder = QDir::current().filePath(QStringLiteral("ui-renders"));
    }
    QDir().mkpath(folder);
    return folder;
}

// How many pixels differ from `background`.
inline int pixelsOtherThan(const QImage& image, QRgb background) {
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            count += line[x] != background ? 1 : 0;
        }
    }
    return count;
}

}  // namespace kestrova::test
