// The floor the application at rest is held against: a Qt tray icon with a small menu
// and nothing else, idling in its event loop.
#include <QApplication>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkYellow);
    QSystemTrayIcon icon{QIcon(pixmap)};
    QMenu menu;
    menu.addAction(QStringLiteral("Nothing open"))->setEnabled(false);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Open"));
    icon.setContextMenu(&menu);
    icon.setToolTip(QStringLiteral("Bare tray"));
    icon.show();
    return QApplication::exec();
}
