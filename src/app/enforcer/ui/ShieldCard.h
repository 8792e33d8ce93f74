#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/enforcer/PassSteps.h"

class QLabel;

namespace kestrova {
class LivingHourglass;
}

namespace kestrova::app {

// The dark card the shield panel carries: the target's hourglass (with the asking
// application's icon at its corner), the product's name, the title and subtitle,
// the countdown to a forced quit for a long grace, and a close button. The widget
// includes the transparent margin its shadow draws into.
class ShieldCard : public QWidget {
public:
    static constexpr int cardWidth = 420;
    static constexpr int shadowMargin = 24;
    static constexpr int panelWidth = cardWidth + 2 * shadowMargin;
    // Shorter graces quit before anyone could read a countdown.
    static constexpr double countdownFrom = 5;

    // `quitAt`: the forced quit on the boot-time clock, none without a grace;
    // `uptime`: that clock's reading now.
    ShieldCard(const ShieldCardContent& content, std::optional<double> quitAt, double uptime,
               std::function<void()> onDismiss, QWidget* parent = nullptr);

    static bool showsCountdown(std::optional<double> grace);
    // "Quitting in 0:45 — save your work" for 45 s left (whole seconds, rounded up).
    static QString countdownText(double secondsLeft);

    // Moves the countdown to the boot-time clock's reading.
    void setUptime(double uptime);
    // Puts the asking application's icon on a card shown without one.
    void takeIcon(const std::string& icon);

    const ShieldCardContent& content() const { return content_; }
    std::optional<double> quitAt() const { return quitAt_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    // None when the card has no countdown line.
    QLabel* countdownLabel() const { return countdown_; }
    QAbstractButton* closeButton() const { return close_; }
    LivingHourglass* hourglass() const { return hourglass_; }
    // Where the asking application's icon sits; empty without one, or until it has been read.
    QRect iconGeometry() const;
    // The rounded card inside the shadow's margin.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeIcon();
    const QImage& shadow();

    ShieldCardContent content_;
    std::optional<double> quitAt_;
    LivingHourglass* hourglass_;
    QWidget* icon_ = nullptr;
    QLabel* title_;
    QLabel* subtitle_;
    QLabel* countdown_ = nullptr;
    QAbstractButton* close_;
    QImage shadow_;  // drawn for the card's current size
};

}  // namespace kestrova::app
