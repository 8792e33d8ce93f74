#include "app/shell/MenuBarController.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

#include "ui/Ember.h"
#include "ui/HourglassView.h"
#include "ui/QtText.h"

namespace kestrova::app {

namespace {

constexpr int trayIconSize = 22;
constexpr int rowIconSize = 16;

// Whether a StatusNotifierWatcher with a host answers on the session bus. Qt's own
// check opens a bus connection of its own and introspects the watcher, tens of
// milliseconds before the icon can show; one property read on the shared connection
// answers the usual case. Only the platforms whose theme draws the icon over D-Bus take
// this answer; elsewhere, and when it says no, Qt decides (it also knows XEmbed trays).
bool watcherHasHost() {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && !platform.startsWith(QLatin1String("wayland"))) {
        return false;
    }
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({watcher, QStringLiteral("IsStatusNotifierHostRegistered")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    QVariant value = reply.arguments().constFirst();
    if (value.metaType() == QMetaType::fromType<QDBusVariant>()) {
        value = qvariant_cast<QDBusVariant>(value).variant();
    }
    return value.metaType() == QMetaType::fromType<bool>() && value.toBool();
}

// A name as written through Qt's own dbusmenu export of a tray menu. That export turns the
// first '&' of a text into dbusmenu's access-key mark '_' and passes every other character
// on, while dbusmenu reads "__" as one '_' and any other '_' as a mark. So each '_' is
// doubled, and Qt's one '&' goes where it gives back a '_' of the name; with no '_' before
// the name's first '&', it goes before that '&', which becomes the item's access key, the
// one mark this export cannot leave out.
QString qtTrayMenuText(QString text) {
    text.replace(QLatin1Char('_'), QStringLiteral("__"));
    const qsizetype ampersand = text.indexOf(QLatin1Char('&'));
    if (ampersand < 0 || ampersand == text.size() - 1) {
        return text;  // Qt leaves a last '&' as it is
    }
    const qsizetype underscore = text.indexOf(QLatin1Char('_'));
    if (underscore >= 0 && underscore < ampersand) {
        text[underscore] = QLatin1Char('&');
    } else {
        text.insert(ampersand, QLatin1Char('&'));
    }
    return text;
}

}  // namespace

MenuBarController::MenuBarController(Lines lines, Log log, std::function<void()> openWindow,
                                     QObject* parent)
    : QObject(parent),
      lines_(std::move(lines)),
      log_(std::move(log)),
      openWindow_(std::move(openWindow)) {}

MenuBarController::~MenuBarController() {
    delete icon_;  // before the menu it carries
    delete menu_;
}

void MenuBarController::setGlance(Lines glance, Holds holds) {
    glance_ = std::move(glance);
    holds_ = std::move(holds);
    glanced_.reset();
}

const TrayLines& MenuBarController::glance() {
    if (!glanced_ || !holds_ || !holds_(*glanced_)) {
        glanced_ = glance_ ? glance_() : lines_();
        ++glances_;
    }
    return *glanced_;
}

bool MenuBarController::install() {
    if (icon_) {
        return true;
    }
    const bool hosted = watcherHasHost();
    if (!hosted && !QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!loggedUnavailable_) {
            loggedUnavailable_ = true;
            log_("tray unavailable");
        }
        return false;
    }
    icon_ = new QSystemTrayIcon(this);
    menu_ = new QMenu;
    // A host on D-Bus reads the menu through Qt's dbusmenu export, which has its own way
    // with '&' and '_'; an XEmbed tray (X11 only) shows the QMenu itself.
    if (hosted || QGuiApplication::platformName() != QLatin1String("xcb")) {
        rowText_ = &qtTrayMenuText;
    }
    // Any program on the session bus may ask the menu to open as often as it likes, in
    // one call: it is read once a turn of the event loop, unless the state changed.
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        if (!readThisTurn_) {
            readThisTurn_ = true;
            QTimer::singleShot(0, this, [this] { readThisTurn_ = false; });
            rebuildMenu();
        }
    });
    // Laid out before the tray takes the menu: each item added to a menu it holds is told
    // to the tray host on its own (dbusmenu's LayoutUpdated), and the host then reads the
    // whole menu again each time.
    rebuildMenu();
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::Trigger) {
                    openWindow_();
                }
            });
    refresh();
    icon_->show();
    log_("tray: item added");

    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    timer_->setTimerType(Qt::CoarseTimer);
    connect(timer_, &QTimer::timeout, this, &MenuBarController::refresh);
    timer_->start();
    return true;
}

void MenuBarController::refresh() {
    // Without an icon nothing calls this but a test.
    const TrayLines& lines = glance();
    if (!icon_) {
        return;
    }
    const bool dark = darkTray();
    // Each new tooltip is a message to the tray host, which wakes it too.
    if (lastLabel_ != lines.label) {
        lastLabel_ = lines.label;
        icon_->setToolTip(QString::fromStdString(lines.label));
    }
    if (lastGlass_ == lines.figure && lastDark_ == dark) {
        return;
    }
    lastGlass_ = lines.figure;
    lastDark_ = dark;
    ++renders_;
    icon_->setIcon(QIcon(still(lines.figure, dark, trayIconSize)));
}

std::vector<MenuBarController::Item> MenuBarController::items(const TrayLines& lines) {
    std::vector<Item> items;
    const auto line = [&items](const std::string& text) -> Item& {
        items.emplace_back().text = text;
        return items.back();
    };
    const auto separator = [&items] { items.emplace_back().separator = true; };
    if (lines.behind) {
        line(*lines.behind);
        separator();
    }
    if (lines.countdown) {
        line(*lines.countdown);
        separator();
    }
    if (!lines.hasTargets) {
        line("Nothing in Kestrova yet");
    }
    for (const auto& row : lines.rows) {
        line(row.text).figure = row.figure;
    }
    if (!lines.bars.empty()) {
        separator();
        line("Held shut, last seven days");
        Item& week = line(lines.trendTotal);
        week.bars = lines.bars;
        week.letters = lines.letters;
    }
    separator();
    return items;
}

void MenuBarController::rebuildMenu() {
    const bool dark = darkTray();
    auto shown = std::pair{items(lines_()), dark};
    if (shown == laidOut_) {
        return;
    }
    layOut(shown.first, dark);
    laidOut_ = std::move(shown);
}

QIcon MenuBarController::iconOf(const Item& item, bool dark) {
    if (item.figure) {
        return QIcon(still(*item.figure, dark, rowIconSize));
    }
    if (!item.bars.empty()) {
        TrayLines week;
        week.bars = item.bars;
        week.letters = item.letters;
        return QIcon(trend(week, dark));
    }
    return {};
}

void MenuBarController::layOut(const std::vector<Item>& wanted, bool dark) {
    ++layouts_;
    // Many rows show the same figure: each is drawn once, before the tray shows.
    std::vector<std::pair<HourglassState, QIcon>> drawn;
    const auto icon = [&](const Item& item) {
        if (!item.figure) {
            return iconOf(item, dark);
        }
        const auto same = std::ranges::find(drawn, *item.figure, &std::pair<HourglassState, QIcon>::first);
        return same != drawn.end() ? same->second : drawn.emplace_back(*item.figure, iconOf(item, dark)).second;
    };
    // Over D-Bus each item added, and each one changed, tells the tray host (dbusmenu's
    // LayoutUpdated and ItemsPropertiesUpdated): items of the same shape change in place,
    // only those that differ.
    if (laidOut_ && std::ranges::equal(laidOut_->first, wanted, [](const Item& a, const Item& b) {
            return a.separator == b.separator;
        })) {
        const QList<QAction*> actions = menu_->actions();
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (wanted[i] == laidOut_->first[i] && dark == laidOut_->second) {
                continue;
            }
            QAction* action = actions[qsizetype(i)];
            action->setText(rowText_(qt(wanted[i].text)));
            action->setIcon(icon(wanted[i]));
        }
        return;
    }
    menu_->clear();
    for (const Item& item : wanted) {
        if (item.separator) {
            menu_->addSeparator();
        } else {
            menu_->addAction(icon(item), rowText_(qt(item.text)))
                ->setEnabled(false);
        }
    }
    auto* open = menu_->addAction(QStringLiteral("Open Kestrova"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // Each click a peer sends arrives as a trigger of its own: many in one call open the
    // window once.
    connect(open, &QAction::triggered, this, [this] {
        if (!opening_) {
            opening_ = true;
            QTimer::singleShot(0, this, [this] {
                opening_ = false;
                openWindow_();
            });
        }
    });
}

QPixmap MenuBarController::trend(const TrayLines& lines, bool onDark) {
    constexpr double track = 12;
    constexpr double height = 30;
    constexpr double spacing = 10;
    constexpr double left = 14;
    constexpr double top = 6;
    const QSizeF size(210, 52);
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap((size * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = onDark ? QColor(Qt::white) : QColor(Qt::black);
    QColor trackColour = primary;
    trackColour.setAlphaF(0.09f);
    QColor secondary = primary;
    secondary.setAlphaF(0.55f);
    for (std::size_t index = 0; index < lines.bars.size(); ++index) {
        const auto& bar = lines.bars[index];
        const double x = left + double(index) * (track + spacing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(trackColour);
        painter.drawRoundedRect(QRectF(x, top, track, height), track / 2, track / 2);
        if (bar.shieldedMinutes >= 1) {
            const double filled = std::max(bar.fraction * height, 3.0);
            painter.setBrush(bar.isToday ? Ember::amber() : Ember::ember());
            painter.drawRoundedRect(QRectF(x, top + height - filled, track, filled),
                                    std::min(track, filled) / 2, std::min(track, filled) / 2);
        }
        QFont font = painter.font();
        font.setPixelSize(9);
        font.setBold(bar.isToday);
        painter.setFont(font);
        painter.setPen(bar.isToday ? primary : secondary);
        const QString letter =
            index < lines.letters.size() ? QString::fromStdString(lines.letters[index]) : QString();
        painter.drawText(QRectF(x - 4, top + height + 4, track + 8, 12), Qt::AlignCenter, letter);
    }
    return pixmap;
}

QPixmap MenuBarController::still(HourglassState figure, bool onDark, int size) {
    if (!onDark) {
        figure.glass = HourglassState::Glass::ink;
        figure.glow.reset();
    }
    const HourglassView view{figure, 0, false, std::nullopt};
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    auto pixmap = QPixmap::fromImage(view.image(QSizeF(size, size), ratio));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

bool MenuBarController::darkTray() {
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace kestrova::app
