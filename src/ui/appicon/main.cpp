#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

#include "core/hourglass/HourglassState.h"
#include "ui/Ember.h"
#include "ui/HourglassView.h"

// Renders the application's icon, the running hourglass on the ground colour, into a
// hicolor icon theme folder at build time:
//   kestrova-app-icons <folder>   writes <folder>/<N>x<N>/apps/org.kestrova.Kestrova.png
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrova-app-icons <folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Small sizes keep the figure large and drop the tile, which would crowd it.
        const bool tile = size >= 32;
        if (tile) {
            QPainterPath rounded;
            rounded.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
            painter.fillPath(rounded, kestrova::Ember::ground());
        }
        kestrova::HourglassView view;
        view.state = kestrova::HourglassState::running(0.6, false);
        view.motion = false;
        const double inset = tile ? size * 0.16 : 0;
        const QSizeF figure(size - 2 * inset, size - 2 * inset);
        painter.drawImage(QRectF(QPointF(inset, inset), figure), view.image(figure, 1));
        painter.end();
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        if (!theme.mkpath(folder) ||
            !image.save(theme.filePath(folder + QStringLiteral("/org.kestrova.Kestrova.png")))) {
            std::fprintf(stderr, "kestrova-app-icons: cannot write the %dpx icon\n", size);
            return 1;
        }
    }
    return 0;
}
