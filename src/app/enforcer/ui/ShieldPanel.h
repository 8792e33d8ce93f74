#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string_view>

#include "app/enforcer/PassSteps.h"
#include "app/enforcer/ui/ShieldCard.h"
#include "ports/NotificationCenter.h"
#include "ports/SystemClock.h"

class QVariantAnimation;

namespace kestrova::app {

class AppInfo;

// The one floating window that carries the shield card, kept for the life of the
// process. It never takes the focus or activates the application, sits above
// full-screen windows on every workspace, and hides itself on a deadline of the
// boot-time clock, so time asleep counts. Where the desktop lets no window float
// above the others (Wayland), the card goes out as a critical notification.
class ShieldPanel final : public QObject, public Shield {
public:
    enum class Surface { automatic, window, notification };

    static constexpr int fadeInMs = 250;
    static constexpr int fadeOutMs = 200;
    static constexpr double afterGrace = 1;
    static constexpr double withoutGrace = 7;
    static constexpr std::string_view notificationIdentifier = "shield";

    using Log = std::function<void(std::string_view message)>;

    // `clock`: its uptime times the hiding; `notifications` and `log` serve the
    // fallback; `surface` automatic floats a window unless the desktop is Wayland.
    ShieldPanel(const SystemClock& clock, NotificationCenter& notifications, Log log,
                Surface surface = Surface::automatic, QObject* parent = nullptr);
    ~ShieldPanel() override;

    // Replaces any card on screen and schedules its hiding; a card without a grace
    // leaves a running countdown on screen.
    void show(const ShieldCardContent& card) override;
    // Fades the panel out; nothing when none was ever shown.
    void hide() override;

    // Checks the deadline and moves the countdown; the timer calls it, a test may.
    void poll();
    // A card shown before the catalogue's read landed takes its application's icon when
    // it lands.
    void followCatalogue(AppInfo& info);

    // Seconds from show to hide.
    static double hideDelay(std::optional<double> grace);
    // The top left corner: centred across `available`, the lower edge 18 % of its
    // height above its middle.
    static QPoint origin(const QRect& available, QSize size);

    bool floats() const { return surface_ == Surface::window; }
    // None until the first show.
    QWidget* panelWindow() const { return window_; }
    ShieldCard* card() const { return card_; }
    // A card is up and not on its way out.
    bool isShowing() const { return showing_; }
    std::optional<double> hideDeadline() const { return deadline_; }

private:
    bool countdownRunning() const;
    void createWindow();
    void place();
    void fadeTo(double opacity, int milliseconds, std::function<void()> done);
    void arm();
    void showNotification(const ShieldCardContent& card);
    void takeIcon(AppInfo& info);

    const SystemClock& clock_;
    NotificationCenter& notifications_;
    Log log_;
    Surface surface_;
    bool fallbackLogged_ = false;

    QPointer<QWidget> window_;
    QPointer<ShieldCard> card_;
    std::optional<ShieldCardContent> current_;
    std::optional<double> quitAt_;  // boot-time clock
    std::optional<double> deadline_;
    bool showing_ = false;
    unsigned long long shows_ = 0;  // a fade-out's end hides only if no show followed
    QPointer<QVariantAnimation> fade_;
    QTimer timer_;
};

}  // namespace kestrova::app
