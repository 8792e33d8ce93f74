/*
 * Keeps a local picture of the focused application and of the processes that own windows, as
 * reported by a shell extension on the session bus. The constructor subscribes to signals and asks
 * who owns the extension's name; once an owner is known, its focus and window list are requested,
 * and later signals keep both current. Messages are handled only when a query calls pump(), so the
 * picture advances as the caller asks. A change of owner empties it, and only messages from the
 * current owner fill it again.
 */
#include "platform/linux/GnomeShellWindows.h"

#include <dbus/dbus.h>

#include <cstring>
#include <limits>
#include <utility>

namespace kestrova {

std::unique_ptr<GnomeShellWindows> GnomeShellWindows::connect() {
    auto bus = SessionBus::connect();
    return bus ? std::unique_ptr<GnomeShellWindows>(new GnomeShellWindows(std::move(bus)))
               : nullptr;
}

GnomeShellWindows::GnomeShellWindows(std::unique_ptr<SessionBus> bus) : bus_(std::move(bus)) {
    // The bus daemon passes on only the signals of the name's current owner.
    bus_->addMatch(std::string("type='signal',sender='") + kBusName + "',interface='" + kInterface +
                   "'");
    bus_->addMatch(
        std::string("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                    "arg0='") +
        kBusName + "'");
    // Asked after the matches are added, so an owner that appears in between is still announced by
    // a signal.
    ownerCall_ = bus_->askOwner(kBusName);
}

void GnomeShellWindows::pump() {
    for (auto& message : bus_->take())
        handle(message.get());
}

void GnomeShellWindows::ownerChanged(const std::string& owner) {
    // Set even for an empty owner, so that unavailableReason() can tell a name nobody owns from an
    // answer still to come.
    ownerKnown_ = true;
    // The reply to the first question and a signal may both name the same owner; going on would
    // throw away a good picture and ask again.
    if (owner == owner_)
        return;
    owner_ = owner;
    focus_.reset();
    windows_.clear();
    changed_ = true;
    if (owner_.empty())
        return;
    // Both calls go to the owner itself, so handle() can compare the reply's sender with owner_.
    // The new serials replace the old ones, and a late reply meant for an earlier owner matches
    // nothing.
    focusCall_ = bus_->call(owner_, kObjectPath, kInterface, "GetFocus");
    windowsCall_ = bus_->call(owner_, kObjectPath, kInterface, "GetWindowPids");
}

void GnomeShellWindows::setFocus(const std::optional<std::string>& appId,
                                 std::optional<std::int64_t> pid) {
    std::optional<Focus> now;
    const auto process = SessionBus::validPid(pid);
    // Either half is enough for a focus: an id with an unusable pid keeps the id alone, while an
    // empty id without a pid means nothing is focused.
    if ((appId && !appId->empty()) || process) {
        now = Focus{};
        if (appId && !appId->empty())
            now->applicationId = *appId;
        now->pid = process;
    }
    // Only raised here, never lowered, so a change stays pending until takeFocusChange() collects
    // it.
    if (now != focus_)
        changed_ = true;
    focus_ = std::move(now);
}

void GnomeShellWindows::handle(DBusMessage* message) {
    const int type = dbus_message_get_type(message);
    const char* sender = dbus_message_get_sender(message);
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) {
        const auto serial = dbus_message_get_reply_serial(message);
        const bool answered = type == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        if (serial == ownerCall_) {
            // An error reply counts as no owner, which settles the question instead of leaving it
            // open.
            ownerChanged(answered ? SessionBus::stringArgument(message, 0).value_or("") : "");
        } else if (serial == focusCall_ && answered && sender && owner_ == sender) {
            setFocus(SessionBus::stringArgument(message, 0),
                     SessionBus::numberArgument(message, 1));
        } else if (serial == windowsCall_ && answered && sender && owner_ == sender) {
            // Each list is complete and replaces the last one; one that cannot be read leaves the
            // set empty. Focus changes alone raise changed_, so this does not.
            windows_.clear();
            for (auto pid :
                 SessionBus::numbersArgument(message, 0).value_or(std::vector<std::int64_t>{})) {
                if (auto valid = SessionBus::validPid(pid))
                    windows_.insert(*valid);
            }
        }
        return;
    }
    if (type != DBUS_MESSAGE_TYPE_SIGNAL)
        return;
    if (SessionBus::is(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged")) {
        // The sender must be the bus itself, since another client could send a signal of the same
        // name. Argument 2 is the new owner, empty when the name was given up.
        if (SessionBus::stringArgument(message, 0) == kBusName && sender &&
            std::strcmp(sender, DBUS_SERVICE_DBUS) == 0)
            ownerChanged(SessionBus::stringArgument(message, 2).value_or(""));
        return;
    }
    // Only the extension that owns the name speaks for the shell.
    if (!sender || owner_.empty() || owner_ != sender)
        return;
    if (SessionBus::is(message, kInterface, "FocusChanged")) {
        setFocus(SessionBus::stringArgument(message, 0), SessionBus::numberArgument(message, 1));
    } else if (SessionBus::is(message, kInterface, "WindowsChanged")) {
        windows_.clear();
        for (auto pid :
             SessionBus::numbersArgument(message, 0).value_or(std::vector<std::int64_t>{})) {
            if (auto valid = SessionBus::validPid(pid))
                windows_.insert(*valid);
        }
    }
}

int GnomeShellWindows::eventDescriptor() const {
    return bus_->descriptor();
}

bool GnomeShellWindows::takeFocusChange() {
    pump();
    // Several changes in one pump give a single true. Focus going from A to B and back to A still
    // reports a change, though focus() then returns A again.
    return std::exchange(changed_, false);
}

std::optional<DesktopWindows::Focus> GnomeShellWindows::focus() {
    pump();
    return focus_;
}

std::set<ProcessId> GnomeShellWindows::windowOwners() {
    pump();
    return windows_;
}

bool GnomeShellWindows::requestClose(ProcessId pid) {
    pump();
    // Only a process in the extension's latest list can be asked to close.
    if (owner_.empty() || !windows_.contains(pid))
        return false;
    // True means the request was sent, not that windows closed: its serial is not kept, so
    // handle() passes over the reply.
    return bus_->call(owner_, kObjectPath, kInterface, "CloseWindows", {},
                      static_cast<std::uint32_t>(pid)) != 0;
}

std::set<ProcessId> GnomeShellWindows::desktopProcesses() {
    return {};
}

std::optional<std::string> GnomeShellWindows::unavailableReason() {
    pump();
    // Tested first, because without a connection owner_ may still name an owner that is long gone.
    if (!bus_->connected())
        return "The front application is unknown: the session bus connection was lost.";
    if (ownerKnown_ && owner_.empty())
        return std::string("The front application is unknown: the GNOME Shell extension ") +
               kExtensionUuid +
               " is not running (it is installed and enabled by Kestrova, and GNOME Shell loads a "
               "newly installed extension at the next login).";
    return std::nullopt;
}

}  // namespace kestrova
