#pragma once

#include <QProxyStyle>

namespace kestrova {

// The kit's stock-widget style over Fusion: no dotted focus frames and no bevels (the
// kit draws its own focus and hover, and the kit's ring round a stock button), scroll
// areas Tab passes over, text-only dialog buttons, alerts without the stock warning and
// information pictures.
class EmberStyle : public QProxyStyle {
public:
    EmberStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    using QProxyStyle::polish;
    void polish(QWidget* widget) override;
    using QProxyStyle::unpolish;
    void unpolish(QWidget* widget) override;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap icon, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;

private:
    QObject* fieldRing_;
};

}  // namespace kestrova
