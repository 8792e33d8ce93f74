/*
 * Follows KWin's focus and window owners through messages on the session bus. The constructor asks
 * who owns KWin's bus name, and each new owner clears what was kept and is sent the window script.
 * That script's calls then fill the focus and the window pids. Messages are handled only when a
 * query runs pump(), so whoever watches the event descriptor must follow it with a query. The
 * queries answer from the kept state, and a load counts as sent until KWin's answer says
 * otherwise.
 */
#include "platform/linux/KWinWindows.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/linux/DesktopScripts.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

// Used to find and watch the owner; the calls themselves go to the unique name in kwin_, and so to
// the instance the state belongs to.
constexpr const char* kKWin = "org.kde.KWin";
constexpr const char* kScriptingPath = "/Scripting";
constexpr const char* kScripting = "org.kde.kwin.Scripting";

// Bus names and plugin names go into a script's string literal: only characters
// that cannot end it.
bool plain(const std::string& text) {
    // Quotes, backslashes and line breaks fail, while a unique name such as ":1.42" passes. The
    // unsigned type matters: isalnum is undefined for a negative char.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == ':' || c == '.' || c == '_' || c == '-';
    });
}

std::string replaced(std::string text, const std::string& marker, const std::string& value) {
    // The search goes on behind the inserted value, so a value containing the marker cannot make
    // this loop forever.
    for (auto at = text.find(marker); at != std::string::npos;
         at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
    return text;
}

// A folder only this user can enter: KWin (the same user) reads the scripts there.
std::optional<fs::path> privateFolder(std::optional<fs::path> wanted) {
    fs::path folder;
    if (wanted) {
        folder = *wanted;
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        folder = fs::path(runtime) / "kestrova";
    } else {
        // The user id keeps the folders of several users apart in the shared temporary folder.
        folder = fs::temp_directory_path() / ("kestrova-" + std::to_string(::getuid()));
    }
    ::mkdir(folder.c_str(), 0700);
    // The result of mkdir is not looked at, since the folder may exist from before; what counts is
    // what stands there now. lstat does not follow a link, so a symlink is refused, as is a folder
    // of another user or one with any group or other permission, such as 0755.
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 0077) != 0)
        return std::nullopt;
    return folder;
}

// Written whole under a new name, then renamed over the old: KWin never reads half a script.
bool writePrivate(const fs::path& file, const std::string& text) {
    const fs::path temporary = file.string() + ".new";
    // O_TRUNC empties a leftover from an interrupted write, and O_NOFOLLOW makes the open fail
    // when the name is a symlink.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < text.size()) {
        // One write may take only part of the text, so the loop goes on with the rest; an error
        // ends it and shows in the length check below.
        const auto n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    // close() comes first in the condition so that the descriptor is released even after a short
    // write.
    const bool ok = ::close(fd) == 0 && written == text.size();
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Each connection's own script: KWin refuses a second script of a loaded name.
std::string uniquePlugin() {
    // The process id tells processes apart and the counter tells connections within one apart; it
    // is atomic so that threads may connect at once.
    static std::atomic<unsigned> count{0};
    return "kestrova-windows-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

}  // namespace

std::optional<std::string> KWinWindows::windowsScript(const std::string& service) {
    auto text = desktopScript("kwin/windows.js");
    if (!text || !plain(service))
        return std::nullopt;
    return replaced(std::string(*text), "@SERVICE@", service);
}

std::optional<std::string> KWinWindows::closeScript(ProcessId pid, const std::string& plugin) {
    auto text = desktopScript("kwin/close.js");
    // Pids 0 and 1 and negative ones are refused, so no close script is made for them.
    if (!text || pid <= 1 || !plain(plugin))
        return std::nullopt;
    return replaced(replaced(std::string(*text), "@PID@", std::to_string(pid)), "@PLUGIN@", plugin);
}

std::unique_ptr<KWinWindows> KWinWindows::connect(std::optional<fs::path> scriptFolder) {
    auto folder = privateFolder(std::move(scriptFolder));
    auto bus = SessionBus::connect();
    if (!folder || !bus)
        return nullptr;
    return std::unique_ptr<KWinWindows>(new KWinWindows(std::move(bus), std::move(*folder)));
}

KWinWindows::KWinWindows(std::unique_ptr<SessionBus> bus, fs::path folder)
    : bus_(std::move(bus)), folder_(std::move(folder)), plugin_(uniquePlugin()) {
    // Subscribed before the owner is asked for: a KWin that starts in between is then reported by
    // the signal instead of being missed.
    bus_->addMatch(
        std::string("type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                    "arg0='") +
        kKWin + "'");
    ownerCall_ = bus_->askOwner(kKWin);
}

KWinWindows::~KWinWindows() {
    // Unloaded so that KWin does not keep running a script that calls a connection which is gone.
    if (loaded_ && !kwin_.empty())
        bus_->call(kwin_, kScriptingPath, kScripting, "unloadScript", {plugin_});
    std::error_code ignored;
    fs::remove(folder_ / (plugin_ + ".js"), ignored);
    for (const auto& closer : closers_)
        fs::remove(folder_ / (closer + ".js"), ignored);
}

bool KWinWindows::load(const std::string& plugin, const std::string& text) {
    const fs::path file = folder_ / (plugin + ".js");
    // The file must be complete before loadScript is sent, because KWin opens it by the path given
    // there.
    if (kwin_.empty() || !writePrivate(file, text))
        return false;
    // KWin handles one connection's calls in order: the script is loaded before start() runs it.
    const auto call =
        bus_->call(kwin_, kScriptingPath, kScripting, "loadScript", {file.string(), plugin});
    if (call == 0 || bus_->call(kwin_, kScriptingPath, kScripting, "start") == 0)
        return false;
    // Only the window script's answer is followed, so a refused close script does not make the
    // focus count as unavailable. True means that both calls were sent, not that KWin accepted the
    // script.
    if (plugin == plugin_)
        loadCall_ = call;
    return true;
}

void KWinWindows::ownerChanged(const std::string& owner) {
    // Set even when the owner is unchanged: an empty kwin_ now means that KWin is absent, not that
    // the answer is still awaited.
    kwinKnown_ = true;
    // The answer to the owner question and the signal can both report the same owner; loading
    // twice would be refused for the name already taken.
    if (owner == kwin_)
        return;
    kwin_ = owner;
    focus_.reset();
    windows_.clear();
    // Losing KWin is a focus change too, so the next takeFocusChange() reports it.
    changed_ = true;
    loaded_ = false;
    failed_ = false;
    if (kwin_.empty())
        return;
    // A restarted KWin has none of the earlier scripts, so the window script is written and loaded
    // afresh.
    auto script = windowsScript(bus_->uniqueName());
    loaded_ = script && load(plugin_, *script);
    failed_ = !loaded_;
}

void KWinWindows::pump() {
    for (auto& message : bus_->take())
        handle(message.get());
}

void KWinWindows::handle(DBusMessage* message) {
    const int type = dbus_message_get_type(message);
    const char* sender = dbus_message_get_sender(message);
    if (type == DBUS_MESSAGE_TYPE_METHOD_RETURN || type == DBUS_MESSAGE_TYPE_ERROR) {
        const auto serial = dbus_message_get_reply_serial(message);
        const bool answered = type == DBUS_MESSAGE_TYPE_METHOD_RETURN;
        // An error answer means that nobody owns the name, which is handled like KWin leaving.
        // Answers to start and unloadScript match neither serial and are ignored.
        if (serial == ownerCall_) {
            ownerChanged(answered ? SessionBus::stringArgument(message, 0).value_or("") : "");
        } else if (serial == loadCall_) {
            // loadScript answers -1 for a script it refused.
            const auto id = answered ? SessionBus::numberArgument(message, 0) : std::nullopt;
            failed_ = !id || *id < 0;
        }
        return;
    }
    if (type == DBUS_MESSAGE_TYPE_SIGNAL) {
        // Any client can send a signal of this name, so the sender must be the bus itself. The
        // arguments are the name, its old owner and its new one, which is empty when the name was
        // given up.
        if (SessionBus::is(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged") && sender &&
            std::strcmp(sender, DBUS_SERVICE_DBUS) == 0 &&
            SessionBus::stringArgument(message, 0) == kKWin)
            ownerChanged(SessionBus::stringArgument(message, 2).value_or(""));
        return;
    }
    if (type != DBUS_MESSAGE_TYPE_METHOD_CALL)
        return;
    const char* path = dbus_message_get_path(message);
    if (!path || std::strcmp(path, kObjectPath) != 0) {
        bus_->refuse(message, DBUS_ERROR_UNKNOWN_OBJECT, "No such object");
        return;
    }
    // Only the compositor tells us about windows.
    if (!sender || kwin_.empty() || kwin_ != sender) {
        bus_->refuse(message, DBUS_ERROR_ACCESS_DENIED, "Only KWin reports windows here");
        return;
    }
    if (SessionBus::is(message, kInterface, "Focus")) {
        std::optional<Focus> now;
        auto name = SessionBus::stringArgument(message, 0).value_or("");
        // ".desktop" has 8 characters: "org.kde.kate.desktop" becomes "org.kde.kate".
        if (name.ends_with(".desktop"))
            name.resize(name.size() - 8);
        const auto pid = SessionBus::validPid(SessionBus::numberArgument(message, 1));
        auto windowClass = SessionBus::stringArgument(message, 2).value_or("");
        // A window class alone does not make a focus; without a name and a valid pid it is none.
        if (!name.empty() || pid)
            now = Focus{name.empty() ? std::nullopt : std::optional<std::string>(name),
                        std::move(windowClass), pid};
        // Compared before the new value is moved in, and joined with the old flag, so going from A
        // to B and back to A between two looks still counts as a change.
        changed_ = changed_ || now != focus_;
        focus_ = std::move(now);
    } else if (SessionBus::is(message, kInterface, "Windows")) {
        // The call carries the whole list, so it replaces the old one; an unreadable list leaves
        // it empty.
        windows_.clear();
        for (auto pid :
             SessionBus::numbersArgument(message, 0).value_or(std::vector<std::int64_t>{})) {
            if (auto valid = SessionBus::validPid(pid))
                windows_.insert(*valid);
        }
    } else {
        bus_->refuse(message, DBUS_ERROR_UNKNOWN_METHOD, "No such method");
        return;
    }
    bus_->reply(message);
}

int KWinWindows::eventDescriptor() const {
    return bus_->descriptor();
}

bool KWinWindows::takeFocusChange() {
    pump();
    // Taking the flag clears it. It outlasts a pump() run by another query, so a change handled
    // there is still reported here.
    return std::exchange(changed_, false);
}

std::optional<DesktopWindows::Focus> KWinWindows::focus() {
    pump();
    return focus_;
}

std::set<ProcessId> KWinWindows::windowOwners() {
    pump();
    return windows_;
}

bool KWinWindows::requestClose(ProcessId pid) {
    pump();
    // Judged by the last reported list: a process without a window in it is refused. True from
    // here on means that the request was sent, not that a window closed.
    if (!loaded_ || !windows_.contains(pid))
        return false;
    const std::string plugin = "kestrova-close-" + std::to_string(pid);
    auto script = closeScript(pid, plugin);
    if (!script)
        return false;
    // One that never unloaded itself would make KWin refuse the new one's name.
    bus_->call(kwin_, kScriptingPath, kScripting, "unloadScript", {plugin});
    // Noted before the load, so the destructor removes the file even when a later step fails.
    closers_.insert(plugin);
    return load(plugin, *script);
}

std::set<ProcessId> KWinWindows::desktopProcesses() {
    return {};
}

std::optional<std::string> KWinWindows::unavailableReason() {
    pump();
    // Checked first, since what is known about KWin no longer updates once the connection is lost.
    if (!bus_->connected())
        return "The front application is unknown: the session bus connection was lost.";
    if (kwinKnown_ && kwin_.empty())
        return "The front application is unknown: KWin is not on the session bus.";
    if (failed_)
        return "The front application is unknown: KWin did not load Kestrova's window script.";
    // Also reached while the first owner answer or the load answer is still awaited, so none does
    // not prove that a focus is known.
    return std::nullopt;
}

}  // namespace kestrova
