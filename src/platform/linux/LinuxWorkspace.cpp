#include "platform/linux/LinuxWorkspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

#include "foundation/AsciiText.h"
#include "ports/SystemLog.h"
#include "platform/linux/DesktopSession.h"
#include "platform/linux/SearchFolders.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCommLength = 15;  // the kernel cuts a process's comm to this
constexpr ProcessId kKernelThreads = 2;  // kthreadd, the parent of every kernel thread

// Through syscall(): Debian 12's <sys/pidfd.h> declares these without C linkage.
int pidfdOpen(ProcessId pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0U));
}

int pidfdSendSignal(int fd, int number) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, number, nullptr, 0U));
}

}  // namespace

const std::set<std::string>& LinuxWorkspace::protectedNames() {
    static const std::set<std::string> names{
        // display servers
        "Xorg", "X", "Xwayland", "Xvfb", "Xephyr", "Xnest", "Xvnc",
        // window managers and compositors
        "mutter", "kwin_x11", "kwin_wayland", "xfwm4", "openbox", "i3", "sway", "marco",
        "metacity", "muffin", "fluxbox", "icewm", "awesome", "bspwm", "herbstluftwm", "weston",
        "labwc", "wayfire", "Hyprland", "river", "compiz", "enlightenment", "fvwm", "fvwm3",
        "dwm", "xmonad", "jwm", "xcompmgr", "picom", "compton", "gala", "budgie-wm", "cage",
        // shells, sessions and panels
        "gnome-shell", "gnome-session-binary", "gnome-session", "gnome-session-ctl",
        "plasmashell", "ksmserver", "kded5", "kded6", "startplasma-x11", "startplasma-wayland",
        "plasma_session", "xfce4-session", "xfce4-panel", "xfdesktop", "xfsettingsd", "lxsession",
        "lxpanel", "lxqt-panel", "lxqt-session", "mate-session", "mate-panel", "cinnamon",
        "cinnamon-session", "budgie-panel", "waybar", "polybar", "tint2", "swaybg", "lemonbar",
        // screen lockers
        "gnome-screensaver", "xscreensaver", "light-locker", "i3lock", "swaylock", "xss-lock",
        "kscreenlocker_greet", "xfce4-screensaver", "cinnamon-screensaver", "mate-screensaver",
        "xsecurelock", "slock", "swayidle", "xautolock",
        // polkit agents
        "polkit-gnome-authentication-agent-1", "polkit-kde-authentication-agent-1", "lxpolkit",
        "polkit-mate-authentication-agent-1", "xfce-polkit", "lxqt-policykit-agent", "polkitd",
        // buses, login and init
        "dbus-daemon", "dbus-broker", "dbus-broker-launch", "systemd", "systemd-logind",
        "(sd-pam)", "init", "gdm", "gdm3", "gdm-x-session", "gdm-wayland-session", "sddm",
        "lightdm", "login", "sshd",
        // ours
        "kestrova", "kestrova-widget", "kestrova-filter", "kestrova-browser-host"};
    return names;
}

bool LinuxWorkspace::isProtectedName(const std::string& executable, const std::string& comm) {
    const auto& names = protectedNames();
    // A link or a copy named like a protected program runs the blocked program's file:
    // the name a process gives itself says nothing.
    if (!executable.empty())
        return names.contains(fs::path(executable).filename().string());
    if (names.contains(comm))
        return true;
    if (comm.size() < kCommLength)
        return false;
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return name.size() > kCommLength && name.compare(0, kCommLength, comm) == 0;
    });
}

LinuxWorkspace::LinuxWorkspace(AppIdentifier identifier, SystemLog* log)
    : LinuxWorkspace(std::move(identifier), DesktopWindows::forSession(DesktopSession::current()), log) {
    if (log)
        logUnsupportedDesktopOnce(*log);
}

LinuxWorkspace::LinuxWorkspace(AppIdentifier identifier, std::unique_ptr<DesktopWindows> windows,
                               SystemLog* log, ProcFs proc)
    : identifier_(std::make_shared<const AppIdentifier>(std::move(identifier))),
      proc_(std::move(proc)),
      uid_(::geteuid()),
      programs_(proc_, uid_),
      identities_(proc_, identifier_),
      glances_(proc_, identifier_, uid_),
      windows_(std::move(windows)),
      log_(log) {
    // What runs now was not launched while we watched, those read only later included.
    scan();
    for (auto& [pid, process] : processes_) {
        if (process.identity)
            runningIds_.insert(process.identity->id);
        process.atStart = true;
    }
    unreadAtStart_ = unread_;
    lastFront_ = front();
}

LinuxWorkspace::~LinuxWorkspace() = default;

void LinuxWorkspace::beginPass() {
    ++passes_;
}

void LinuxWorkspace::endPass() {
    if (passes_ > 0 && --passes_ == 0)
        looked_ = false;
}

void LinuxWorkspace::look() {
    if (passes_ > 0 && looked_)
        return;
    scan();
    looked_ = passes_ > 0;
}

void LinuxWorkspace::scan() {
    // Reading every process's stat is most of a scan's cost, and a known process
    // changes only by an exec, which the recheck notices, or by its pid being reused.
    const auto now = std::chrono::steady_clock::now();
    windowClasses_.reset();
    listing_.reset();
    const bool gap = processes_.empty() || now - scanned_ >= recheckInterval;
    const bool recheck = gap || now - checked_ >= recheckInterval;
    scanned_ = now;
    if (recheck)
        checked_ = now;
    // Listing /proc is the other large cost, and at rest nothing starts: while no pid
    // was handed out, the known pids are all there is to look at. Read before the
    // listing, so that a process started after it shows at the next scan.
    const auto lastPid = proc_.lastPid();
    const bool listing = gap || !lastPid || lastPid != lastPid_ || relist_;
    // The kernel hands pids out in turn, so a pid can have been reused since the last
    // scan only when it lies between the last pids handed out then and now. Where those
    // are unknown, the recheck's stat tells a reused pid by its start time.
    const bool turns = lastPid && lastPid_;
    const auto handedOut = [&, before = lastPid_](ProcessId pid) {
        if (!turns)
            return false;
        return *lastPid >= *before ? pid > *before && pid <= *lastPid : pid > *before || pid <= *lastPid;
    };
    lastPid_ = lastPid;
    relist_ = false;
    // What each process needs read is decided from what is known of it; the reads are the
    // workers', and a process whose read has not landed is judged by what is known of it.
    enum class Plan { keep, program, whole };
    std::vector<std::pair<ProcessId, Plan>> plans;
    std::map<ProcessId, ProcessGlances::Ask> asks;
    std::map<ProcessId, Process> next;
    for (ProcessId pid : listing ? proc_.pids() : knownPids()) {
        auto it = processes_.find(pid);
        const bool suspect = gap || stale_.contains(pid) || handedOut(pid);
        if (it != processes_.end() && !suspect) {
            const Process& known = it->second;
            // Unlisted, an application's process that ended must not stay listed.
            if (!listing && known.identity && !proc_.exists(pid))
                continue;
            // Kernel threads never exec. One of this user's processes changes program only
            // by an exec, which changes its executable, or for a script run by exec under the
            // interpreter it ran before, its comm alone: while its pid cannot have been
            // reused, those are all the recheck reads of it (`exec -a` names nothing but argv[0]).
            if (!recheck || known.kernelThread) {
                plans.emplace_back(pid, Plan::keep);
                continue;
            }
            if (turns && known.executable && !known.executable->empty()) {
                plans.emplace_back(pid, Plan::program);
                asks[pid] = {ProcessGlances::Depth::program, std::nullopt};
                continue;
            }
        }
        // Another user's process is never read past its /proc entry's owner. Root's are
        // read on: a process of ours that made itself undumpable shows as root's.
        if (it == processes_.end() || it->second.foreign) {
            const auto owner = proc_.owner(pid);
            if (!owner)
                continue;
            if (*owner != uid_ && *owner != 0) {
                Process foreign;
                foreign.foreign = true;
                next.insert_or_assign(pid, std::move(foreign));
                continue;
            }
        }
        plans.emplace_back(pid, Plan::whole);
        asks[pid] = wholeAsk(it == processes_.end() ? nullptr : &it->second);
    }
    auto glances = glances_.read(asks, ProcessGlances::kBound);
    std::set<ProcessId> fresh;  // this user's processes read anew: new, or after an exec
    std::map<ProcessId, ProcessGlances::Ask> execed;
    unread_.clear();
    const auto take = [&](ProcessId pid, const std::map<ProcessId, ProcessGlances::Glance>& landed) {
        auto it = processes_.find(pid);
        const auto glance = landed.find(pid);
        if (glance == landed.end()) {
            if (it != processes_.end())
                next.insert(processes_.extract(it));
            else
                unread_.insert(pid);
            return;
        }
        if (!glance->second.stat)
            return;  // ended
        if (it != processes_.end() && glance->second.same) {
            next.insert(processes_.extract(it));
            return;
        }
        if (auto process = read(pid, glance->second)) {
            if (process->executable)
                fresh.insert(pid);
            if (unreadAtStart_.erase(pid) != 0) {
                process->atStart = true;
                if (process->identity)
                    runningIds_.insert(process->identity->id);
            }
            next.insert_or_assign(pid, std::move(*process));
        }
    };
    for (const auto& [pid, plan] : plans) {
        auto it = processes_.find(pid);
        const auto glance = glances.find(pid);
        if (plan == Plan::whole) {
            take(pid, glances);
        } else if (plan == Plan::keep || glance == glances.end() ||
                   (glance->second.executable == *it->second.executable &&
                    glance->second.executableFile == it->second.executableFile &&
                    glance->second.comm == it->second.comm)) {
            next.insert(processes_.extract(it));
        } else {
            execed[pid] = wholeAsk(&it->second);
        }
    }
    if (!execed.empty()) {
        const auto again = glances_.read(execed, ProcessGlances::kBound);
        for (const auto& [pid, ask] : execed)
            take(pid, again);
    }
    // One never read is read at a later look, which lists /proc again to find it.
    if (!unread_.empty())
        relist_ = true;
    processes_ = std::move(next);
    takeIdentities();
    // Only processes still running stay remembered as told, so the set stays as small as the
    // process table.
    std::erase_if(toldUnseen_, [&](const auto& told) {
        const auto running = processes_.find(told.first);
        return running == processes_.end() || running->second.startTicks != told.second;
    });
    stale_.clear();
    noteHeld();
    const auto pendingBefore = pending_;
    takeFoundRuled();
    recheckPending();
    recogniseByWindows(fresh);
    const bool left = std::ranges::any_of(pendingBefore, [&](ProcessId pid) { return !pending_.contains(pid); });
    tendFingerprints(left);
    if (left || listing)
        prune();
}

void LinuxWorkspace::settleFingerprints() {
    glances_.settle();
    identities_.settle();
    programs_.settle();
    fingerprints_.settle();
    takeIdentities();
    takeFoundRuled();
    // What was read asks for fingerprints.
    recheckPending();
    fingerprints_.settle();
}

void LinuxWorkspace::prune() {
    std::set<ProcessIdentities::Ticket> identifying;
    std::set<ProcessPrograms::Ticket> asked;
    std::set<ExecutableFingerprints::File> files;
    for (const Ruled& ruled : ruled_)
        files.insert(ruled.file);
    for (const auto& [pid, process] : processes_) {
        if (process.ticket != 0)
            asked.insert(process.ticket);
        if (process.identifying != 0)
            identifying.insert(process.identifying);
        for (const Program& program : process.programs)
            files.insert(program.file);
    }
    programs_.keep(asked);
    identities_.keep(identifying);
    std::set<ProcessId> pids = unread_;
    for (const auto& [pid, process] : processes_)
        pids.insert(pid);
    glances_.keep(pids);
    std::erase_if(unreadAtStart_, [&](ProcessId pid) { return !unread_.contains(pid); });
    fingerprints_.forget(files);
    std::erase_if(noted_, [&](const auto& noted) { return !noted.second || !files.contains(*noted.second); });
}

ProcessGlances::Ask LinuxWorkspace::wholeAsk(const Process* known) {
    if (!known || known->foreign)
        return {ProcessGlances::Depth::whole, std::nullopt};
    return {ProcessGlances::Depth::whole, ProcessGlances::Known{known->startTicks, known->comm, known->executable,
                                                                              known->executableFile}};
}

std::optional<LinuxWorkspace::Process> LinuxWorkspace::read(ProcessId pid, const ProcessGlances::Glance& glance) {
    if (!glance.stat || !glance.uids)
        return std::nullopt;
    // It changed under every read: the next scan lists /proc again.
    if (!glance.steady) {
        relist_ = true;
        return std::nullopt;
    }
    const ProcessStat& stat = *glance.stat;
    Process process{stat.startTicks, std::nullopt, stat.comm,
                    pid == kKernelThreads || stat.parent == kKernelThreads, std::nullopt, false, {}};
    process.parent = stat.parent;
    if (glance.uids->first != uid_)
        return process;
    process.executable = glance.executable;
    process.executableFile = glance.executableFile;
    process.hidden = glance.hidden;
    process.identity = glance.identity;
    process.identifying =
        glance.unfinished ? identities_.ask({pid, process.startTicks, glance.executable}) : 0;
    if (recognise(pid, process))
        pending_.insert(pid);
    else
        pending_.erase(pid);
    return process;
}

void LinuxWorkspace::noteHeld() {
    const auto held = glances_.heldFor(kHeldAfter);
    std::erase_if(toldHeld_, [&](ProcessId pid) { return !held.contains(pid); });
    for (ProcessId pid : held) {
        if (!toldHeld_.insert(pid).second)
            continue;
        const auto known = processes_.find(pid);
        const std::string name =
            known != processes_.end() && !known->second.comm.empty() ? " (" + known->second.comm + ")" : "";
        notes_.push_back("process " + std::to_string(pid) + name + " has not answered for " +
                         std::to_string(kHeldAfter.count()) + " s: it is judged by what is known of it");
    }
}

void LinuxWorkspace::takeIdentities() {
    for (auto& [pid, process] : processes_) {
        if (process.identifying == 0)
            continue;
        auto found = identities_.take(process.identifying);
        if (!found)
            continue;
        process.identifying = 0;
        listing_.reset();
        // What a window told meanwhile stays.
        if (!process.identity)
            process.identity = std::move(found->identity);
        if (process.atStart && process.identity)
            runningIds_.insert(process.identity->id);
    }
}

namespace {

std::string keyOf(const ExecutableFingerprints::File& file) {
    return std::to_string(file.device) + ':' + std::to_string(file.inode) + ':' + std::to_string(file.size) +
           ':' + std::to_string(file.modified);
}

}  // namespace

void LinuxWorkspace::note(const std::string& line, std::optional<ExecutableFingerprints::File> file) {
    if (auto [at, added] = noted_.try_emplace(line); added) {
        notes_.push_back(line);
        at->second = file;
    }
}

void LinuxWorkspace::tendFingerprints(bool withdraw) {
    for (const auto& [path, why] : fingerprints_.takeRefusals()) {
        std::optional<ExecutableFingerprints::File> file;
        for (const auto& [pid, process] : processes_) {
            for (const Program& program : process.programs) {
                if (program.source.path == path)
                    file = program.file;
            }
        }
        note("will not read " + path + " as a program: " + why, file);
    }
    if (!withdraw)
        return;
    std::set<ExecutableFingerprints::File> wanted;
    for (const Ruled& ruled : ruled_)
        wanted.insert(ruled.file);
    for (ProcessId pid : pending_) {
        if (auto found = processes_.find(pid); found != processes_.end()) {
            for (const Program& program : found->second.programs)
                wanted.insert(program.file);
        }
    }
    fingerprints_.withdraw(wanted);
}

bool LinuxWorkspace::recognise(ProcessId pid, Process& process) {
    if ((ruled_.empty() && unfound_.empty()) || !process.executable)
        return false;
    // A sandbox running root's files of the installed application needs no second look;
    // one whose files its user could have rewritten does.
    if (process.identity && (process.identity->sealed || process.identity->source == IdentitySource::content))
        return false;
    const auto isRuled = [&](const std::string& id) { return ruledNames_.contains(id); };
    if (!process.programsRead || !process.programsSettled) {
        // Read off this thread: until then the process waits like one whose fingerprint does.
        if (process.ticket == 0)
            process.ticket = programs_.ask({pid, process.startTicks, process.hidden, *process.executable, process.comm});
        if (auto found = programs_.take(process.ticket)) {
            process.ticket = 0;
            process.programs = std::move(found->programs);
            process.programsSettled = found->settled;
            process.programsRead = true;
            const auto named = process.programs.empty() ? std::nullopt
                                                        : std::optional(process.programs.front().file);
            for (const auto& line : found->notes)
                note(line, named);
        } else if (!process.programsRead) {
            return true;
        }
    }
    // Judged once its identity is told, like one whose programs are read.
    if (process.identifying != 0)
        return true;
    // A name never beats content: whatever entry the name or place gave it, a program
    // with a ruled application's code is that application.
    // A ruled program not found yet waits like one whose fingerprint is not read yet.
    bool waiting = !process.programsSettled || process.ticket != 0 || !unfound_.empty();
    bool readOne = false;  // a program it names was read, and is no ruled application's
    for (const Program& program : process.programs) {
        const auto& file = program.file;
        const auto& shown = program.shown;
        const Ruled* match = nullptr;
        for (const Ruled& ruled : ruled_) {
            if (ruled.file != file || (process.identity && process.identity->id == ruled.id))
                continue;
            // Several entries may run one program: the one it was launched as stays.
            const auto own =
                process.identity ? identifier_->programs(process.identity->id) : std::vector<std::string>{};
            if (process.hidden || std::ranges::find(own, shown) == own.end()) {
                match = &ruled;
                break;
            }
        }
        if (!match) {
            const auto mine = fingerprints_.lookup(file, program.source);
            if (!mine) {
                waiting = true;
                continue;
            }
            if (!*mine)
                continue;  // unreadable, refused, or a library
            readOne = true;
            for (const Ruled& ruled : ruled_) {
                if (ruled.file == file || (process.identity && process.identity->id == ruled.id))
                    continue;
                const auto theirs = fingerprints_.lookup(ruled.file, ruled.path);
                if (!theirs) {
                    waiting = true;
                    continue;
                }
                if (*theirs && **theirs == **mine) {
                    match = &ruled;
                    break;
                }
            }
        }
        if (match) {
            process.identity = AppIdentity{match->id, IdentitySource::content};
            told(match->id, pid, shown, RecognitionBasis::content, keyOf(file));
            return false;
        }
    }
    if (waiting || !process.hidden || (process.identity && isRuled(process.identity->id)))
        return waiting;
    if (auto id = ruledByWindow(pid)) {
        process.identity = AppIdentity{*id, IdentitySource::content};
        told(*id, pid, process.comm, RecognitionBasis::window, "window:" + process.comm);
        return false;
    }
    if (auto id = ruledByName(process)) {
        process.identity = AppIdentity{*id, IdentitySource::content};
        told(*id, pid, process.comm, RecognitionBasis::name, "name:" + process.comm);
        return false;
    }
    // The first process is the system's (or a container's) own start, never an application,
    // though a root session may not read its program either. A hidden process whose first
    // argument named a program that was read (a setgid helper such as xterm's utempter)
    // is that program, which no rule names: nothing to tell.
    if (!process.identity && pid != 1 && !readOne && toldUnseen_.emplace(pid, process.startTicks).second)
        unseen_.push_back({pid, process.comm});
    return waiting;
}

void LinuxWorkspace::recogniseByWindows(const std::set<ProcessId>& fresh) {
    if ((ruled_.empty() && unfound_.empty()) || !windows_)
        return;
    if (!windowClasses_)
        windowClasses_ = windows_->windowClasses();
    // A window shows after its process started, perhaps after an exec this look has not
    // read yet; and a process read anew after an exec may own windows already: look
    // whenever the windows change, and at every process read anew.
    const bool changed = *windowClasses_ != windowClassesSeen_;
    if (changed)
        windowClassesSeen_ = *windowClasses_;
    const auto settled = [&](const Process& process) {
        return process.identity && (ruledNames_.contains(process.identity->id) ||
                                    process.identity->source == IdentitySource::flatpak ||
                                    process.identity->source == IdentitySource::snap);
    };
    for (const auto& [pid, classes] : windowClassesSeen_) {
        if (!changed && !fresh.contains(pid))
            continue;
        auto found = processes_.find(pid);
        if (found == processes_.end() || !found->second.executable || settled(found->second))
            continue;  // not one of ours, or known already
        // A new window may be a program exec'd since the process was read: it is told
        // under that program's name.
        if (!fresh.contains(pid) && !current(pid, found->second))
            continue;
        Process& process = found->second;
        if (!process.executable || settled(process))
            continue;
        if (auto id = ruledByWindow(pid)) {
            process.identity = AppIdentity{*id, IdentitySource::content};
            told(*id, pid, process.comm, RecognitionBasis::window, "window:" + process.comm);
        }
    }
}

bool LinuxWorkspace::current(ProcessId pid, Process& process) {
    const auto glance = glances_.read(pid, wholeAsk(&process), ProcessGlances::kBound);
    if (!glance)
        return true;  // not landed: judged by what is known of it
    if (!glance->stat)
        return false;
    if (glance->same)
        return true;
    auto again = read(pid, *glance);
    if (!again)
        return false;
    process = std::move(*again);
    return true;
}

std::optional<std::string> LinuxWorkspace::ruledByWindow(ProcessId pid) {
    if (!windows_)
        return std::nullopt;
    if (!windowClasses_)
        windowClasses_ = windows_->windowClasses();
    const auto found = windowClasses_->find(pid);
    if (found == windowClasses_->end())
        return std::nullopt;
    for (const auto& windowClass : found->second) {
        const auto name = AsciiText::lowercased(windowClass);
        for (const auto& [id, names] : ruledNames_) {
            if (names.contains(name))
                return id;
        }
    }
    return std::nullopt;
}

std::optional<std::string> LinuxWorkspace::ruledByName(const Process& process) const {
    // The comm is the file name it was started as, cut to 15 bytes.
    const auto comm = AsciiText::lowercased(process.comm);
    if (comm.empty())
        return std::nullopt;
    for (const auto& [id, names] : ruledNames_) {
        for (const auto& name : names) {
            if (name == comm || (comm.size() == kCommLength && name.starts_with(comm)))
                return id;
        }
    }
    return std::nullopt;
}

void LinuxWorkspace::told(const std::string& id, ProcessId pid, const std::string& executable,
                          RecognitionBasis basis, const std::string& key) {
    // Said once per file: a copy's helpers run the same one.
    if (recognised_.emplace(id, key).second)
        recognitions_.push_back({id, pid, executable, basis});
}

void LinuxWorkspace::recheckPending() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto process = processes_.find(*it);
        if (process == processes_.end() || !recognise(*it, process->second))
            it = pending_.erase(it);
        else
            ++it;
    }
}

void LinuxWorkspace::takeFoundRuled() {
    std::erase_if(unfound_, [&](const auto& unfound) {
        const auto& [id, path] = unfound;
        const auto file = fingerprints_.find(path);
        if (!file)
            return false;
        const bool seen = std::ranges::any_of(ruled_, [&](const Ruled& ruled) {
            return ruled.id == id && *file && ruled.file == **file;
        });
        if (*file && !seen) {
            ruled_.push_back({id, path, **file});
            fingerprints_.lookup(**file, path);  // read ahead, off this thread
        }
        return true;
    });
}

void LinuxWorkspace::setRuledApplications(const std::set<std::string>& ids) {
    ruledIds_ = ids;
    ruled_.clear();
    unfound_.clear();
    // Each program is looked up anew: an update may have put another file in its place.
    fingerprints_.forgetPaths();
    ruledNames_.clear();
    windowClassesSeen_.clear();
    for (const auto& id : ids) {
        auto& names = ruledNames_[id];
        names.insert(AsciiText::lowercased(id));
        if (const DesktopEntry* entry = identifier_->entry(id); entry && !entry->startupWMClass.empty())
            names.insert(AsciiText::lowercased(entry->startupWMClass));
        for (const auto& path : identifier_->programs(id))
            names.insert(AsciiText::lowercased(fs::path(path).filename().string()));
        for (const auto& path : identifier_->programs(id))
            unfound_.emplace_back(id, path);
    }
    takeFoundRuled();
    // What runs already is looked at again against the new list.
    for (auto& [pid, process] : processes_) {
        if (process.executable && recognise(pid, process))
            pending_.insert(pid);
    }
    listing_.reset();
}

std::vector<Recognition> LinuxWorkspace::takeRecognitions() {
    return std::exchange(recognitions_, {});
}

std::vector<UnseenProcess> LinuxWorkspace::takeUnseen() {
    return std::exchange(unseen_, {});
}

std::vector<std::string> LinuxWorkspace::takeNotes() {
    return std::exchange(notes_, {});
}

std::vector<ProcessId> LinuxWorkspace::knownPids() const {
    std::vector<ProcessId> pids;
    pids.reserve(processes_.size());
    for (const auto& [pid, process] : processes_)
        pids.push_back(pid);
    return pids;
}

std::set<ProcessId> LinuxWorkspace::windowOwners() {
    return windows_ ? windows_->windowOwners() : std::set<ProcessId>{};
}

std::optional<RunningApplication> LinuxWorkspace::describe(ProcessId pid, const Process& process,
                                                           const std::set<ProcessId>& owners) const {
    if (!process.identity)
        return std::nullopt;
    RunningApplication app;
    app.bundleIdentifier = process.identity->id;
    app.processIdentifier = pid;
    const DesktopEntry* entry = identifier_->entry(process.identity->id);
    if (entry && !entry->name.empty())
        app.localizedName = entry->name;
    else if (!process.comm.empty())
        app.localizedName = process.comm;
    app.launchUptime = static_cast<double>(process.startTicks) / ProcFs::ticksPerSecond();
    // An application of the menus with a window of its own; where no window source
    // answers (no display, a desktop no source serves), its entry alone decides.
    const bool windowsKnown = windowSourceAnswers_;
    app.regular = entry && entry->shown() && (!windowsKnown || owners.contains(pid));
    return app;
}

std::vector<RunningApplication> LinuxWorkspace::runningApplications() {
    look();
    if (!listing_)
        listing_ = list();
    return *listing_;
}

std::vector<RunningApplication> LinuxWorkspace::list() {
    const auto owners = windowOwners();
    windowSourceAnswers_ = windows_ && !windows_->unavailableReason();
    std::vector<RunningApplication> apps;
    listed_.clear();
    for (const auto& [pid, process] : processes_) {
        if (auto app = describe(pid, process, owners)) {
            apps.push_back(std::move(*app));
            listed_[pid] = process.startTicks;
        }
    }
    std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
        return a.bundleIdentifier < b.bundleIdentifier;
    });
    return apps;
}

std::optional<std::pair<std::optional<std::string>, ProcessId>> LinuxWorkspace::front() {
    if (!windows_)
        return std::nullopt;
    auto focus = windows_->focus();
    if (!focus)
        return std::nullopt;
    const auto pid = focus->pid;
    const auto classId =
        focus->applicationId ? focus->applicationId : identifier_->idForWindowClass(focus->windowClass);
    // A sandboxed window names a pid of its sandbox; its class names the application.
    if (classId) {
        for (const auto& [candidate, process] : processes_) {
            if (process.identity && process.identity->id == *classId &&
                process.identity->source == IdentitySource::flatpak)
                return std::pair{classId, candidate};
        }
    }
    if (!pid)
        return std::pair{classId, ProcessId{0}};
    auto it = processes_.find(*pid);
    const auto glance =
        glances_.read(*pid, wholeAsk(it == processes_.end() ? nullptr : &it->second), ProcessGlances::kBound);
    // Not landed, it is what is known of it.
    if (glance && !glance->stat)
        return std::pair{classId, *pid};
    if (glance && (it == processes_.end() || !glance->same)) {
        auto process = read(*pid, *glance);
        if (!process)
            return std::pair{classId, *pid};
        it = processes_.insert_or_assign(*pid, std::move(*process)).first;
        listing_.reset();
    }
    if (it == processes_.end())
        return std::pair{classId, *pid};
    // The shell's own name for the window beats a guess from the executable.
    const auto& identity = it->second.identity;
    if (identity && !(focus->applicationId && identity->source == IdentitySource::executable))
        return std::pair{std::optional<std::string>(identity->id), *pid};
    return std::pair{classId ? classId : (identity ? std::optional<std::string>(identity->id) : std::nullopt),
                     *pid};
}

std::optional<RunningApplication> LinuxWorkspace::frontApplication() {
    auto found = front();
    if (!found)
        return std::nullopt;
    RunningApplication app;
    app.bundleIdentifier = found->first;
    app.processIdentifier = found->second;
    app.regular = true;
    if (auto it = processes_.find(found->second); it != processes_.end()) {
        app.launchUptime = static_cast<double>(it->second.startTicks) / ProcFs::ticksPerSecond();
        app.localizedName = it->second.comm;
    }
    if (found->first) {
        if (const DesktopEntry* entry = identifier_->entry(*found->first); entry && !entry->name.empty())
            app.localizedName = entry->name;
    }
    return app;
}

bool LinuxWorkspace::installed(const ProcessGlances::Glance& glance) {
    if (glance.executable.empty())
        return true;  // unreadable: the name is all there is
    // A user cannot make a file root owns: a copy named "sshd" is theirs. Our own
    // programs lie beside this one, whoever installed it.
    if (glance.rootOwned)
        return true;
    static const fs::path ours = [] {
        std::error_code error;
        return fs::read_symlink("/proc/self/exe", error).parent_path();
    }();
    return fs::path(glance.executable).parent_path() == ours;
}

bool LinuxWorkspace::isProtected(ProcessId pid, const ProcessGlances::Glance& glance) {
    if (pid <= 1 || pid == ::getpid())
        return true;
    if (!glance.stat || !glance.uids || glance.uids->first != uid_ || glance.uids->second != uid_)
        return true;
    // No ancestor of ours is spared: a blocked terminal that started Kestrova is closed
    // like any other, and Kestrova left its terminal's session at start.
    // A name we cannot check against its file protects nothing: anyone can start a
    // program they may not read under any name.
    const std::string& executable = glance.executable;
    if (!executable.empty() && isProtectedName(executable, glance.stat->comm) && installed(glance))
        return true;
    // Any client may write a window's properties: they only point at the desktop's
    // windows. An application of the menus or one with a rule is never the desktop.
    if (!windows_ || isApplication(pid, glance) || !installed(glance))
        return false;
    return windows_->desktopProcesses().contains(pid);
}

bool LinuxWorkspace::isApplication(ProcessId pid, const ProcessGlances::Glance& glance) const {
    auto it = processes_.find(pid);
    const auto& identity = it != processes_.end() ? it->second.identity : glance.identity;
    if (!identity)
        return false;
    const DesktopEntry* entry = identifier_->entry(identity->id);
    return ruledIds_.contains(identity->id) || (entry && entry->shown());
}

QuitResult LinuxWorkspace::send(ProcessId pid, Request request) {
    // The pidfd pins the process: once its start time matches the listing, every
    // signal through it reaches that process or none.
    int fd = pidfdOpen(pid);
    if (fd < 0)
        return errno == ESRCH ? QuitResult::gone : QuitResult::failed;
    QuitResult result = QuitResult::sent;
    const auto glance = glances_.read(pid, {ProcessGlances::Depth::guard, std::nullopt}, ProcessGlances::kBound);
    auto listed = listed_.find(pid);
    if (!glance) {
        result = QuitResult::failed;  // nothing goes to a process that cannot be checked yet
    } else if (!glance->stat) {
        result = QuitResult::gone;
    } else if (isProtected(pid, *glance)) {
        result = QuitResult::protectedProcess;
    } else if (listed == listed_.end() || listed->second != glance->stat->startTicks) {
        // Another process took the pid; the next listing reads it afresh.
        stale_.insert(pid);
        result = QuitResult::gone;
    } else if (request == Request::close) {
        // Only a close request lets the application ask to save; a signal would end
        // most of them before the user could answer. A window the session's source
        // cannot reach gets nothing.
        result = windows_ && windows_->requestClose(pid) ? QuitResult::sent : QuitResult::noWindow;
    } else if (pidfdSendSignal(fd, request == Request::kill ? SIGKILL : SIGTERM) != 0) {
        result = errno == ESRCH ? QuitResult::gone : QuitResult::failed;
    }
    ::close(fd);
    return result;
}

std::vector<ProcessId> LinuxWorkspace::descendants(ProcessId pid) const {
    std::vector<ProcessId> found;
    auto top = processes_.find(pid);
    if (top == processes_.end() || !top->second.identity)
        return found;
    for (const auto& [candidate, process] : processes_) {
        if (candidate == pid || !listed_.contains(candidate) || !process.identity ||
            process.identity->id != top->second.identity->id)
            continue;
        // A bounded walk: a parent chain is short, and a loop in a torn read must end.
        ProcessId at = candidate;
        for (int depth = 0; depth < 64 && at > 1; ++depth) {
            const auto up = processes_.find(at);
            if (up == processes_.end())
                break;
            at = up->second.parent;
            if (at == pid) {
                found.push_back(candidate);
                break;
            }
        }
    }
    return found;
}

QuitResult LinuxWorkspace::requestQuit(ProcessId pid) {
    return send(pid, Request::close);
}

QuitResult LinuxWorkspace::terminate(ProcessId pid) {
    return send(pid, Request::terminate);
}

QuitResult LinuxWorkspace::forceQuit(ProcessId pid) {
    // Multi-process applications (browsers, Electron) start their helpers again when
    // one dies: read the tree first, end its top, then the rest.
    const auto below = descendants(pid);
    const QuitResult result = send(pid, Request::kill);
    if (result == QuitResult::sent) {
        for (ProcessId child : below)
            send(child, Request::kill);
    }
    return result;
}

bool LinuxWorkspace::isProtected(ProcessId pid) {
    const auto glance = glances_.read(pid, {ProcessGlances::Depth::guard, std::nullopt}, ProcessGlances::kBound);
    // One that cannot be checked yet is spared.
    return !glance || (glance->stat && isProtected(pid, *glance));
}

int LinuxWorkspace::eventDescriptor() const {
    return windows_ ? windows_->eventDescriptor() : -1;
}

std::vector<WorkspaceEvent> LinuxWorkspace::takeEvents() {
    std::vector<WorkspaceEvent> events;
    look();
    std::map<std::string, ProcessId> running;
    for (const auto& [pid, process] : processes_) {
        if (process.identity)
            running.emplace(process.identity->id, pid);  // the first pid of each
    }
    for (const auto& [id, pid] : running) {
        if (!runningIds_.contains(id))
            events.push_back({WorkspaceEventKind::launched, id, pid});
    }
    runningIds_.clear();
    for (const auto& [id, pid] : running)
        runningIds_.insert(id);
    if (windows_ && windows_->takeFocusChange()) {
        auto now = front();
        if (now && now != lastFront_)
            events.push_back({WorkspaceEventKind::activated, now->first, now->second});
        lastFront_ = now;
    }
    noteReason();
    return events;
}

std::optional<std::string> LinuxWorkspace::frontUnknownReason() {
    if (!windows_)
        return DesktopSession::current().unsupportedNotice().value_or(
            "The front application is unknown: no X server or desktop shell answers.");
    return windows_->unavailableReason();
}

void LinuxWorkspace::noteReason() {
    if (!log_ || !windows_)
        return;
    auto reason = windows_->unavailableReason();
    if (reason && reason != loggedReason_)
        log_->error(*reason);
    loggedReason_ = std::move(reason);
}

}  // namespace kestrova
