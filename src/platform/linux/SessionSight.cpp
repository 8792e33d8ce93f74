#include "platform/linux/SessionSight.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/nsfs.h>
#include <signal.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace kestrova {

namespace {

std::string sightEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// %xx escapes of a D-Bus address value.
std::string addressUnescaped(const std::string& value) {
    std::string out;
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '%' && at + 2 < value.size()) {
            out += static_cast<char>(std::strtol(value.substr(at + 1, 2).c_str(), nullptr, 16));
            at += 2;
        } else {
            out += value[at];
        }
    }
    return out;
}

// The namespace link of `process`, e.g. "user:[4026531837]"; the error when unreadable.
std::string namespaceLink(const std::string& process, const char* kind, std::error_code& error) {
    return std::filesystem::read_symlink("/proc/" + process + "/ns/" + kind, error).string();
}

// The user's processes other than this one: how many there are, and how many of them
// this process may read the program of.
std::pair<int, int> othersOfTheUser() {
    int others = 0;
    int readable = 0;
    DIR* folder = ::opendir("/proc");
    if (!folder) {
        return {0, 0};
    }
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos ||
            name == self) {
            continue;
        }
        struct stat status {};
        if (::stat(("/proc/" + name).c_str(), &status) != 0 || status.st_uid != ::getuid()) {
            continue;
        }
        ++others;
        std::error_code error;
        (void)std::filesystem::read_symlink("/proc/" + name + "/exe", error);
        if (!error) {
            ++readable;
        }
    }
    ::closedir(folder);
    return {others, readable};
}

// Whether `process`'s namespace of `kind` lies below this process's own: one its user made
// from here, as `unshare` does. The kernel names a namespace's parent only while it is
// within the asker's reach, so the walk ends at this process's own or fails.
bool belowOurs(const std::string& process, const char* kind) {
    struct stat ours {};
    if (::stat(("/proc/self/ns/" + std::string(kind)).c_str(), &ours) != 0) {
        return false;
    }
    constexpr int deepest = 33;  // the kernel nests user namespaces 32 deep at most
    int fd = ::open(("/proc/" + process + "/ns/" + kind).c_str(), O_RDONLY | O_CLOEXEC);
    for (int depth = 0; fd >= 0 && depth < deepest; ++depth) {
        const int parent = ::ioctl(fd, NS_GET_PARENT);
        ::close(fd);
        fd = parent;
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_dev == ours.st_dev &&
            info.st_ino == ours.st_ino) {
            ::close(fd);
            return true;
        }
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return false;
}

// This process's own namespace of `kind`, as evidence: "user:[4026532451]".
std::string ownNamespace(const char* kind) {
    std::error_code error;
    const auto link = namespaceLink("self", kind, error);
    return error ? std::string(kind) + ":[?]" : link;
}

// Without a bus that speaks for the session: the user's other processes, all unreadable,
// say this process is blind.
SessionSight::Verdict byTheUsersProcesses() {
    const auto [others, readable] = othersOfTheUser();
    if (others > 0 && readable == 0) {
        return {false, "Kestrova may read none of the user's other processes (" +
                           std::to_string(others) + " of them, from its " + ownNamespace("user") +
                           "): it runs in a namespace of its own"};
    }
    return {};
}


}  // namespace

SessionSight::SessionSight(std::string busAddress) {
    if (busAddress.empty()) {
        busAddress = sightEnvironment("DBUS_SESSION_BUS_ADDRESS");
    }
    if (const auto socket = socketOf(busAddress)) {
        socket_ = *socket;
        return;
    }
    const std::string runtime = sightEnvironment("XDG_RUNTIME_DIR");
    socket_ = (runtime.starts_with('/') ? runtime : "/run/user/" + std::to_string(::getuid())) +
              "/bus";
}

SessionSight::~SessionSight() {
    forgetDaemon();
}

std::optional<std::string> SessionSight::socketOf(const std::string& address) {
    std::size_t start = 0;
    while (start <= address.size()) {
        const std::size_t end = std::min(address.find(';', start), address.size());
        const std::string entry = address.substr(start, end - start);
        start = end + 1;
        if (!entry.starts_with("unix:")) {
            continue;
        }
        std::size_t key = 5;
        while (key < entry.size()) {
            const std::size_t comma = std::min(entry.find(',', key), entry.size());
            const std::string pair = entry.substr(key, comma - key);
            key = comma + 1;
            if (pair.starts_with("path=")) {
                return addressUnescaped(pair.substr(5));
            }
            if (pair.starts_with("abstract=")) {
                // An abstract socket's name starts with a zero byte.
                std::string name(1, '\0');
                name.append(addressUnescaped(pair.substr(9)));
                return name;
            }
        }
    }
    return std::nullopt;
}

std::optional<pid_t> SessionSight::busDaemon() const {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_.empty() || socket_.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, socket_.data(), socket_.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_.size() +
                                               (socket_.front() == '\0' ? 0 : 1));
    ucred peer{};
    socklen_t size = sizeof peer;
    const bool known = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    ::close(fd);
    // Another user's bus says nothing about this user's session.
    if (!known || peer.uid != ::getuid()) {
        return std::nullopt;
    }
    // The process that listened, which may have ended since (a daemon that forks away).
    return peer.pid;
}

std::optional<SessionSight::SocketFile> SessionSight::socketFile() const {
    struct stat status {};
    if (socket_.empty() || socket_.front() == '\0' || ::stat(socket_.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return SocketFile{status.st_dev, status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
}

bool SessionSight::daemonEnded() const {
    if (daemonHandle_ >= 0) {
        pollfd ended{daemonHandle_, POLLIN, 0};
        return ::poll(&ended, 1, 0) > 0;
    }
    return daemon_ > 0 && ::kill(daemon_, 0) != 0 && errno == ESRCH;
}

bool SessionSight::referenceChanged() const {
    return socketFile() != judgedSocket_ || daemonEnded();
}

void SessionSight::forgetDaemon() {
    if (daemonHandle_ >= 0) {
        ::close(daemonHandle_);
    }
    daemonHandle_ = -1;
    daemon_ = 0;
}

SessionSight::Verdict SessionSight::judge() {
    forgetDaemon();
    judgedSocket_ = socketFile();
    const auto daemon = busDaemon();
    if (!daemon) {
        return byTheUsersProcesses();
    }
    if (*daemon == 0) {
        return compare(0);
    }
    // Held from here on, so that its end is known without asking after its pid again.
    daemonHandle_ = static_cast<int>(::syscall(SYS_pidfd_open, *daemon, 0));
    const bool gone = daemonHandle_ < 0 ? ::kill(*daemon, 0) != 0 && errno == ESRCH
                                        : daemonEnded();
    if (gone) {
        // A listener that has ended is evidence of nothing.
        forgetDaemon();
        return byTheUsersProcesses();
    }
    daemon_ = *daemon;
    return compare(*daemon);
}

SessionSight::Verdict SessionSight::compare(pid_t reference) const {
    if (reference == 0) {
        return {false,
                "the session's processes are outside Kestrova's process namespace, so it "
                "cannot see them"};
    }
    const std::string other = std::to_string(reference);
    // A socket in the user's own runtime folder can be served from a namespace the user made
    // below Kestrova's: that is no session, and says nothing of what Kestrova sees.
    if (belowOurs(other, "user") || belowOurs(other, "pid")) {
        return byTheUsersProcesses();
    }
    for (const char* kind : {"user", "pid"}) {
        std::error_code ours;
        std::error_code theirs;
        const std::string own = namespaceLink("self", kind, ours);
        const std::string session = namespaceLink(other, kind, theirs);
        if (theirs && daemonEnded()) {
            return byTheUsersProcesses();  // it ended as it was read: no evidence either way
        }
        if (theirs) {
            // A daemon that keeps itself unreadable proves nothing alone; the user's
            // other processes decide.
            const auto [others, readable] = othersOfTheUser();
            if (readable > 0) {
                return {};
            }
            return {false, "Kestrova may not read the session's processes (from its " +
                               ownNamespace(kind) + ", neither the running bus daemon " + other +
                               " nor any of the user's " + std::to_string(others) +
                               " other processes): it runs in a " + kind + " namespace of its own"};
        }
        if (!ours && own != session) {
            return {false, std::string("Kestrova runs in a ") + kind +
                               " namespace other than the session's (its own " + own +
                               ", the session's " + session +
                               "), so it cannot see the applications it must judge"};
        }
    }
    return {};
}

SessionSight::Verdict SessionSight::look() {
    if (!verdict_ || referenceChanged()) {
        verdict_ = judge();
    }
    return *verdict_;
}

}  // namespace kestrova
