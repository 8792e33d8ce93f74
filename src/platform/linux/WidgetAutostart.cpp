/*
 * Builds the text of an autostart entry from an embedded template and puts it into a folder,
 * removes it or looks for it there. The template's Exec line is swapped for one naming the given
 * program, and the result goes to a temporary file that is then renamed over the target. Nothing
 * is remembered between calls, so the file on disk is the whole state.
 */
#include "platform/linux/WidgetAutostart.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <system_error>

#include "platform/linux/AtomicFile.h"
#include "platform/linux/WidgetDesktopEntry.h"

namespace kestrova::WidgetAutostart {

namespace {

// An Exec argument quoted as the desktop entry format asks, then escaped as any
// string value of the file.
std::string execArgument(const std::string& path) {
    // Quoting comes first, then every backslash is doubled, those just added included: the path
    // /a$b is quoted as "/a\$b" and ends up in the file as "/a\\$b".
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        escaped += c;
        if (c == '\\') {
            escaped += '\\';
        }
    }
    return escaped;
}

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) {
        return home;
    }
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd* found = nullptr;
    // The call also returns 0 when the user has no entry, leaving found null, so both are tested.
    // The strings of entry point into buffer; returning a path copies the text before buffer goes
    // away.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
        return found->pw_dir;
    }
    return "/";
}

}  // namespace

std::string entry(const std::filesystem::path& program) {
    std::istringstream lines{std::string(widgetDesktopEntry)};
    std::string result;
    // getline drops the line end, so one is put back after each line.
    for (std::string line; std::getline(lines, line);) {
        result += line.rfind("Exec=", 0) == 0 ? "Exec=" + execArgument(program.string()) : line;
        result += '\n';
    }
    return result;
}

std::filesystem::path folder() {
    // A relative value is passed over as if the variable were unset.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return std::filesystem::path(config) / "autostart";
    }
    return homeFolder() / ".config" / "autostart";
}

bool install(const std::filesystem::path& program, const std::filesystem::path& into) {
    std::error_code error;
    std::filesystem::create_directories(into, error);
    if (error) {
        return false;
    }
    const std::filesystem::path target = into / fileName;
    // The temporary file lies in the target's own folder because rename cannot cross file systems.
    // mkstemp overwrites the X's in place, hence the writable string.
    std::string temporary = (into / ".kestrova-widget.desktop.XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    // mkstemp creates the file readable by its owner alone; the mode is widened before the file
    // gets its final name.
    const bool written = writeAll(fd, entry(program)) && ::fchmod(fd, 0644) == 0;
    // The descriptor is closed even after a failed write, and a close that reports an error keeps
    // the file from being renamed into place.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool remove(const std::filesystem::path& from) {
    std::error_code error;
    // The return value would be false for a file that was not there, so success is read from the
    // error code instead.
    std::filesystem::remove(from / fileName, error);
    return !error;
}

bool isInstalled(const std::filesystem::path& in) {
    std::error_code error;
    return std::filesystem::is_regular_file(in / fileName, error);
}

}  // namespace kestrova::WidgetAutostart
