#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/kit/KindTileFace.h"
#include "core/model/TargetKind.h"

class QPainter;

namespace kestrova {

// How the catalogue of installed applications shows one application. Not AppIdentity:
// that is the platform's word for who a process is, and two types of one name break the
// one-definition rule.
struct AppFace {
    QString name;
    QString iconName;  // an icon theme name, or an absolute path to an image
};
// The installed application with an identifier; none when it is not installed.
using AppLookup = std::function<std::optional<AppFace>(const QString& appId)>;

// The square picture of a target kind: the application's own icon when it is
// installed, else a symbol on a small tinted tile. Websites never load anything:
// they show the globe. Icons are read by AppIcons off the window's thread: until one has
// landed, or when it cannot be read or decoded, an installed application shows the
// symbol tile.
class KindTile : public QWidget {
public:
    // What a tile shows now.
    struct Picture {
        KindTileFace face;
        QImage image;          // the icon, when the face shows it
        bool reading = false;  // the icon is still being read: ask again when it lands
    };

    KindTile(const TargetKind& kind, double size, AppLookup lookup = {},
             QWidget* parent = nullptr);

    // Looks the application up again only when the kind changes, or while none was found.
    void setKind(const TargetKind& kind);
    // Finds applications through `lookup` from now on.
    void setLookup(AppLookup lookup);
    const TargetKind& kind() const { return kind_; }
    double tileSize() const { return size_; }
    const KindTileFace& face() const { return picture_.face; }
    const QImage& image() const { return picture_.image; }

    // The picture of `kind`, for an application what the catalogue said of it (none when
    // no entry names it), from what AppIcons holds now; never waits.
    static Picture pictureOf(const TargetKind& kind, const std::optional<AppFace>& app);
    // Draws `picture` in the square `frame`: every place that shows a target draws it so.
    static void paint(QPainter& painter, const QRectF& frame, const Picture& picture);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resolve();
    void refresh();

    TargetKind kind_;
    double size_;
    AppLookup lookup_;
    std::optional<AppFace> app_;
    Picture picture_;
};

}  // namespace kestrova
