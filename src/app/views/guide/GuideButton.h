#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "ui/EmberGlass.h"

namespace kestrova::app {

// The action under a guide's live step: a prominent ember glass button with an
// optional symbol before its title.
class GuideButton : public EmberGlassButton {
public:
    static constexpr double symbolSize = 12;
    static constexpr double spacing = 6;
    static constexpr double titleSize = 13;
    static constexpr double sidePadding = 4;

    GuideButton(const QString& title, std::optional<QString> systemImage,
                std::function<void()> action, QWidget* parent = nullptr);

    const std::optional<QString>& systemImage() const { return systemImage_; }

protected:
    QSizeF labelSize() const override;
    void paintLabel(QPainter& painter, const QRectF& rect) override;

private:
    std::optional<QString> systemImage_;
};

}  // namespace kestrova::app
