// kestrova-gallery: every kit component in one window, for people to look at.
//   kestrova-gallery [--reduce-motion] [--grab FILE.png]
// With --grab it draws the whole page once, saves it and quits (works with
// QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QCommandLineParser>
#include <QImage>

#include "ui/EmberLook.h"
#include "ui/EmberWall.h"
#include "ui/ReduceMotion.h"
#include "ui/gallery/Gallery.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption reduceMotion(QStringLiteral("reduce-motion"),
                                          QStringLiteral("Turn motion off."));
    const QCommandLineOption grab(QStringLiteral("grab"), QStringLiteral("Save the page to FILE."),
                                  QStringLiteral("FILE"));
    parser.addOption(reduceMotion);
    parser.addOption(grab);
    parser.process(app);

    kestrova::EmberLook::apply();
    if (parser.isSet(reduceMotion)) {
        kestrova::ReduceMotion::instance().setOn(true);
    }

    if (parser.isSet(grab)) {
        // The page on a wall of its own full size, so nothing is scrolled away.
        kestrova::EmberWall wall;
        auto* page = kestrova::Gallery::makePage();
        page->setParent(&wall);
        wall.resize(page->sizeHint());
        page->resize(wall.size());
        wall.show();
        wall.setFocus();
        QApplication::processEvents();
        const bool saved = wall.grab().toImage().save(parser.value(grab));
        return saved ? 0 : 1;
    }

    QWidget* window = kestrova::Gallery::makeWindow();
    window->resize(1120, 860);
    window->show();
    const int result = QApplication::exec();
    delete window;
    return result;
}
