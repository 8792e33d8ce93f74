#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>
#include <memory>
#include <optional>

#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "foundation/Date.h"

namespace kestrova::app {

// One screen as kestrova-screens shows it: its model, and the screen made over it.
struct PreviewShow {
    std::unique_ptr<PreviewModel> model;
    std::unique_ptr<QWidget> screen;
    // Grown, once settled, to the height of what its scrolling areas hold.
    bool tallAsContent = false;

    // Every layout settled, as on a screen a moment after it opens: a shown child asks its
    // parents for room one posted event per level. A screen drawn as tall as its content
    // grows until nothing of it scrolls.
    void settle() const;
    // The screen drawn once on the ground colour.
    QImage picture() const;
};

// Makes `preview` on its model as the program starts one (the model's own start-up, so
// what it settles at launch shows as it does there) and shows it at `size`, the preview's
// first size when not valid. `moment` sets the sample's clock.
PreviewShow showPreview(const ScreenPreview& preview, QSize size = {},
                        std::optional<Date> moment = std::nullopt);

}  // namespace kestrova::app
