/*
 * Shows one card at a time and takes it down on a deadline, either in a reusable window or as a
 * notification. show() records the card, its quit moment and its deadline, then arm() starts a
 * one-shot timer; each poll() refreshes the countdown and either hides or arms again. hide()
 * clears the deadline first, which also stops that cycle. The count in shows_ ties a fade-out to
 * the show it belongs to, so a newer card is not hidden by an older fade.
 */
#include "app/enforcer/ui/ShieldPanel.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/catalogue/AppInfo.h"
#include "ui/X11WindowHints.h"
#include "ui/ReduceMotion.h"

namespace kestrova::app {

namespace {

// Wayland compositors ignore stay-on-top and placement for ordinary clients.
ShieldPanel::Surface resolved(ShieldPanel::Surface surface) {
    if (surface != ShieldPanel::Surface::automatic)
        return surface;
    // A prefix test, because Qt's Wayland platform names may carry a suffix, such as
    // "wayland-egl". An explicitly chosen surface skips this test.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
               ? ShieldPanel::Surface::notification
               : ShieldPanel::Surface::window;
}

// The screen that holds the pointer, else the primary one, else any.
QScreen* pointerScreen() {
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        return screen;
    const auto screens = QGuiApplication::screens();
    return screens.isEmpty() ? nullptr : screens.first();
}

}  // namespace

ShieldPanel::ShieldPanel(const SystemClock& clock, NotificationCenter& notifications, Log log,
                         Surface surface, QObject* parent)
    : QObject(parent),
      clock_(clock),
      notifications_(notifications),
      log_(std::move(log)),
      surface_(resolved(surface)) {
    // One-shot because arm() works out a new wait after each poll.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ShieldPanel::poll);
}

ShieldPanel::~ShieldPanel() {
    // The window has no parent, so nothing else deletes it; the card goes with it as its child.
    // Deleting null is harmless when no window was made.
    delete window_.data();
}

double ShieldPanel::hideDelay(std::optional<double> grace) {
    // A grace of 30 s hides after 31 s, a negative grace after 1 s, and no grace after 7 s.
    return grace ? std::max(0.0, *grace) + afterGrace : withoutGrace;
}

// For an area of 1920 by 1080 at (0, 0) and a card of 468 by 140, x is 960 - 234 = 726; the lower
// edge is 540 - 194.4 = 345.6, so y is 205.6, rounded to 206.
QPoint ShieldPanel::origin(const QRect& available, QSize size) {
    const QRectF area(available);
    const double lowerEdge = area.center().y() - 0.18 * area.height();
    return QPoint(int(std::lround(area.center().x() - size.width() / 2.0)),
                  int(std::lround(lowerEdge - size.height())));
}

// Holds for short graces too, even those without a countdown line. Once hide() clears showing_, as
// after a dismissal, a card without a grace may appear again.
bool ShieldPanel::countdownRunning() const {
    return showing_ && current_ && current_->grace && quitAt_ && clock_.uptime() < *quitAt_;
}

void ShieldPanel::show(const ShieldCardContent& card) {
    // The warning of a forced quit stays until that quit; a refused connection is
    // only logged meanwhile.
    if (!card.grace && countdownRunning())
        return;

    ++shows_;
    // One reading serves the quit moment, the deadline and the card's first countdown, so the
    // three agree.
    const double now = clock_.uptime();
    current_ = card;
    quitAt_ = card.grace ? std::optional<double>(now + std::max(0.0, *card.grace)) : std::nullopt;
    deadline_ = now + hideDelay(card.grace);
    showing_ = true;

    if (!floats()) {
        showNotification(card);
        arm();
        return;
    }

    createWindow();
    auto* layout = window_->layout();
    if (card_) {
        layout->removeWidget(card_);
        card_->hide();
        // Deletion is deferred, so a card still handling an event is not destroyed beneath it; it
        // is hidden and out of the layout already.
        card_->deleteLater();
    }
    card_ = new ShieldCard(
        card, quitAt_, now,
        [panel = QPointer<ShieldPanel>(this)] {
            if (panel)
                panel->hide();
        },
        window_);
    layout->addWidget(card_);
    window_->setFixedSize(ShieldCard::panelWidth, card_->heightForWidth(ShieldCard::panelWidth));
    place();

    // A running fade would keep writing its own opacity over the 0 set next. Stopping it early
    // does not emit finished, so its end callback does not run.
    if (fade_)
        fade_->stop();
    window_->setWindowOpacity(0);
    // Read before show(), because the hints apply only when the window is about to be mapped;
    // replacing a card in a visible window skips both.
    const bool mapped = window_->isVisible();
    if (!mapped)
        X11WindowHints::beforeShow(*window_, X11WindowHints::Layer::above, true);
    window_->show();
    window_->raise();
    if (!mapped)
        X11WindowHints::afterShow(*window_, X11WindowHints::Layer::above);
    fadeTo(1, fadeInMs, {});
    arm();
}

// Safe to repeat. current_ is kept, so in notification mode it tells whether anything was ever
// sent that might need removing.
void ShieldPanel::hide() {
    showing_ = false;
    deadline_.reset();
    timer_.stop();
    if (!floats()) {
        if (current_)
            notifications_.removeDelivered({std::string(notificationIdentifier)});
        return;
    }
    if (!window_ || !window_->isVisible())
        return;
    const auto hiddenAfter = shows_;
    fadeTo(0, fadeOutMs, [this, hiddenAfter] {
        // A show during the fade owns the panel now.
        if (shows_ == hiddenAfter && window_)
            window_->hide();
    });
}

void ShieldPanel::poll() {
    if (!deadline_)
        return;
    const double now = clock_.uptime();
    if (card_)
        card_->setUptime(now);
    if (now >= *deadline_) {
        hide();
        return;
    }
    arm();
}

// With 28.996 s left to the quit the next wait is 0.996 s, so the text changes on the second; a
// remainder under 1 ms waits a full second instead. After the quit moment only the deadline
// counts, still in steps of at most 1 s.
void ShieldPanel::arm() {
    if (!deadline_)
        return;
    const double now = clock_.uptime();
    double wait = *deadline_ - now;
    // The countdown moves on each whole second; a wait of at most a second also
    // catches a deadline that passed while the machine slept.
    if (quitAt_ && *quitAt_ > now) {
        const double left = *quitAt_ - now;
        const double toNextSecond = left - std::floor(left);
        wait = std::min(wait, toNextSecond > 0.001 ? toNextSecond : 1.0);
    }
    wait = std::clamp(wait, 0.0, 1.0);
    // Rounds up so the timer does not aim short of the moment and spin on zero-length waits.
    timer_.start(int(std::ceil(wait * 1000)));
}

void ShieldPanel::createWindow() {
    if (window_)
        return;
    auto* window = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint |
                                            Qt::WindowStaysOnTopHint |
                                            Qt::WindowDoesNotAcceptFocus);
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setAttribute(Qt::WA_X11NetWmWindowTypeNotification);
    window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setFocusPolicy(Qt::NoFocus);
    window->setWindowTitle(QStringLiteral("Kestrova"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    window_ = window;
}

// Runs on every show, so a new card moves to the screen the pointer is on now.
void ShieldPanel::place() {
    QScreen* screen = pointerScreen();
    if (!screen)
        return;  // keeps its previous origin
    window_->move(origin(screen->availableGeometry(), window_->size()));
}

// Needs an existing window. It starts from the current opacity, so hiding a half-shown panel does
// not jump. With reduced motion `done` runs before this returns; otherwise it runs when the
// animation ends.
void ShieldPanel::fadeTo(double opacity, int milliseconds, std::function<void()> done) {
    if (fade_) {
        fade_->stop();
        fade_->deleteLater();
    }
    if (ReduceMotion::isOn()) {
        window_->setWindowOpacity(opacity);
        if (done)
            done();
        return;
    }
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(window_->windowOpacity());
    fade->setEndValue(opacity);
    fade->setDuration(milliseconds);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (window_)
            window_->setWindowOpacity(value.toDouble());
    });
    connect(fade, &QVariantAnimation::finished, this, [fade, done = std::move(done)] {
        fade->deleteLater();
        if (done)
            done();
    });
    fade_ = fade;
    fade->start();
}

void ShieldPanel::followCatalogue(AppInfo& info) {
    connect(&info, &AppInfo::landed, this, [this, &info] { takeIcon(info); });
}

// The icon is also stored in current_, so later landings return early.
void ShieldPanel::takeIcon(AppInfo& info) {
    if (!current_ || current_->icon || current_->app.empty())
        return;
    const auto entry = info.lookup(current_->app);
    if (!entry || !entry->icon)
        return;
    current_->icon = entry->icon;
    if (card_)
        card_->takeIcon(*entry->icon);
}

void ShieldPanel::showNotification(const ShieldCardContent& card) {
    if (!fallbackLogged_) {
        fallbackLogged_ = true;
        if (log_)
            log_("shield cards go to notifications: this desktop keeps windows from floating above others");
    }
    NotificationRequest request;
    // hide() removes the notification by this same identifier.
    request.identifier = std::string(notificationIdentifier);
    request.title = card.title;
    request.body = card.subtitle;
    if (ShieldCard::showsCountdown(card.grace)) {
        request.body += '\n';
        // States the whole grace as sent; poll() refreshes only a card widget.
        request.body += ShieldCard::countdownText(*card.grace).toStdString();
    }
    request.defaultSound = false;
    request.critical = true;
    notifications_.add(request, [](std::optional<std::string>) {});
}

}  // namespace kestrova::app
