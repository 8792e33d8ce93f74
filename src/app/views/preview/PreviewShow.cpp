#include "app/views/preview/PreviewShow.h"

#include <QApplication>
#include <QList>
#include <QRect>

#include "ui/Ember.h"

namespace kestrova::app {

void PreviewShow::settle() const {
    QList<QRect> placed;
    for (int pass = 0; pass < 20; ++pass) {
        QApplication::processEvents();
        QList<QRect> now;
        for (const QWidget* child : screen->findChildren<QWidget*>()) {
            now.append(child->geometry());
        }
        now.append(screen->geometry());
        if (now == placed) {
            return;
        }
        placed = now;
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
    }
    if (size.isValid()) {
        shown.screen->resize(size);
    }
    shown.screen->show();
    return shown;
}

}  // namespace kestrova::app
