#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QHash>
#include <QPointer>

class QAction;
class QMenu;

namespace kestrova::app {

// The tray menu as com.canonical.dbusmenu hands it to a panel, in place of Qt's own
// export of it. Qt's export reads the first '&' of every label as an access key, so a
// name such as "Tom & Jerry" would reach the panel as "Tom _& Jerry"; here each label is
// the menu's text as it shows, every '_' doubled and no mark added.
class TrayMenuExport final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Takes the place of Qt's export of `menu` on the connection its tray item speaks
    // on; nullptr where Qt does not export it (another platform theme, an XEmbed tray).
    static TrayMenuExport* replaceQtExport(QMenu* menu);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    TrayMenuExport(QMenu* menu, QDBusConnection connection);
    bool eventFilter(QObject* watched, QEvent* event) override;

    int idOf(QAction* action);
    QAction* actionOf(int id) const;
    QVariantMap properties(QAction* action) const;
    QVariant layout(int parent, int depth);
    QDBusMessage propertyReply(const QDBusMessage& message) const;
    // A panel's event on an item; false for an item there is no longer.
    bool answer(int id, const QString& what);
    void aboutToShow(int id);
    void changed();

    QPointer<QMenu> menu_;
    QDBusConnection connection_;
    QHash<QAction*, int> ids_;
    int nextId_ = 1;
    uint revision_ = 1;
    bool telling_ = false;
};

}  // namespace kestrova::app
