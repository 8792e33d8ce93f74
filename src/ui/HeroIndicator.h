#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "foundation/Uuid.h"
#include "core/hourglass/HourglassState.h"

class QVariantAnimation;

namespace kestrova {

// The hero pager's page indicator: one tiny hourglass per page in one line, the
// featured page's glass larger and brighter. A tap hands its page to `onFeature`;
// what is featured is the caller's, shown through setFeatured().
class HeroIndicator : public QWidget {
public:
    static constexpr int springMs = 500;

    explicit HeroIndicator(std::function<void(const Uuid&)> onFeature = {},
                           QWidget* parent = nullptr);

    // A tick updates pages and glasses in place; a page without a glass shows the
    // unset state.
    void setPages(std::vector<Uuid> pages);
    void setGlasses(std::unordered_map<Uuid, HourglassState> glasses);
    void setFeatured(std::optional<Uuid> featured);

    const std::vector<Uuid>& pages() const { return pages_; }
    const std::optional<Uuid>& featured() const { return featured_; }
    HourglassState glassOf(const Uuid& page) const;

    // Where each page's slot is, and the glass drawn in it now.
    std::vector<QRectF> slotRects() const;
    QRectF glassRect(std::size_t index) const;
    double glassOpacity(std::size_t index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // One slot's glass as last drawn, at the device's scale, and what it was drawn from.
    struct Picture {
        HourglassState state;
        QRectF glass;
        double opacity = 0;
        double ratio = 0;
        QPointF at;  // where the image goes, on whole device pixels
        QImage image;
    };

    double featuredness(const Uuid& page) const;
    QRectF glassIn(const QRectF& slot, std::size_t index) const;
    // The largest a slot's glass grows, as it is featured, in device pixels.
    double glassPixels() const;
    // Where slot `index` can draw, whatever its glass and featuredness.
    QRect slotArea(const std::vector<QRectF>& placed, std::size_t index) const;
    void updatePages(std::initializer_list<std::optional<Uuid>> pages);
    const Picture& picture(std::size_t index, const QRectF& glass);

    std::function<void(const Uuid&)> onFeature_;
    std::vector<Uuid> pages_;
    std::unordered_map<Uuid, HourglassState> glasses_;
    std::optional<Uuid> featured_;
    std::optional<Uuid> previous_;  // featured before the change now moving
    double progress_ = 1;
    QVariantAnimation* animation_;
    std::vector<Picture> pictures_;  // by slot
};

}  // namespace kestrova
