#pragma once
// What the benchmarks that show real windows share: one application for the program,
// drawn on the session's X server or offscreen without one, and an event loop that
// sleeps between events as the application's own does.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

#include "ui/EmberFont.h"

namespace kestrova::bench {

inline void startWidgets() {
    if (!std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kestrova_bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's own statics are gone before a static application.
    static auto* application = new QApplication(argc, argv);
    (void)application;
    EmberFont::loadFonts();
}

inline void runFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace kestrova::bench
