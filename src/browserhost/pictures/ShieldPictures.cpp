#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <string_view>

#include "core/hourglass/HourglassState.h"
#include "ui/HourglassView.h"

// Renders the shield page's hourglass pictures from the kit into a folder, at build time,
// so the extension's page shows the same figures as the application.
//   kestrova-shield-pictures <folder>
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrova-shield-pictures <folder>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    using kestrova::HourglassState;
    const struct {
        const char* key;
        HourglassState state;
    } pictures[] = {
        {"spent", HourglassState::usedUp()},     {"blocked", HourglassState::blocked()},
        {"unset", HourglassState::unset()},      {"done", HourglassState::doneForToday()},
        {"soon", HourglassState::anchored()},    {"icon", HourglassState::running(0.6, false)},
    };
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(".")) {
        return 1;
    }
    for (const auto& picture : pictures) {
        kestrova::HourglassView view;
        view.state = picture.state;
        view.motion = false;
        const bool icon = std::string_view(picture.key) == "icon";
        const QImage image = view.image(icon ? QSizeF(64, 64) : QSizeF(120, 160), 2);
        if (!image.save(folder.filePath(QString::fromLatin1(picture.key) + ".png"))) {
            return 1;
        }
    }
    return 0;
}
