/*
 * Copies the extension's scripts into the user's GNOME Shell folder, asks the running shell over
 * the session bus to enable it, and turns the two outcomes into at most one sentence for the
 * diagnostics. prepare() runs the steps in that order, since the shell can only enable what is on
 * disk, and leaves out the bus call when the install failed. Nothing is kept between calls: the
 * folder path and the two result enums carry everything from step to step.
 */
#include "platform/linux/GnomeShellExtension.h"

#include <dbus/dbus.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/linux/AtomicFile.h"
#include "platform/linux/DesktopScripts.h"
#include "platform/linux/DesktopSession.h"
#include "platform/linux/GnomeShellWindows.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

// The user's extensions folder: a FIFO there is no script of ours, and is replaced.
std::optional<std::string> contents(const fs::path& file) {
    return readWholeFile(file);
}

// Whole or not at all: the shell may read the folder at any moment.
bool replace(const fs::path& file, std::string_view text) {
    // The temporary sits beside its target, so the rename stays within one file system and swaps
    // the file in a single step.
    const fs::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // A stream may hold back a write error, such as a full disk, until it is flushed. Testing
        // here keeps a cut-off file from being renamed over a good one, and the end of the block
        // closes the file before the rename.
        if (!out.flush())
            return false;
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error)
        fs::remove(temporary, error);
    return !error;
}

}  // namespace

std::optional<fs::path> GnomeShellExtension::userFolder() {
    fs::path data;
    // A value that is not an absolute path counts as unset, since it would depend on the working
    // directory. With XDG_DATA_HOME "data" and HOME "/home/u", the base becomes
    // /home/u/.local/share.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/')
        data = home;
    else if (const char* user = std::getenv("HOME"); user && *user == '/')
        data = fs::path(user) / ".local/share";
    else
        return std::nullopt;
    return data / "gnome-shell/extensions" / GnomeShellWindows::kExtensionUuid;
}

GnomeShellExtension::Installed GnomeShellExtension::install(const fs::path& folder) {
    const std::string prefix = std::string("gnome-shell/") + GnomeShellWindows::kExtensionUuid + "/";
    std::error_code error;
    fs::create_directories(folder, error);
    if (error)
        return Installed::failed;
    Installed result = Installed::unchanged;
    for (const auto& script : desktopScripts()) {
        if (!script.path.starts_with(prefix))
            continue;
        const fs::path file = folder / script.path.substr(prefix.size());
        // A file that cannot be read gives no contents, which equals no text, so a missing script
        // is written too.
        if (contents(file) == script.text)
            continue;
        if (!replace(file, script.text))
            return Installed::failed;
        // One differing script is enough for this result. If a later one fails, those already
        // replaced stay, and the next install skips them as equal.
        result = Installed::written;
    }
    return result;
}

GnomeShellExtension::Enabled GnomeShellExtension::enable(int timeoutMs) {
    DBusError error;
    dbus_error_init(&error);
    // Private, because this function closes the connection at the end, which libdbus forbids for a
    // shared one.
    DBusConnection* connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error);
    dbus_error_free(&error);
    if (!connection)
        return Enabled::noShell;
    // libdbus otherwise ends the whole process when a connection got this way is lost.
    dbus_connection_set_exit_on_disconnect(connection, false);
    Enabled result = Enabled::failed;
    DBusMessage* call = dbus_message_new_method_call("org.gnome.Shell", "/org/gnome/Shell",
                                                     "org.gnome.Shell.Extensions", "EnableExtension");
    const char* uuid = GnomeShellWindows::kExtensionUuid;
    if (call && dbus_message_append_args(call, DBUS_TYPE_STRING, &uuid, DBUS_TYPE_INVALID)) {
        DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, timeoutMs, &error);
        dbus_bool_t enabled = false;
        // An error answer arrives as a null reply with the error filled in. A reply that holds no
        // boolean matches neither branch and stays failed.
        if (reply && dbus_message_get_args(reply, nullptr, DBUS_TYPE_BOOLEAN, &enabled, DBUS_TYPE_INVALID))
            result = enabled ? Enabled::enabled : Enabled::atNextLogin;
        else if (dbus_error_has_name(&error, DBUS_ERROR_SERVICE_UNKNOWN) ||
                 dbus_error_has_name(&error, DBUS_ERROR_NAME_HAS_NO_OWNER))
            result = Enabled::noShell;
        if (reply)
            dbus_message_unref(reply);
        dbus_error_free(&error);
    }
    if (call)
        dbus_message_unref(call);
    // A private connection must be closed before its last reference is dropped.
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
    return result;
}

std::optional<std::string> GnomeShellExtension::notice(Installed installed, Enabled enabled) {
    const std::string uuid = GnomeShellWindows::kExtensionUuid;
    if (installed == Installed::failed)
        return "The GNOME Shell extension " + uuid +
               " could not be written to your extensions folder: the front application stays unknown.";
    switch (enabled) {
    case Enabled::enabled:
        // The shell keeps running the code it loaded at login, so freshly written files matter
        // even when enabling worked; unchanged and enabled gives no notice.
        if (installed == Installed::written)
            return "The GNOME Shell extension " + uuid + " was updated: GNOME Shell runs the new version after the next login.";
        return std::nullopt;
    case Enabled::atNextLogin:
        return "The GNOME Shell extension " + uuid +
               " is installed: GNOME Shell loads it at the next login. Until then the front application is unknown.";
    case Enabled::noShell:
        return "GNOME Shell is not on the session bus: the front application is unknown.";
    case Enabled::failed:
        break;
    }
    return "GNOME Shell did not enable the extension " + uuid +
           " (user extensions may be turned off): the front application is unknown.";
}

std::optional<std::string> GnomeShellExtension::prepare(const DesktopSession& session) {
    if (session.backend != DesktopBackend::gnomeWayland)
        return std::nullopt;
    auto folder = userFolder();
    const Installed installed = folder ? install(*folder) : Installed::failed;
    return notice(installed, installed == Installed::failed ? Enabled::failed : enable());
}

}  // namespace kestrova
