#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/kit/KindTileFace.h"
#include "core/model/TargetKind.h"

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
// they show the globe.
class KindTile : public QWidget {
public:
    KindTile(const TargetKind& kind, double size, AppLookup lookup = {},
             QWidget* parent = nullptr);

    // Looks the application up again only when the kind changes.
    void setKind(const TargetKind& kind);
    // Finds applications through `lookup` from now on.
    void setLookup(AppLookup lookup);
    const TargetKind& kind() const { return kind_; }
    double tileSize() const { return size_; }
    const KindTileFace& face() const { return face_; }
    const QIcon& icon() const { return icon_; }

    // The icon of a theme name or image path, remembered per name; null when
    // neither the theme nor the file has it.
    static QIcon iconFor(const QString& iconName);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resolve();

    TargetKind kind_;
    double size_;
    AppLookup lookup_;
    KindTileFace face_;
    QIcon icon_;
};

}  // namespace kestrova
