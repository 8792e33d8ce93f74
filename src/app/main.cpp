#include <QApplication>
#include <QSessionManager>

#include "app/shell/Application.h"
#include "app/shell/TerminationWatch.h"
#include "ui/EmberFont.h"

int main(int argc, char** argv) {
    using namespace kestrova;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrova"));
    QApplication::setDesktopFileName(QStringLiteral("kestrova"));
    // Closing the last window never quits; only the quit guard or the session does.
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments().mid(1);
    const bool background = arguments.contains(QStringLiteral("--background"));

    EmberFont::loadFonts();
    app::Application kestrova;
    app::TerminationWatch termination;
    QObject::connect(&termination, &app::TerminationWatch::terminated, &kestrova,
                     &app::Application::endSession);
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &kestrova,
                     [&kestrova](QSessionManager&) { kestrova.endSession(); });
    kestrova.launch(background);
    return QApplication::exec();
}
