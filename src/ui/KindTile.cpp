#include "ui/KindTile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/Ember.h"
#include "ui/Symbols.h"

namespace kestrova {

KindTile::KindTile(const TargetKind& kind, double size, AppLookup lookup, QWidget* parent)
    : QWidget(parent), kind_(kind), size_(size), lookup_(std::move(lookup)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resolve();
}

void KindTile::setKind(const TargetKind& kind) {
    if (kind == kind_) {
        return;
    }
    kind_ = kind;
    resolve();
    update();
}

void KindTile::setLookup(AppLookup lookup) {
    lookup_ = std::move(lookup);
    resolve();
    update();
}

QIcon KindTile::iconFor(const QString& iconName) {
    static QHash<QString, QIcon> known;
    if (iconName.isEmpty()) {
        return {};
    }
    auto found = known.constFind(iconName);
    if (found == known.constEnd()) {
        QIcon icon;
        if (QDir::isAbsolutePath(iconName) || iconName.startsWith(QLatin1String(":/"))) {
            // An entry's Icon= may name a FIFO its user made: reading one would hang the window.
            if (QFileInfo(iconName).isFile()) {
                icon = QIcon(iconName);
            }
        } else {
            icon = QIcon::fromTheme(iconName);
        }
        found = known.insert(iconName, icon);
    }
    return found.value();
}

void KindTile::resolve() {
    icon_ = QIcon();
    KindTileFace::App app = KindTileFace::App::notInstalled;
    if (kind_.isMacApp() && lookup_) {
        if (const auto identity = lookup_(QString::fromStdString(kind_.text()))) {
            icon_ = iconFor(identity->iconName);
            app = icon_.isNull() ? KindTileFace::App::withoutIcon : KindTileFace::App::withIcon;
        }
    }
    face_ = KindTileFace::of(kind_, app);
}

QSize KindTile::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void KindTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, size_, size_);
    if (face_.showsIcon) {
        icon_.paint(&painter, frame.toAlignedRect(), Qt::AlignCenter);
        return;
    }
    // Continuous corners drawn as circular ones: Qt has no smoothly curved corner.
    const double radius = KindTileFace::cornerRadius(size_);
    QPainterPath tile;
    tile.addRoundedRect(frame, radius, radius);
    painter.fillPath(tile, QColor::fromRgbF(1, 1, 1, float(KindTileFace::fillOpacity)));
    const double symbol = KindTileFace::symbolSize(size_);
    Symbols::paint(painter,
                   QRectF(frame.center().x() - symbol / 2, frame.center().y() - symbol / 2, symbol,
                          symbol),
                   face_.symbol, Ember::amber(), Symbols::Weight::medium);
    const double half = KindTileFace::borderWidth / 2;
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(half, half, -half, -half), radius - half, radius - half);
    painter.strokePath(border, QPen(Ember::cardBorder(), KindTileFace::borderWidth));
}

}  // namespace kestrova
