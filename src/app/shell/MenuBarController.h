#pragma once

#include <QObject>
#include <functional>
#include <optional>

#include "app/shell/TrayLines.h"
#include "ui/QtText.h"

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace kestrova::app {

// The tray icon: the hourglass of the whole configuration, drawn again only when the
// figure or the light/dark look changes, and a menu read again each time it opens,
// whose items change only where they differ from those shown. Tray
// menus travel over D-Bus (dbusmenu), which carries only text and icons, so each row's
// tiny hourglass is the item's icon.
class MenuBarController : public QObject {
    Q_OBJECT
public:
    using Lines = std::function<TrayLines()>;
    using Log = std::function<void(std::string_view line)>;
    // Whether lines read earlier still show what reading them again would.
    using Holds = std::function<bool(const TrayLines& shown)>;

    MenuBarController(Lines lines, Log log, std::function<void()> openWindow,
                      QObject* parent = nullptr);
    ~MenuBarController() override;

    // What the one-second refresh reads instead of the whole lines: their icon part
    // (see TrayLines::glance), read again only after stateChanged or once `holds` says
    // no. Without it the refresh reads `lines` each time.
    void setGlance(Lines glance, Holds holds);
    // The next refresh, and the menu's next opening, read the lines again.
    void stateChanged() {
        glanced_.reset();
        readThisTurn_ = false;
    }

    // Shows the icon and starts the one-second refresh; false (logged once) when the
    // desktop has no tray, and the caller shows the window instead.
    bool install();
    // Reads the figure when it can have changed; paints a new icon only when it changed, and hands the
    // tray host a new label only when that changed.
    void refresh();
    // Reads the menu's items from the state; lays the menu out again only when they differ
    // from those on it.
    void rebuildMenu();
    // Times the menu's items were changed.
    int layouts() const { return layouts_; }

    QSystemTrayIcon* icon() const { return icon_; }
    QMenu* menu() const { return menu_; }
    // Icons painted so far.
    int renders() const { return renders_; }
    // Times the refresh read the lines, and what it read last.
    int glances() const { return glances_; }
    const std::optional<TrayLines>& glanced() const { return glanced_; }

    // The figure at tray size on a transparent pixmap; light trays get the ink glass.
    static QPixmap still(HourglassState figure, bool onDark, int size);
    // The seven days' bars with their weekday letters. A tray menu carries only text
    // and icons, so the chart travels as the icon of one item whose text is the total.
    static QPixmap trend(const TrayLines& lines, bool onDark);

private:
    // One item of the menu, as its layout is compared.
    struct Item {
        std::string text;
        std::optional<HourglassState> figure;  // a row's icon
        std::vector<Record::DayBar> bars;      // the trend's icon
        std::vector<std::string> letters;
        bool separator = false;
        friend bool operator==(const Item&, const Item&) = default;
    };
    static std::vector<Item> items(const TrayLines& lines);
    static QIcon iconOf(const Item& item, bool dark);
    void layOut(const std::vector<Item>& wanted, bool dark);

    static bool darkTray();
    const TrayLines& glance();

    Lines lines_;
    Lines glance_;
    Holds holds_;
    std::optional<TrayLines> glanced_;
    int glances_ = 0;
    Log log_;
    std::function<void()> openWindow_;
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QString (*rowText_)(QString) = &menuText;  // an item's text as the menu's way to the panel reads it
    bool readThisTurn_ = false;
    bool opening_ = false;
    QTimer* timer_ = nullptr;
    std::optional<HourglassState> lastGlass_;
    std::optional<std::string> lastLabel_;
    bool lastDark_ = true;
    int renders_ = 0;
    std::optional<std::pair<std::vector<Item>, bool>> laidOut_;  // with the tray's darkness
    int layouts_ = 0;
    bool loggedUnavailable_ = false;
};

}  // namespace kestrova::app
