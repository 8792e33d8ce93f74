/*
 * Ties a running process to a desktop entry, using an index built once from the entries' commands
 * and window classes. The constructor keeps the usable entries, looks up their commands on disk in
 * one bounded batch, then fills the maps that later queries read. A query goes through
 * identified(), which tries the cgroup, the launch environment, the Flatpak id and the executable
 * in that order, and checks each clue against the index or the installed sandboxes. A null
 * `unfinished` pointer lets it open other files; a given one makes it stop and set the flag
 * instead. Nothing changes the index after construction.
 */
#include "platform/linux/AppIdentifier.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <set>
#include <system_error>

#include "foundation/AsciiText.h"
#include "platform/linux/BoundedRuns.h"
#include "platform/linux/RegularFile.h"
#include "platform/linux/SearchFolders.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

// Programs that run another one: an entry starting with them says nothing about
// which executable its processes have. Nothing to destroy at exit: a read left running
// on a worker may still ask.
constexpr std::array<std::string_view, 23> kWrapperNames{
    "sh",   "bash",     "dash",       "zsh",        "flatpak", "snap", "python",  "python3",
    "perl", "ruby",     "node",       "java",       "gjs",     "sudo", "pkexec",  "xdg-open",
    "gio",  "exo-open", "kioclient5", "gtk-launch", "wine",    "mono", "electron"};

// Compares a bare file name, exactly and with case, so callers strip the folder first.
bool isWrapper(std::string_view name) {
    return std::ranges::find(kWrapperNames, name) != kWrapperNames.end();
}

// systemd's unit-name escaping: "\x2d" stands for '-'.
std::string unescapeUnit(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape takes four characters, so i + 3 must still be an index into the text. The two
        // digit checks also keep std::stoi from throwing. A backslash that starts no whole escape
        // is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
            // The loop's own ++i steps over the fourth character.
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The caller has checked the "app-" prefix, which the 4 below drops; 6 and 8 are the lengths of
// ".scope" and ".service". For "app-gnome-org.gnome.Calculator-4242.scope" the body is
// "gnome-org.gnome.Calculator-4242"; cutting at the last dash drops "4242", and the next one from
// the right parts launcher "gnome" from id "org.gnome.Calculator".
std::optional<AppIdentity> fromAppUnit(std::string_view unit) {
    // app[-<launcher>]-<id>-<random>.scope or app[-<launcher>]-<id>[@<random>].service;
    // the id's own dashes are escaped, so the raw ones only separate.
    std::string_view body;
    if (unit.ends_with(".scope")) {
        body = unit.substr(4, unit.size() - 4 - 6);
        const auto dash = body.rfind('-');
        // A scope must carry the random part; without a dash there is no telling it from the id.
        if (dash == std::string_view::npos)
            return std::nullopt;
        body = body.substr(0, dash);
    } else if (unit.ends_with(".service")) {
        body = unit.substr(4, unit.size() - 4 - 8);
        body = body.substr(0, body.find('@'));
    } else {
        return std::nullopt;
    }
    const auto dash = body.rfind('-');
    const auto launcher =
        dash == std::string_view::npos ? std::string_view{} : body.substr(0, dash);
    // Unescaping has to wait until the raw dashes are split, or a dash inside the id would be
    // taken for a separator.
    const auto id = unescapeUnit(dash == std::string_view::npos ? body : body.substr(dash + 1));
    if (id.empty())
        return std::nullopt;
    // The flatpak source makes identified() check the process against the installed sandbox; any
    // other launcher counts as a plain scope.
    return AppIdentity{id, launcher == "flatpak" ? IdentitySource::flatpak : IdentitySource::scope};
}

// The caller has checked the "snap." prefix and ".scope" suffix, whose lengths are the 5 and 6
// below. "snap.firefox.firefox-<uuid>.scope" becomes "firefox.firefox" and then the id
// "firefox_firefox", the form snapd gives its desktop files.
std::optional<AppIdentity> fromSnapUnit(std::string_view unit) {
    // snap.<snap>.<app>-<uuid>.scope; the uuid is 36 characters.
    constexpr std::size_t uuidPart = 37;
    auto body = unit.substr(5, unit.size() - 5 - 6);
    // 37 is the dash and the 36 characters after it. The size test comes first so the index stays
    // inside the body; a body without that tail is kept whole.
    if (body.size() > uuidPart && body[body.size() - uuidPart] == '-')
        body = body.substr(0, body.size() - uuidPart);
    const auto dot = body.find('.');
    // Both the snap and the app part must have text, so ".app", "snap." and a name without a dot
    // give no identity.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == body.size())
        return std::nullopt;
    return AppIdentity{std::string(body.substr(0, dot)) + "_" + std::string(body.substr(dot + 1)),
                       IdentitySource::snap};
}

// The paths a program name stands for: itself when absolute, else each match in the
// program folders.
std::vector<std::string> resolve(const std::string& program) {
    std::vector<std::string> found;
    std::error_code error;
    auto add = [&](const fs::path& candidate) {
        // The error code overload makes a path that can't be examined count as missing instead of
        // throwing.
        if (!fs::exists(candidate, error))
            return;
        found.push_back(candidate.string());
        // A link is listed under its own path and its target's, so a later comparison matches
        // whichever of the two a process shows.
        auto canonical = fs::canonical(candidate, error);
        if (!error && canonical != candidate)
            found.push_back(canonical.string());
    };
    if (program.starts_with('/')) {
        add(program);
        return found;
    }
    for (const auto& folder : programFolders())
        add(folder / program);
    return found;
}

// The program a command runs, past `env` and its options and assignments.
std::string pastEnv(const std::vector<std::string>& arguments) {
    std::size_t at = 0;
    // Comparing the file name covers both "env" and "/usr/bin/env". For {"env", "LANG=C", "-i",
    // "gimp"} the result is "gimp"; without a leading env the first argument is returned
    // untouched, and an empty list gives an empty string.
    if (at < arguments.size() && fs::path(arguments[at]).filename() == "env") {
        ++at;
        while (at < arguments.size() &&
               (arguments[at].find('=') != std::string::npos || arguments[at].starts_with('-')))
            ++at;
    }
    return at < arguments.size() ? arguments[at] : std::string{};
}

// The interpreter a script's "#!" line names, past `env` and its options; empty
// for anything else.
std::string interpreter(const std::string& path) {
    // Only the first bytes: most programs are large binaries without a line break. An
    // entry may name a FIFO or a device, which is no script.
    auto line = readRegularFile(path, 256).value_or(std::string());
    // Without a line break find() gives npos and the whole chunk stays, which is harmless because
    // the "#!" test decides next.
    line = line.substr(0, line.find('\n'));
    if (!line.starts_with("#!"))
        return {};
    // "#!/usr/bin/env python3" gives the bare name "python3", while "#!/bin/sh -e" gives
    // "/bin/sh". Callers that need paths pass the result to resolve().
    return pastEnv(DesktopEntry::execArguments(line.substr(2)));
}

// The program an Exec line runs, past `env` and its assignments.
std::string program(const std::string& exec) {
    return pastEnv(DesktopEntry::execArguments(exec));
}

}  // namespace

// Works in three steps: keep the entries, look up each distinct command once, then index. All disk
// access sits in the middle step, so indexing itself can't wait on a mount.
AppIdentifier::AppIdentifier(std::vector<DesktopEntry> entries, std::vector<fs::path> folders,
                             SandboxInstalls sandboxes)
    : folders_(std::move(folders)), sandboxes_(std::move(sandboxes)) {
    for (auto& entry : entries) {
        // A hiding entry over an installed one still names what that one runs.
        if ((entry.hidden && entry.addedExecs.empty()) || entry.type != "Application")
            continue;
        // The id is copied first because the entry is moved in the same call. emplace() keeps the
        // entry already there, so of two with the same id the earlier in the list wins.
        auto id = entry.id;
        entries_.emplace(std::move(id), std::move(entry));
    }
    std::set<std::string> commands;
    for (const auto& [id, entry] : entries_) {
        commands.insert({entry.tryExec, program(entry.exec)});
        for (const auto& exec : entry.addedExecs)
            commands.insert(program(exec));
    }
    // A missing TryExec or Exec yields an empty string, which would otherwise be looked up as a
    // program.
    commands.erase(std::string());
    const auto lookups = lookUpAll(commands);
    for (const auto& [id, entry] : entries_)
        index(entry, lookups);
}

// Touches no member, since it runs inside the bounded lookup. A path whose file starts with "#!"
// is also recorded as a script, with every path its interpreter's name resolves to.
AppIdentifier::Lookup AppIdentifier::lookUp(const std::string& command) {
    Lookup found;
    found.paths = resolve(command);
    for (const auto& path : found.paths) {
        if (const auto runner = interpreter(path); !runner.empty())
            found.scripts.emplace_back(path, resolve(runner));
    }
    return found;
}

AppIdentifier::Lookups AppIdentifier::lookUpAll(const std::set<std::string>& commands) {
    // Any entry may name a file on a mount that never answers.
    return runBounded<std::string, Lookup>(commands,
                                           [](const std::string& command) { return lookUp(command); });
}

// The language comes from LC_ALL, then LC_MESSAGES, then LANG, and a variable set to nothing
// counts as unset. The folders used for reading are handed on to the new object, so launched files
// are later matched against the same list.
AppIdentifier AppIdentifier::fromSystem(std::vector<fs::path>* leftOut) {
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang)
        lang = std::getenv("LC_MESSAGES");
    if (!lang || !*lang)
        lang = std::getenv("LANG");
    auto folders = applicationFolders();
    std::vector<fs::path> unread;
    auto entries = readDesktopEntries(folders, lang ? lang : "", unread);
    if (leftOut)
        *leftOut = unread;
    return AppIdentifier(std::move(entries), std::move(folders));
}

// Keeps the best claim for a key. The rank compares in order: system entry, shown entry, last part
// of the id equal to the key's file name, then the id itself. For "/usr/bin/gimp", "org.gimp.GIMP"
// beats "org.example.viewer" on the third test when the first two are equal. Ending on the id
// makes the winner independent of the order of offers.
void AppIdentifier::offer(std::map<std::string, Claim>& map, const std::string& key, const DesktopEntry& entry,
                          bool system) {
    const auto name = fs::path(key).filename().string();
    // For an id without a dot, npos + 1 wraps to 0 and the whole id is compared.
    const auto lastPart = entry.id.substr(entry.id.rfind('.') + 1);
    Claim claim{entry.id, {!system, !entry.shown(),
                           AsciiText::lowercased(lastPart) != AsciiText::lowercased(name), entry.id}};
    auto [it, inserted] = map.emplace(key, claim);
    if (!inserted && claim.rank < it->second.rank)
        it->second = std::move(claim);
}

std::optional<std::string> AppIdentifier::claimed(const std::map<std::string, Claim>& map,
                                                  const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? std::nullopt : std::optional<std::string>(it->second.id);
}

void AppIdentifier::index(const DesktopEntry& entry, const Lookups& lookups) {
    for (const auto& command : {entry.tryExec, program(entry.exec)})
        indexCommand(command, entry, entry.system, lookups);
    // The user's entries of a system id add what they run, never outranking a system claim.
    for (const auto& exec : entry.addedExecs)
        indexCommand(program(exec), entry, false, lookups);
    if (!entry.startupWMClass.empty())
        offer(byWindowClass_, AsciiText::lowercased(entry.startupWMClass), entry, entry.system);
}

// Records a command in two stages split by the wrapper test. Names, paths, scripts and
// interpreters are noted for wrappers too, since agrees() and runsScript() rely on them; the
// claims and `programs` below the test are for other commands only.
void AppIdentifier::indexCommand(const std::string& command, const DesktopEntry& entry, bool system,
                                 const Lookups& lookups) {
    if (command.empty())
        return;
    Runs& runs = runs_[entry.id];
    const auto name = fs::path(command).filename().string();
    // One a mount held is known by its name alone.
    const auto lookup = lookups.find(command);
    const Lookup found = lookup == lookups.end() ? Lookup{} : lookup->second;
    const auto& paths = found.paths;
    runs.names.push_back(name);
    runs.paths.insert(runs.paths.end(), paths.begin(), paths.end());
    launchable_.insert(name);
    launchable_.insert(paths.begin(), paths.end());
    // A script's process shows its interpreter as executable, so the interpreters must be
    // launchable too, or fromLaunchEnvironment() would turn the process away before looking at its
    // arguments.
    for (const auto& [path, runners] : found.scripts) {
        launchable_.insert(runners.begin(), runners.end());
        runs.interpreters.insert(runs.interpreters.end(), runners.begin(), runners.end());
        runs.scripts.push_back(path);
    }
    // Claiming a shell or interpreter for one entry would hand it every process that runs the same
    // wrapper.
    if (isWrapper(name))
        return;
    for (const auto& path : paths)
        offer(byPath_, path, entry, system);
    runs.programs.insert(runs.programs.end(), paths.begin(), paths.end());
    offer(byName_, name, entry, system);
}

// Looks at the disk directly instead of the index, so it can wait on a slow mount. One command
// with a program of its own is enough for no reason to be given.
std::optional<std::string> AppIdentifier::unseenReason(const DesktopEntry& entry) {
    if (!entry.startupWMClass.empty())
        return std::nullopt;
    std::vector<std::string> commands{entry.tryExec, program(entry.exec)};
    for (const auto& exec : entry.addedExecs)
        commands.push_back(program(exec));
    // Holds the first shared program met, for the message. An entry "/usr/bin/foo" that starts
    // with "#!/usr/bin/python3" leaves "python3" here; commands found nowhere leave nothing.
    std::string shared;
    for (const auto& command : commands) {
        if (command.empty())
            continue;
        const auto name = fs::path(command).filename().string();
        if (name == "flatpak" || name == "snap")
            return std::nullopt;  // its sandbox names it
        if (isWrapper(name)) {
            shared = shared.empty() ? name : shared;
            continue;
        }
        for (const auto& path : resolve(command)) {
            const auto runner = interpreter(path);
            if (runner.empty())
                return std::nullopt;  // a program of its own: its code tells it
            shared = shared.empty() ? fs::path(runner).filename().string() : shared;
        }
    }
    if (shared.empty())
        return std::nullopt;
    return "It starts through " + shared + ", which other programs run too, and its entry names no window class.";
}

// The pointer leads into entries_, so it must not outlive this object.
const DesktopEntry* AppIdentifier::entry(std::string_view id) const {
    auto it = entries_.find(id);
    return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> AppIdentifier::programs(std::string_view id) const {
    auto it = runs_.find(id);
    return it == runs_.end() ? std::vector<std::string>{} : it->second.programs;
}

// An empty executable agrees with nothing. The name test lets an entry running "/usr/bin/foo"
// match a process running "/opt/foo/foo".
bool AppIdentifier::agrees(std::string_view id, const std::string& executable) const {
    auto it = runs_.find(id);
    if (it == runs_.end() || executable.empty())
        return false;
    const auto name = fs::path(executable).filename().string();
    return std::ranges::find(it->second.paths, executable) != it->second.paths.end() ||
           std::ranges::find(it->second.names, name) != it->second.names.end();
}

bool AppIdentifier::runsScript(std::string_view id, const std::string& executable,
                               const std::vector<std::string>& arguments, bool* unfinished) const {
    auto it = runs_.find(id);
    if (it == runs_.end() ||
        std::ranges::find(it->second.interpreters, executable) == it->second.interpreters.end())
        return false;
    const auto& scripts = it->second.scripts;
    // The interpreter alone would let any script of it pass as the entry's.
    std::error_code error;
    // Argument 0 is by convention the program itself, so the search for the script starts at 1.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // A relative path depends on the process's working folder, which isn't known here.
        if (!arguments[i].starts_with('/'))
            continue;
        if (std::ranges::find(scripts, arguments[i]) != scripts.end())
            return true;
        // The path is anyone's to name, on any mount.
        if (unfinished) {
            *unfinished = true;
            continue;
        }
        // Resolving the argument catches a script reached through another link, as `scripts` also
        // holds canonical paths.
        const auto canonical = fs::canonical(arguments[i], error);
        if (!error && std::ranges::find(scripts, canonical.string()) != scripts.end())
            return true;
    }
    return false;
}

std::optional<std::string> AppIdentifier::idForWindowClass(std::string_view windowClass) const {
    if (windowClass.empty())
        return std::nullopt;
    const auto key = AsciiText::lowercased(windowClass);
    if (auto id = claimed(byWindowClass_, key))
        return id;
    // Ids keep their case as map keys, so matching without case takes a scan; the first match in
    // id order wins.
    for (const auto& [id, entry] : entries_) {
        if (AsciiText::lowercased(id) == key)
            return id;
    }
    return std::nullopt;
}

std::optional<AppIdentity> AppIdentifier::fromCgroup(std::string_view cgroup) {
    while (!cgroup.empty()) {
        const auto end = cgroup.find('\n');
        auto line = cgroup.substr(0, end);
        // The rest is cut off before the line is looked at, so a skipped line still moves the loop
        // on.
        cgroup = end == std::string_view::npos ? std::string_view{} : cgroup.substr(end + 1);
        // A line reads "hierarchy:controllers:path", as in "0::/user.slice/app-foo-1.scope", so
        // the path starts after the second colon. Without any colon, npos + 1 wraps to 0 and the
        // second search fails as well.
        const auto colon = line.find(':', line.find(':') + 1);
        if (colon == std::string_view::npos)
            continue;
        auto path = line.substr(colon + 1);
        // The innermost unit names the application; an app may nest sub-groups below it.
        while (!path.empty()) {
            const auto slash = path.rfind('/');
            const auto unit = path.substr(slash == std::string_view::npos ? 0 : slash + 1);
            path = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
            std::optional<AppIdentity> found;
            if (unit.starts_with("app-"))
                found = fromAppUnit(unit);
            else if (unit.starts_with("snap.") && unit.ends_with(".scope"))
                found = fromSnapUnit(unit);
            // A unit that fits the prefix but not the full pattern gives nothing, and the walk
            // goes on to the group above it.
            if (found)
                return found;
        }
    }
    return std::nullopt;
}

// Works on the path's text alone, without touching the disk. A relative path starting with ".."
// lies outside the folder. A file in none of the folders falls back to its stem:
// "/home/u/Desktop/foo.desktop" gives "foo".
std::string AppIdentifier::fromLaunchedFile(const fs::path& file,
                                            const std::vector<fs::path>& folders) {
    for (const auto& folder : folders) {
        const auto relative = file.lexically_relative(folder);
        if (!relative.empty() && *relative.begin() != "..") {
            if (auto id = DesktopEntry::idFromRelativePath(relative))
                return *id;
        }
    }
    return file.stem().string();
}

std::optional<std::string> AppIdentifier::fromLaunchEnvironment(const ProcFs& proc, ProcessId pid,
                                                                const std::string& executable,
                                                                bool* unfinished) const {
    // Only an entry that runs this program may take it (below): for any other program
    // the environment need not be read at all.
    if (executable.empty() || (!launchable_.contains(executable) &&
                               !launchable_.contains(fs::path(executable).filename().string())))
        return std::nullopt;
    auto file = proc.environment(pid, "GIO_LAUNCHED_DESKTOP_FILE");
    if (!file || !file->starts_with('/') || !file->ends_with(".desktop"))
        return std::nullopt;
    // Everything a launched program starts inherits the variable; only the launched
    // process and others running its executable belong to the entry.
    if (auto launched = proc.environment(pid, "GIO_LAUNCHED_DESKTOP_FILE_PID")) {
        const auto launchedPid = std::atoi(launched->c_str());
        // If process 100 was launched and its child 200 runs a different program, 200 inherits
        // both variables but is turned away here.
        if (launchedPid != pid && proc.executable(launchedPid) != executable)
            return std::nullopt;
    }
    // Anyone can set the variable: it counts only for an entry that runs this program.
    auto id = fromLaunchedFile(*file, folders_);
    // The index is asked first; the command line is read only when path and name both fail.
    if (!agrees(id, executable) && !runsScript(id, executable, proc.commandLine(pid), unfinished))
        return std::nullopt;
    return id;
}

// Goes from the strongest evidence to the weakest: exact path, file name, then a window class
// equal to the file name without regard to case.
std::optional<std::string> AppIdentifier::fromExecutable(const std::string& executable) const {
    if (executable.empty())
        return std::nullopt;
    if (auto id = claimed(byPath_, executable))
        return id;
    const auto name = fs::path(executable).filename().string();
    // From here on only the name is left to go by, and a wrapper's name fits many applications.
    if (isWrapper(name))
        return std::nullopt;
    if (auto id = claimed(byName_, name))
        return id;
    return claimed(byWindowClass_, AsciiText::lowercased(name));
}

// Everything but a snap is checked as a Flatpak, so callers pass only those two sources. A foreign
// verdict drops the identity; the others keep it, and only `sealed` marks it so.
std::optional<AppIdentity> AppIdentifier::checked(const ProcFs& proc, ProcessId pid, AppIdentity identity) const {
    using Verdict = SandboxInstalls::Verdict;
    const Verdict verdict = identity.source == IdentitySource::snap ? sandboxes_.snap(proc, pid, identity.id)
                                                                    : sandboxes_.flatpak(proc, pid, identity.id);
    if (verdict == Verdict::foreign)
        return std::nullopt;
    identity.sealed = verdict == Verdict::sealed;
    return identity;
}

// An identity stays unless it names no system entry while another, system entry claims the
// executable's path. A user's "my-editor" that runs "/usr/bin/gedit" thus becomes the system entry
// claiming that path, with `executable` as its source.
AppIdentity AppIdentifier::settled(AppIdentity identity, const std::string& executable) const {
    const DesktopEntry* named = entry(identity.id);
    if (named && named->system)
        return identity;
    auto it = byPath_.find(executable);
    // The first field of the rank is true for a claim that isn't a system entry's.
    if (it == byPath_.end() || std::get<0>(it->second.rank) || it->second.id == identity.id)
        return identity;
    return AppIdentity{it->second.id, IdentitySource::executable};
}

std::optional<AppIdentity> AppIdentifier::identify(const ProcFs& proc, ProcessId pid) const {
    return identified(proc, pid, nullptr);
}

std::optional<AppIdentity> AppIdentifier::identifyFromProc(const ProcFs& proc, ProcessId pid,
                                                           bool& unfinished) const {
    unfinished = false;
    auto identity = identified(proc, pid, &unfinished);
    // Whatever was found before the flag was set is dropped, so the caller must ask identify().
    return unfinished ? std::nullopt : identity;
}

// The order of the steps is the order of trust, and the first that holds ends the search.
std::optional<AppIdentity> AppIdentifier::identified(const ProcFs& proc, ProcessId pid, bool* unfinished) const {
    // Writes through `unfinished`, so it may be called only where the pointer is known to be set.
    const auto leave = [&] {
        *unfinished = true;
        return std::nullopt;
    };
    const auto executable = proc.executable(pid);
    if (auto found = fromCgroup(proc.cgroup(pid))) {
        const bool sandbox = found->source == IdentitySource::flatpak || found->source == IdentitySource::snap;
        if (!sandbox)
            return settled(std::move(*found), executable);
        if (unfinished)
            return leave();
        // A refused sandbox doesn't end the search: the process may still be known by its launch
        // or its executable.
        if (auto sandboxed = checked(proc, pid, std::move(*found)))
            return sandboxed;
    }
    const auto launched = fromLaunchEnvironment(proc, pid, executable, unfinished);
    // The flag is tested before the result, because an empty result may just mean that a script's
    // path was left unresolved.
    if (unfinished && *unfinished)
        return std::nullopt;
    if (launched)
        return settled(AppIdentity{*launched, IdentitySource::launchedDesktopFile}, executable);
    // A sandbox has a mount namespace of its own: a process sharing ours has no file of one
    // to read. Under another, a mount it made may hold the file, and it may move its root
    // while it is read, so the file is opened only by the workers.
    if (unfinished && !proc.sharesOurRoot(pid))
        return leave();
    if (!unfinished) {
        if (auto id = proc.flatpakId(pid)) {
            if (auto sandboxed = checked(proc, pid, AppIdentity{*id, IdentitySource::flatpak}))
                return sandboxed;
        }
    }
    if (auto id = fromExecutable(executable))
        return AppIdentity{*id, IdentitySource::executable};
    return std::nullopt;
}

}  // namespace kestrova
