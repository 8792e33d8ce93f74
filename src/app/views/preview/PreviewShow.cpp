#include "app/views/preview/PreviewShow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QList>
#include <QRect>
#include <QScrollBar>
#include <algorithm>

#include "ui/Ember.h"

namespace kestrova::app {

namespace {

// How much more the screen's scrolling areas hold than they show, in pixels.
int hiddenHeight(const QWidget& screen) {
    int hidden = 0;
    for (const QAbstractScrollArea* area : screen.findChildren<QAbstractScrollArea*>()) {
        if (area->isVisibleTo(&screen)) {
            hidden = std::max(hidden, area->verticalScrollBar()->maximum());
        }
    }
    return hidden;
}

// The screen made taller by `more`; a sheet of fixed size stays fixed at its new height.
void grow(QWidget& screen, int more) {
    const int height = screen.height() + more;
    if (screen.minimumHeight() == screen.maximumHeight()) {
        screen.setFixedHeight(height);
    } else {
        screen.resize(screen.width(), height);
    }
}

void settleLayouts(const QWidget& screen) {
    QList<QRect> placed;
    for (int pass = 0; pass < 20; ++pass) {
        QApplication::processEvents();
        QList<QRect> now;
        for (const QWidget* child : screen.findChildren<QWidget*>()) {
            now.append(child->geometry());
        }
        now.append(screen.geometry());
        if (now == placed) {
            return;
        }
        placed = now;
    }
}

}  // namespace

void PreviewShow::settle() const {
    settleLayouts(*screen);
    // The width stays, so nothing wraps anew: the first growth mostly is the last.
    for (int pass = 0; tallAsContent && pass < 4; ++pass) {
        const int hidden = hiddenHeight(*screen);
        if (hidden == 0) {
            return;
        }
        grow(*screen, hidden);
        settleLayouts(*screen);
    }
}

QImage PreviewShow::picture() const {
    QImage image(screen->size(), QImage::Format_ARGB32);
    image.fill(Ember::ground());
    screen->render(&image);
    return image;
}

PreviewShow showPreview(const ScreenPreview& preview, QSize size, std::optional<Date> moment) {
    PreviewShow shown;
    shown.model = std::make_unique<PreviewModel>(
        preview.state ? preview.state() : PreviewModel::sample(), preview.onboarded,
        [&moment](AppModelHooks&, SharedStore&, ManualClock& clock) {
            if (moment) {
                // The boot clock moves with it, or the model takes the jump for a clock
                // turned forward and keeps its old time.
                clock.setUptime(clock.uptime() + moment->secondsSince(clock.now()));
                clock.setNow(*moment);
            }
        });
    shown.model->model().start();
    shown.screen.reset(preview.make(*shown.model));
    if (!size.isValid() && !preview.sizes.empty()) {
        size = preview.sizes.front();
        shown.tallAsContent = preview.tallAsContent;
    }
    if (size.isValid()) {
        shown.screen->resize(size);
    }
    shown.screen->show();
    return shown;
}

}  // namespace kestrova::app
