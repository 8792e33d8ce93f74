#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

namespace kestrova {

// The pictures of the icons desktop entries name, found, read and decoded on a worker
// thread: an entry and an icon theme are anyone's to write, and a FIFO or a huge file
// put there would hold whichever thread opened it. Qt is never handed an icon's name or
// path (it would open the file itself); it only decodes bytes already read. The window's
// thread asks and paints what has landed, never waiting.
class AppIcons : public QObject {
    Q_OBJECT
public:
    // Pixels of the pictures kept: a 32-point tile on a screen of twice the density.
    static constexpr int side = 64;
    // Larger pictures than this are no icon and are not decoded.
    static constexpr int largestSide = 1024;

    struct Icon {
        enum class State { reading, ready, none };
        State state = State::reading;
        QImage image;  // set when ready
    };

    // The one collection of the program, on the window's thread.
    static AppIcons& instance();

    // What is known of the icon `name` (a theme name, or an absolute path); when
    // nothing is, starts reading it and answers reading. landed() follows each read.
    Icon find(const QString& name);

    // The picture in `bytes` (PNG, XPM or any format Qt's image plug-ins read, or SVG),
    // at most `side` pixels on its longer edge; null when they do not decode, hold a
    // picture larger than largestSide, or an SVG naming anything outside itself.
    static QImage decode(const QByteArray& bytes, int side);

signals:
    // Some icons asked for have been read; ask again.
    void landed();

private:
    AppIcons();
    void readQueued();

    QThreadPool pool_;
    QHash<QString, Icon> known_;
    QStringList queued_;
    bool reading_ = false;
};

}  // namespace kestrova
