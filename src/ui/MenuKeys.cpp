#include "ui/MenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <utility>

#include "ui/Ember.h"
#include "ui/EmberMenus.h"
#include "ui/FocusRing.h"

namespace kestrova::MenuKeys {

namespace {

// Lies over the menu's current item, the item's fill and text beneath it.
class ItemRing final : public QWidget {
public:
    explicit ItemRing(QMenu& menu) : QWidget(&menu) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        FocusRing::paint(painter, QRectF(rect()), EmberMenus::itemRadius, EmberMenus::keyedFill());
    }
};

ItemRing* ringOf(const QMenu& menu) {
    return menu.findChild<ItemRing*>(QString(), Qt::FindDirectChildrenOnly);
}

void place(QMenu& menu) {
    ItemRing* ring = ringOf(menu);
    if (ring == nullptr) {
        return;
    }
    QAction* current = menu.activeAction();
    if (!keyed(menu) || current == nullptr || !current->isEnabled() || current->isSeparator()) {
        ring->hide();
        return;
    }
    ring->setGeometry(menu.actionGeometry(current));
    ring->raise();
    ring->show();
    ring->update();
}

void setKeyed(QMenu& menu, bool on) {
    if (on && ringOf(menu) == nullptr) {
        new ItemRing(menu);
        QObject::connect(&menu, &QMenu::hovered, &menu, [&menu] { place(menu); });
    }
    if (keyed(menu) != on) {
        menu.setProperty(keyedProperty, on);
        // The style sheet reads the property only when it polishes the menu.
        menu.style()->unpolish(&menu);
        menu.style()->polish(&menu);
        menu.update();
    }
    place(menu);
}

// Sees every event before its receiver.
class Watcher final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
                return keyPressed(object, *static_cast<QKeyEvent*>(event));
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                byKeys_ = false;
                break;
            case QEvent::MouseMove:
                if (auto* menu = qobject_cast<QMenu*>(object);
                    menu != nullptr && keyed(*menu) &&
                    static_cast<QMouseEvent*>(event)->globalPosition().toPoint() != keyedAt_) {
                    setKeyed(*menu, false);
                }
                break;
            case QEvent::Show:
                if (auto* menu = qobject_cast<QMenu*>(object)) {
                    remember();
                    if (byKeys_) {
                        opened(*menu);
                    }
                }
                break;
            case QEvent::Hide:
                if (auto* menu = qobject_cast<QMenu*>(object)) {
                    setKeyed(*menu, false);
                    QTimer::singleShot(0, this, [this] { giveBackTheKeys(); });
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    bool keyPressed(QObject* object, const QKeyEvent& key) {
        byKeys_ = true;
        if (auto* menu = qobject_cast<QMenu*>(object)) {
            keyedAt_ = QCursor::pos();
            setKeyed(*menu, true);
            return false;
        }
        return key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier &&
               openFocusedMenu(object);
    }

    // Shift+F10 asks what the Menu key asks: the focused control's menu, at its middle.
    static bool openFocusedMenu(QObject* object) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || object != focus || QApplication::activePopupWidget() != nullptr) {
            return false;
        }
        const QPoint at = focus->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent asked(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
        QCoreApplication::sendEvent(focus, &asked);
        return asked.isAccepted();
    }

    // A menu the keys opened starts on its first item, so that the keys have a place to
    // start from and the bus has an item to name.
    void opened(QMenu& menu) {
        keyedAt_ = QCursor::pos();
        setKeyed(menu, true);
        // After Qt's own popup() has finished placing the menu.
        QTimer::singleShot(0, &menu, [&menu] {
            if (!menu.isVisible() || menu.activeAction() != nullptr) {
                return;
            }
            for (QAction* action : menu.actions()) {
                if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                    menu.setActiveAction(action);
                    return;
                }
            }
        });
    }

    // The window the first of the menus opened over, and the windows up then.
    void remember() {
        if (!returnTo_.isNull() || QApplication::activePopupWidget() != nullptr) {
            return;
        }
        returnTo_ = QApplication::activeWindow();
        upBefore_ = windowsUp();
    }

    // On X11 a popup holds the input focus while it is open, and when it goes the focus
    // falls to the root window: the keys go to whatever window is under the pointer, not
    // the sheet the menu was over, and Escape no longer closes it. The window gets the keys
    // back, unless the menu's choice closed it or brought up another window.
    void giveBackTheKeys() {
        if (QApplication::activePopupWidget() != nullptr) {
            return;
        }
        const QPointer<QWidget> window = std::exchange(returnTo_, nullptr);
        const QList<QWidget*> before = std::exchange(upBefore_, {});
        if (window.isNull() || !window->isVisible() ||
            QGuiApplication::platformName() != QLatin1String("xcb")) {
            return;
        }
        for (QWidget* up : windowsUp()) {
            if (!before.contains(up)) {
                return;
            }
        }
        window->activateWindow();
    }

    static QList<QWidget*> windowsUp() {
        QList<QWidget*> up;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->windowType() != Qt::Popup &&
                widget->windowType() != Qt::ToolTip) {
                up.append(widget);
            }
        }
        return up;
    }

    bool byKeys_ = false;
    QPoint keyedAt_;
    QPointer<QWidget> returnTo_;
    QList<QWidget*> upBefore_;
};

}  // namespace

void watch() {
    static QPointer<Watcher> installed;
    if (installed.isNull() && QCoreApplication::instance() != nullptr) {
        installed = new Watcher;
        installed->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(installed);
    }
}

bool keyed(const QMenu& menu) {
    return menu.property(keyedProperty).toBool();
}

}  // namespace kestrova::MenuKeys
