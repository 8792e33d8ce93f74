/*
 * Keeps one autostart entry file: enable() writes it, disable() removes it and enabled() judges
 * what lies there. The text to write is made once, in the constructor, by putting the program's
 * command into the given entry. enabled() reads the file anew at each call, so a change made by
 * the desktop's settings counts.
 */
#include "platform/linux/AutostartEntry.h"

#include <cstdlib>
#include <sstream>
#include <system_error>

#include "foundation/AsciiText.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/DesktopEntry.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

std::string_view trimmedLine(std::string_view text) {
    return AsciiText::trimmed(text, " \t\r");
}

// What follows the key must begin with "=" once blanks are trimmed: "Exec = x" is the key Exec,
// "ExecFoo=x" is not.
bool isKey(const std::string& line, std::string_view key) {
    return line.starts_with(key) && trimmedLine(line.substr(key.size())).starts_with("=");
}

// `program` as a string value: TryExec takes the path itself, escaped, never quoted.
std::string stringValue(std::string_view program) {
    std::string value;
    for (char c : program) {
        switch (c) {
            case '\\':
                value += "\\\\";
                break;
            case '\n':
                value += "\\n";
                break;
            case '\t':
                value += "\\t";
                break;
            case '\r':
                value += "\\r";
                break;
            default:
                value += c;
        }
    }
    return value;
}

// The text with the Exec= and TryExec= lines of its main group naming `program`, so a
// desktop starts nothing once the program is gone.
std::string withProgram(std::string_view text, const std::string& program) {
    std::istringstream in{std::string(text)};
    std::string out;
    bool mainGroup = false;
    for (std::string line; std::getline(in, line);) {
        // Each group header turns this on or off, so an Exec= line in an action's group stays as
        // given.
        if (line.starts_with("["))
            mainGroup = trimmedLine(line) == "[Desktop Entry]";
        if (mainGroup && isKey(line, "Exec"))
            line = "Exec=" + AutostartEntry::execArgument(program) + " --background";
        else if (mainGroup && isKey(line, "TryExec"))
            line = "TryExec=" + stringValue(program);
        out += line + "\n";
    }
    return out;
}

// GNOME's own switch for an autostart entry, which its settings write instead of Hidden.
bool switchedOffForGnome(const std::string& text) {
    std::istringstream in(text);
    bool mainGroup = false;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("["))
            mainGroup = trimmedLine(line) == "[Desktop Entry]";
        else if (mainGroup && line.starts_with("X-GNOME-Autostart-enabled")) {
            // The prefix also fits longer keys, so the whole key before "=" is compared. The first
            // exact match decides.
            const auto equals = line.find('=');
            if (equals != std::string::npos &&
                trimmedLine(line.substr(0, equals)) == "X-GNOME-Autostart-enabled")
                return trimmedLine(line.substr(equals + 1)) == "false";
        }
    }
    return false;
}

}  // namespace

AutostartEntry::AutostartEntry(fs::path file, std::string_view text, const std::string& program)
    : file_(std::move(file)), text_(withProgram(text, program)) {}

fs::path AutostartEntry::defaultFolder() {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return fs::path(config) / "autostart";
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "") / ".config" / "autostart";
}

// Two layers, undone by a reader in reverse order: the quoting of an argument, then the escaping
// of a string value. /opt/a$b first becomes "/opt/a\$b", quotes included, then "/opt/a\\$b".
std::string AutostartEntry::execArgument(std::string_view program) {
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string argument;
    bool quote = program.empty();
    for (char c : program) {
        if (reserved.find(c) != std::string_view::npos)
            quote = true;
        // These four keep a meaning inside double quotes; each is in `reserved` too, so the quotes
        // are sure to follow.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            argument += '\\';
        // A single % would start a field code: 50% is written 50%%.
        if (c == '%')
            argument += '%';
        argument += c;
    }
    if (quote)
        argument = '"' + argument + '"';
    // The value itself is an escaped string: its backslashes are doubled once more.
    std::string escaped;
    for (char c : argument) {
        if (c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

bool AutostartEntry::enabled() const {
    const auto text = readWholeFile(file_);
    if (!text)
        return false;
    // parse() does not keep GNOME's key, so the raw text is searched for it as well.
    const auto entry = DesktopEntry::parse(*text, file_.stem().string());
    return entry && !entry->hidden && !switchedOffForGnome(*text);
}

std::optional<std::string> AutostartEntry::enable() const {
    // The whole file is replaced, so a Hidden= line that settings added to the old one goes with
    // it.
    return writeFileAtomically(file_, text_);
}

std::optional<std::string> AutostartEntry::disable() const {
    std::error_code error;
    // Removing a file that is not there sets no error, so disabling twice succeeds.
    fs::remove(file_, error);
    if (error)
        return "Could not remove " + file_.string() + ": " + error.message();
    return std::nullopt;
}

}  // namespace kestrova
