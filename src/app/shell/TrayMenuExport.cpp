/*
 * Serves a QMenu to a desktop panel over D-Bus, answering each call by hand. The object takes over
 * the menu path from Qt's own export, after which calls arrive in handleMessage, which checks
 * their shape before it reads any argument. Items are known to the panel by numbers handed out
 * when a layout is first read, so later property reads and events find their QAction through the
 * same table. Changes to the menu reach the event filter, which raises a revision number and sends
 * one signal for a burst of them. The panel then asks for the layout again.
 */
#include "app/shell/TrayMenuExport.h"

#include <QAction>
#include <QActionEvent>
#include <QBuffer>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QKeySequence>
#include <QMenu>
#include <QSet>
#include <QTimer>

#include "ui/QtText.h"

namespace kestrova::app {
namespace {

// One item and its properties: dbusmenu's (ia{sv}).
struct ItemProperties {
    // 0 stands for the menu itself; actions are numbered from 1.
    int id = 0;
    QVariantMap properties;
};

// One item with its children, each the same again inside a variant: (ia{sv}av).
struct LayoutItem {
    int id = 0;
    QVariantMap properties;
    // A D-Bus signature cannot refer to itself, so a tree of unknown depth is only possible with
    // each child boxed in a variant.
    QList<QDBusVariant> children;
};

}  // namespace
}  // namespace kestrova::app

// The macro specialises a Qt template and has to stand at global scope, which is why both
// namespaces are closed around it and opened again.
Q_DECLARE_METATYPE(kestrova::app::ItemProperties)
Q_DECLARE_METATYPE(kestrova::app::LayoutItem)

namespace kestrova::app {
namespace {

// The order written here is the wire format: id, then properties, gives (ia{sv}). Swapping two
// fields changes the signature that the panel expects and that introspect() states.
QDBusArgument& operator<<(QDBusArgument& arg, const ItemProperties& item) {
    arg.beginStructure();
    arg << item.id << item.properties;
    arg.endStructure();
    return arg;
}

// qDBusRegisterMetaType needs a reader as well as a writer for each type, and the reader has to
// take the fields in the order they were written.
const QDBusArgument& operator>>(const QDBusArgument& arg, ItemProperties& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties;
    arg.endStructure();
    return arg;
}

QDBusArgument& operator<<(QDBusArgument& arg, const LayoutItem& item) {
    arg.beginStructure();
    // An item without children still writes its empty array, so the signature stays (ia{sv}av) for
    // leaves too.
    arg << item.id << item.properties << item.children;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, LayoutItem& item) {
    arg.beginStructure();
    arg >> item.id >> item.properties >> item.children;
    arg.endStructure();
    return arg;
}

const QString menuPath = QStringLiteral("/MenuBar");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

// The arguments `member` of `interface` takes, as D-Bus writes them; null for no such member.
QString signatureOf(const QString& interface, const QString& member) {
    // Has to agree with the "in" arguments in introspect() and with the indexes handleMessage
    // reads: a member listed as "iias" is what makes args[0] to args[2] exist.
    static const QHash<QString, QString> menu{
        {QStringLiteral("GetLayout"), QStringLiteral("iias")},
        {QStringLiteral("GetGroupProperties"), QStringLiteral("aias")},
        {QStringLiteral("GetProperty"), QStringLiteral("is")},
        {QStringLiteral("Event"), QStringLiteral("isvu")},
        {QStringLiteral("EventGroup"), QStringLiteral("a(isvu)")},
        {QStringLiteral("AboutToShow"), QStringLiteral("i")},
        {QStringLiteral("AboutToShowGroup"), QStringLiteral("ai")}};
    static const QHash<QString, QString> properties{{QStringLiteral("Get"), QStringLiteral("ss")},
                                                    {QStringLiteral("GetAll"), QStringLiteral("s")},
                                                    {QStringLiteral("Set"), QStringLiteral("ssv")}};
    // Any interface but the properties one, an empty one included, is looked up among the menu's
    // members. value() gives a null string for a missing key, which the caller tells apart from a
    // signature.
    return (interface == QLatin1String("org.freedesktop.DBus.Properties") ? properties : menu)
        .value(member);
}

// `ids` without repeats, in their order: a peer naming one item a million times in a
// group has it read or told once, not the window's thread held for each.
QList<int> distinct(const QList<int>& ids) {
    // The list keeps the order and the set makes each lookup quick: 3, 1, 3 comes back as 3, 1.
    QList<int> once;
    QSet<int> seen;
    for (const int id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            once << id;
        }
    }
    return once;
}

// A key sequence as dbusmenu writes it: each key's modifiers by name, then the key.
QStringList shortcutKeys(const QKeyCombination& key) {
    // Ctrl+Shift+A becomes "Control", "Shift", "A". Only the bare key goes through QKeySequence,
    // since the modifiers are already in the list by dbusmenu's own names.
    QStringList keys;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (modifiers & Qt::ControlModifier) keys << QStringLiteral("Control");
    if (modifiers & Qt::AltModifier) keys << QStringLiteral("Alt");
    if (modifiers & Qt::ShiftModifier) keys << QStringLiteral("Shift");
    if (modifiers & Qt::MetaModifier) keys << QStringLiteral("Super");
    keys << QKeySequence(key.key()).toString(QKeySequence::PortableText);
    return keys;
}

}  // namespace

// The menu is the QObject parent, so the export is deleted with it. The types are registered
// before the object is put on the bus, since the first reply already has to marshal them.
TrayMenuExport::TrayMenuExport(QMenu* menu, QDBusConnection connection)
    : QDBusVirtualObject(menu), menu_(menu), connection_(std::move(connection)) {
    qDBusRegisterMetaType<ItemProperties>();
    qDBusRegisterMetaType<QList<ItemProperties>>();
    qDBusRegisterMetaType<LayoutItem>();
    // Without the filter no change to the menu would raise the revision, and the panel would go on
    // showing the first layout it read.
    menu->installEventFilter(this);
}

TrayMenuExport* TrayMenuExport::replaceQtExport(QMenu* menu) {
    // QPlatformMenu's header is private to Qt; QObject is its one base.
    auto* exported = reinterpret_cast<QObject*>(menu->platformMenu());
    // The cast above is only of use for the D-Bus kind of platform menu, so the class is checked
    // by name and anything else leaves Qt's export alone.
    if (exported == nullptr ||
        qstrcmp(exported->metaObject()->className(), "QDBusPlatformMenu") != 0) {
        return nullptr;
    }
    // Qt's tray item speaks on a connection of its own, named as the item is.
    QList<QDBusConnection> candidates{QDBusConnection::sessionBus()};
    // The QDBusConnection constructor that takes just a name looks up a connection already made
    // under it and opens none, so a name not in use simply yields one that is not connected.
    for (int instance = 1; instance <= 16; ++instance) {
        candidates << QDBusConnection(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                                          .arg(QCoreApplication::applicationPid())
                                          .arg(instance));
    }
    for (QDBusConnection& connection : candidates) {
        // Comparing the registered object with this menu's own export keeps another menu on the
        // same path, of a second tray item for instance, from being displaced.
        if (!connection.isConnected() || connection.objectRegisteredAt(menuPath) != exported) {
            continue;
        }
        // A path holds one object at a time, so Qt's has to leave before the replacement can be
        // registered.
        connection.unregisterObject(menuPath);
        auto* replacement = new TrayMenuExport(menu, connection);
        if (connection.registerVirtualObject(menuPath, replacement)) {
            return replacement;
        }
        // When registration fails, deleting the replacement also takes its event filter off the
        // menu, and Qt's export goes back on the path so the tray keeps a menu.
        delete replacement;
        connection.registerObject(menuPath, exported);
        return nullptr;
    }
    return nullptr;
}

// The path is ignored, as one object stands for the whole menu. The XML has to stay in step with
// signatureOf, the replies built in handleMessage and the values in propertyReply.
QString TrayMenuExport::introspect(const QString&) const {
    return QStringLiteral(R"xml(<interface name="com.canonical.dbusmenu">
<property name="Version" type="u" access="read"/>
<property name="TextDirection" type="s" access="read"/>
<property name="Status" type="s" access="read"/>
<property name="IconThemePath" type="as" access="read"/>
<method name="GetLayout"><arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="as" direction="in"/><arg type="u" direction="out"/><arg type="(ia{sv}av)" direction="out"/></method>
<method name="GetGroupProperties"><arg type="ai" direction="in"/><arg type="as" direction="in"/><arg type="a(ia{sv})" direction="out"/></method>
<method name="GetProperty"><arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
<method name="Event"><arg type="i" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="in"/><arg type="u" direction="in"/></method>
<method name="EventGroup"><arg type="a(isvu)" direction="in"/><arg type="ai" direction="out"/></method>
<method name="AboutToShow"><arg type="i" direction="in"/><arg type="b" direction="out"/></method>
<method name="AboutToShowGroup"><arg type="ai" direction="in"/><arg type="ai" direction="out"/><arg type="ai" direction="out"/></method>
<signal name="ItemsPropertiesUpdated"><arg type="a(ia{sv})"/><arg type="a(ias)"/></signal>
<signal name="LayoutUpdated"><arg type="u"/><arg type="i"/></signal>
<signal name="ItemActivationRequested"><arg type="i"/><arg type="u"/></signal>
</interface>
)xml");
}

int TrayMenuExport::idOf(QAction* action) {
    auto found = ids_.constFind(action);
    // An action keeps its first number for as long as it is in the table, so a panel holding an
    // older layout still reaches the same item.
    if (found != ids_.constEnd()) {
        return *found;
    }
    ids_.insert(action, nextId_);
    // Numbers only go up and are not given out again after a removal, so a late click on a removed
    // item cannot land on a newer one.
    return nextId_++;
}

QAction* TrayMenuExport::actionOf(int id) const {
    // A search through all values, which a menu's size allows. 0 is never stored, so the root
    // gives nullptr here and callers deal with it first.
    return ids_.key(id, nullptr);
}

QVariantMap TrayMenuExport::properties(QAction* action) const {
    QVariantMap properties;
    properties.insert(QStringLiteral("visible"), action->isVisible());
    if (action->isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        // A separator carries only its visibility and type; label, icon and shortcut are left out.
        return properties;
    }
    properties.insert(QStringLiteral("label"), dbusMenuLabel(action->text()));
    properties.insert(QStringLiteral("enabled"), action->isEnabled());
    if (action->menu() != nullptr) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    if (!action->icon().isNull()) {
        QBuffer png;
        // The buffer need not be opened first, as Qt's image writer opens a closed device for
        // writing. The panel gets the PNG bytes themselves, not a path.
        action->icon().pixmap(16).save(&png, "PNG");
        properties.insert(QStringLiteral("icon-data"), png.data());
    }
    if (const QKeySequence sequence = action->shortcut(); !sequence.isEmpty()) {
        // The value is an array of string lists, one list for each chord of the sequence, and is
        // written by hand into a QDBusArgument. Ctrl+K, Ctrl+S gives two lists: "Control", "K" and
        // "Control", "S".
        QDBusArgument keys;
        keys.beginArray(QMetaType::fromType<QStringList>());
        for (int i = 0; i < sequence.count(); ++i) {
            keys << shortcutKeys(sequence[i]);
        }
        keys.endArray();
        properties.insert(QStringLiteral("shortcut"), QVariant::fromValue(keys));
    }
    return properties;
}

// Builds the tree by calling itself for each action. It is not const because idOf numbers the
// actions it meets for the first time; an id is unknown to the other calls until a layout has
// included it.
QVariant TrayMenuExport::layout(int parent, int depth) {
    LayoutItem item;
    item.id = parent;
    QMenu* menu = menu_;
    if (parent != 0) {
        QAction* action = actionOf(parent);
        item.properties = action != nullptr ? properties(action) : QVariantMap{};
        // An unknown id, or an action without a submenu, leaves menu null: the reply is then an
        // item without children, not an error.
        menu = action != nullptr ? action->menu() : nullptr;
    } else {
        item.properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    // Depth 0 gives the item alone and 1 adds its direct children. A negative depth means no
    // limit: -1 goes to -2 and further down without meeting 0, and the recursion ends where
    // submenus do.
    if (menu != nullptr && depth != 0) {
        for (QAction* action : menu->actions()) {
            item.children << QDBusVariant(layout(idOf(action), depth - 1));
        }
    }
    return QVariant::fromValue(item);
}

bool TrayMenuExport::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    // Introspection and the peer calls are Qt's to answer.
    const QString interface = message.interface();
    // A call may leave its interface out, and is then taken as one of the menu's. Returning false
    // hands the message back to Qt.
    if (menu_.isNull() || (!interface.isEmpty() && interface != menuInterface &&
                           interface != QLatin1String("org.freedesktop.DBus.Properties"))) {
        return false;
    }
    const QList<QVariant> args = message.arguments();
    const QString member = message.member();
    QDBusMessage reply = message.createReply();
    // The order of these branches matters: once the signature matches, the number and types of the
    // arguments are settled, so the branches below index args without checking.
    if (const QString wanted = signatureOf(interface, member); wanted.isNull()) {
        reply = message.createErrorReply(QDBusError::UnknownMethod, member);
    } else if (message.signature() != wanted) {
        // Arguments read as another type than they are sent abort the whole program in
        // libdbus, so a call of the wrong shape is refused before any is read.
        reply = message.createErrorReply(QDBusError::InvalidArgs,
                                         QStringLiteral("%1 takes (%2)").arg(member, wanted));
    } else if (interface == QLatin1String("org.freedesktop.DBus.Properties")) {
        reply = propertyReply(message);
    } else if (member == QLatin1String("GetLayout")) {
        reply << revision_ << layout(args[0].toInt(), args[1].toInt());
    } else if (member == QLatin1String("GetGroupProperties")) {
        QList<ItemProperties> items;
        for (const int id : distinct(qdbus_cast<QList<int>>(args[0]))) {
            // Ids that no longer name an action are left out of the answer, so it may be shorter
            // than the question.
            if (QAction* action = actionOf(id)) {
                items << ItemProperties{id, properties(action)};
            }
        }
        reply << QVariant::fromValue(items);
    } else if (member == QLatin1String("GetProperty")) {
        QAction* action = actionOf(args[0].toInt());
        const QVariant value =
            action != nullptr ? properties(action).value(args[1].toString()) : QVariant();
        // An unknown item and a property the item does not have both end here, since a D-Bus
        // variant cannot be sent empty.
        if (!value.isValid()) {
            reply = message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property"));
        } else {
            reply << QVariant::fromValue(QDBusVariant(value));
        }
    } else if (member == QLatin1String("Event")) {
        // Event has no result, so whether the item was found is dropped and an empty reply goes
        // out.
        answer(args[0].toInt(), args[1].toString());
    } else if (member == QLatin1String("EventGroup")) {
        QList<int> unknown;
        QSet<std::pair<int, QString>> told;
        const auto events = qvariant_cast<QDBusArgument>(args[0]);
        events.beginArray();
        while (!events.atEnd()) {
            int id = 0;
            QString what;
            QDBusVariant data;
            uint timestamp = 0;
            events.beginStructure();
            // All four fields are read although only two are used: the reader moves through the
            // message in order and has to reach the end of each structure. The check for repeats
            // comes after endStructure for the same reason.
            events >> id >> what >> data >> timestamp;
            events.endStructure();
            if (told.contains({id, what})) {
                continue;  // once is enough
            }
            told.insert({id, what});
            if (!answer(id, what)) {
                unknown << id;
            }
        }
        events.endArray();
        reply << QVariant::fromValue(unknown);
    } else if (member == QLatin1String("AboutToShow")) {
        // The menu's aboutToShow slots may refill it. Added, changed or removed actions reach the
        // event filter at once, so a revision that moved during the call means the panel has to
        // read the layout again.
        const uint before = revision_;
        aboutToShow(args[0].toInt());
        reply << (revision_ != before);
    } else if (member == QLatin1String("AboutToShowGroup")) {
        const uint before = revision_;
        for (const int id : distinct(qdbus_cast<QList<int>>(args[0]))) {
            aboutToShow(id);
        }
        // One revision covers the whole menu, so a change under any of the ids is reported as the
        // root, 0.
        reply << QVariant::fromValue(revision_ != before ? QList<int>{0} : QList<int>{})
              << QVariant::fromValue(QList<int>{});
    }
    return connection.send(reply);
}

QDBusMessage TrayMenuExport::propertyReply(const QDBusMessage& message) const {
    // Version is written 3u because the property is declared as unsigned; a plain 3 would go out
    // as a signed integer.
    const QVariantMap all{{QStringLiteral("Version"), 3u},
                          {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                          {QStringLiteral("Status"), QStringLiteral("normal")},
                          {QStringLiteral("IconThemePath"), QStringList{}}};
    const QList<QVariant> args = message.arguments();
    if (const QString interface = args[0].toString();
        !interface.isEmpty() && interface != menuInterface) {
        return message.createErrorReply(QDBusError::UnknownInterface, interface);
    }
    // GetAll comes first because it has a single argument: args[1], read below, exists only for
    // Get and Set.
    if (message.member() == QLatin1String("GetAll")) {
        return message.createReply(QVariant::fromValue(all));
    }
    if (!all.contains(args[1].toString())) {
        return message.createErrorReply(QDBusError::UnknownProperty, args[1].toString());
    }
    if (message.member() == QLatin1String("Get")) {
        return message.createReply(QVariant::fromValue(QDBusVariant(all.value(args[1].toString()))));
    }
    // Only Set is left here, and every property in the map is read-only.
    return message.createErrorReply(QDBusError::PropertyReadOnly, args[1].toString());
}

// The result says whether the id is known, not whether anything happened: a click on a disabled
// item or an event of another name still returns true.
bool TrayMenuExport::answer(int id, const QString& what) {
    if (id == 0) {
        if (what == QLatin1String("opened")) {
            // The panel draws the menu itself, so the QMenu is never popped up; its signals are
            // emitted by hand for slots that rely on them.
            emit menu_->aboutToShow();
        } else if (what == QLatin1String("closed")) {
            emit menu_->aboutToHide();
        }
        return true;
    }
    QAction* action = actionOf(id);
    if (action == nullptr) {
        return false;
    }
    if (what == QLatin1String("clicked") && action->isEnabled()) {
        action->trigger();
    } else if (what == QLatin1String("hovered")) {
        action->hover();
    }
    return true;
}

void TrayMenuExport::aboutToShow(int id) {
    if (id == 0) {
        emit menu_->aboutToShow();
    } else if (QAction* action = actionOf(id); action != nullptr && action->menu() != nullptr) {
        emit action->menu()->aboutToShow();
    }
}

bool TrayMenuExport::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ActionRemoved:
        // Dropping the entry matters beyond tidiness: the key is an address, and a new action
        // allocated at the same place would otherwise inherit the old number.
        ids_.remove(static_cast<QActionEvent*>(event)->action());
        changed();
        break;
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
        changed();
        break;
    default:
        break;
    }
    // The event is only observed here; the menu still has to receive it.
    return QDBusVirtualObject::eventFilter(watched, event);
}

void TrayMenuExport::changed() {
    // Raised for each change, even while a signal is pending, because AboutToShow compares
    // revisions straight after the slots have run.
    ++revision_;
    if (telling_) {
        return;
    }
    // A menu laid out again changes many items at once: the host reads it once.
    telling_ = true;
    // Runs when control is back in the event loop. Five changes from revision 1 give one signal
    // carrying 6. With this object as context, the call is dropped if the export is deleted first.
    QTimer::singleShot(0, this, [this] {
        telling_ = false;
        QDBusMessage signal =
            QDBusMessage::createSignal(menuPath, menuInterface, QStringLiteral("LayoutUpdated"));
        // The second argument is the item whose subtree changed; 0 has the panel read the whole
        // menu again.
        signal << revision_ << 0;
        connection_.send(signal);
    });
}

}  // namespace kestrova::app
