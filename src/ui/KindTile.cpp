/*
 * Shows one target kind as a square picture: an application's own icon or a symbol on a tile. A
 * new kind or look-up goes through resolve(), which fills app_, then refresh(), which turns kind_
 * and app_ into picture_; paintEvent() draws just that cached picture. While an icon is still
 * being read, refresh() stays connected to AppIcons and runs again when one lands. pictureOf() and
 * paint() are static and need no widget, so other code can draw the same picture.
 */
#include "ui/KindTile.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/AppIcons.h"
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
    // An application not found is looked up again: the catalogue may not have been read.
    if (kind == kind_ && (app_ || !kind_.isMacApp() || !lookup_)) {
        return;
    }
    // Still not found, it shows what it did: a tick's look-up repaints nothing.
    if (kind == kind_ && !lookup_(QString::fromStdString(kind_.text()))) {
        return;
    }
    // When an application has now been found, resolve() looks it up again to fill app_; the call
    // above only decided whether anything changed.
    kind_ = kind;
    resolve();
    update();
}

void KindTile::setLookup(AppLookup lookup) {
    lookup_ = std::move(lookup);
    resolve();
    update();
}

KindTile::Picture KindTile::pictureOf(const TargetKind& kind, const std::optional<AppFace>& app) {
    if (!kind.isMacApp() || !app) {
        // A kind that is not an application takes this path too, whatever `app` holds.
        return {KindTileFace::of(kind, KindTileFace::App::notInstalled), {}, false};
    }
    const AppIcons::Icon icon = AppIcons::instance().find(app->iconName);
    if (icon.state == AppIcons::Icon::State::ready) {
        return {KindTileFace::of(kind, KindTileFace::App::withIcon), icon.image, false};
    }
    return {KindTileFace::of(kind, KindTileFace::App::withoutIcon), {},
            icon.state == AppIcons::Icon::State::reading};
}

void KindTile::resolve() {
    // Cleared first, so that an application found for the previous kind cannot outlive it when no
    // look-up follows.
    app_.reset();
    if (kind_.isMacApp() && lookup_) {
        app_ = lookup_(QString::fromStdString(kind_.text()));
    }
    refresh();
}

void KindTile::refresh() {
    picture_ = pictureOf(kind_, app_);
    if (picture_.reading) {
        // refresh() can run again while still connected; the unique connection keeps that from
        // adding a second call for each landing.
        connect(&AppIcons::instance(), &AppIcons::landed, this, &KindTile::refresh,
                Qt::UniqueConnection);
    } else {
        disconnect(&AppIcons::instance(), &AppIcons::landed, this, &KindTile::refresh);
    }
    update();
}

QSize KindTile::sizeHint() const {
    // Rounded up so a fractional tile is not clipped: a size of 22.5 asks for 23, and the picture
    // is still painted 22.5 wide.
    const int side = int(std::ceil(size_));
    return {side, side};
}

void KindTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(0, 0, size_, size_), picture_);
}

void KindTile::paint(QPainter& painter, const QRectF& frame, const Picture& picture) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double size = frame.width();
    if (picture.face.showsIcon) {
        // The icon keeps its proportions and is centred: a 64 by 32 image in a 32 square becomes
        // 32 by 16, with 8 free above and below.
        QSizeF fitted = picture.image.size();
        fitted.scale(frame.size(), Qt::KeepAspectRatio);
        const QRectF target(frame.center().x() - fitted.width() / 2,
                            frame.center().y() - fitted.height() / 2, fitted.width(),
                            fitted.height());
        painter.drawImage(target, picture.image);
        painter.restore();
        return;
    }
    // Continuous corners drawn as circular ones: Qt has no smoothly curved corner.
    const double radius = KindTileFace::cornerRadius(size);
    QPainterPath tile;
    tile.addRoundedRect(frame, radius, radius);
    painter.fillPath(tile, QColor::fromRgbF(1, 1, 1, float(KindTileFace::fillOpacity)));
    const double symbol = KindTileFace::symbolSize(size);
    Symbols::paint(painter,
                   QRectF(frame.center().x() - symbol / 2, frame.center().y() - symbol / 2, symbol,
                          symbol),
                   picture.face.symbol, Ember::amber(), Symbols::Weight::medium);
    // A stroke straddles its path, so the path moves in by half the border's width and its outer
    // edge meets the tile's edge.
    const double half = KindTileFace::borderWidth / 2;
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(half, half, -half, -half), radius - half, radius - half);
    painter.strokePath(border, QPen(Ember::cardBorder(), KindTileFace::borderWidth));
    painter.restore();
}

}  // namespace kestrova
