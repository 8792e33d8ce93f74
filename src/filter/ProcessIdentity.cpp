/*
 * Finds the application behind a network flow in three steps: flow to socket inode, inode to the
 * process holding it, process to application id. application runs them, asking the kernel over
 * netlink first and reading the /proc/net tables when that gives nothing; a step without a result
 * ends in an empty string. The functions in ProcessFacts work on text already read and touch no
 * files. Finding an id by executable name goes through desktopIndex_, which a lookup rebuilds from
 * the desktop folders once it is a minute old.
 */
#include "filter/ProcessIdentity.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "foundation/AsciiText.h"

namespace kestrova {

namespace fs = std::filesystem;

namespace {

std::string trimmedLine(std::string_view text) {
    return std::string(AsciiText::trimmed(text, " \t\r"));
}

std::optional<std::string> readFile(const fs::path& path, std::size_t limit = 1 << 20) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::string text;
    std::array<char, 16384> chunk{};
    // gcount is tested rather than the stream, because the last, partly filled chunk sets the fail
    // state and still has bytes to keep. The limit is checked between chunks, so the text can pass
    // it by less than one chunk.
    while (text.size() < limit && file.read(chunk.data(), chunk.size()).gcount() > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
    }
    return text;
}

// The kernel prints each 32-bit word of an address in host order.
std::string addressText(const std::array<std::uint8_t, 16>& address, int family,
                        std::uint16_t port) {
    std::string text;
    char word[16];
    for (int i = 0; i < (family == 4 ? 1 : 4); ++i) {
        std::uint32_t value = 0;
        std::memcpy(&value, address.data() + i * 4, 4);
        std::snprintf(word, sizeof word, "%08X", value);
        text += word;
    }
    std::snprintf(word, sizeof word, ":%04X", port);
    return text + word;
}

std::string baseName(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string withoutSuffix(std::string name, std::string_view suffix) {
    if (name.ends_with(suffix)) {
        name.resize(name.size() - suffix.size());
    }
    return name;
}

std::string unescape(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Decodes escapes such as \x2d for a dash. Adding 3 below and 1 in the loop header passes
        // all four characters; an escape cut short or without hex digits stays as text.
        if (text.substr(i, 2) == "\\x" && i + 4 <= text.size()) {
            const std::string hexDigits(text.substr(i + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hexDigits.c_str(), &end, 16);
            if (end == hexDigits.c_str() + 2) {
                result += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// Takes the application id out of one systemd unit name, or gives none when the name has neither
// the snap nor the app- form.
std::optional<std::string> fromUnit(std::string unit) {
    if (unit.starts_with("snap.") && unit.ends_with(".scope")) {
        // snap.editor.viewer-1234.scope gives editor_viewer: the first dot parts the two names and
        // the last dash starts the suffix, which is dropped.
        unit = withoutSuffix(unit.substr(5), ".scope");
        const auto dash = unit.rfind('-');
        const auto dot = unit.find('.');
        if (dash == std::string::npos || dot == std::string::npos || dot > dash) {
            return std::nullopt;
        }
        return unit.substr(0, dot) + "_" + unit.substr(dot + 1, dash - dot - 1);
    }
    if (!unit.starts_with("app-")) {
        return std::nullopt;
    }
    unit = unit.substr(4);
    if (unit.ends_with(".scope")) {
        // With app-launcher-org.example.Maps-1234.scope, cutting at the last dash drops the number
        // and leaves launcher-org.example.Maps.
        unit = withoutSuffix(unit, ".scope");
        const auto dash = unit.rfind('-');
        if (dash == std::string::npos) {
            return std::nullopt;
        }
        unit.resize(dash);
    } else if (unit.ends_with(".service")) {
        unit = withoutSuffix(unit, ".service");
        unit = unit.substr(0, unit.find('@'));
    } else {
        return std::nullopt;
    }
    // A launcher prefix is a separate dash-part; dashes inside the id are escaped.
    const auto dash = unit.rfind('-');
    // The cut comes before unescaping: launcher-my\x2dapp gives my\x2dapp and then my-app. The
    // other way round the id's own dash would be cut at, leaving app.
    const std::string id = unescape(dash == std::string::npos ? unit : unit.substr(dash + 1));
    if (id.empty()) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

namespace ProcessFacts {

// Looks a flow up in the text of a /proc/net table. The key is as the local side sends it, so its
// source is compared with the local column and its destination with the remote one.
std::optional<std::uint64_t> inodeInTable(std::string_view table, const FlowKey& key) {
    const std::string local = addressText(key.source, key.family, key.sourcePort);
    const std::string remote = addressText(key.destination, key.family, key.destinationPort);
    std::istringstream lines{std::string(table)};
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, localField, remoteField, skip;
        fields >> slot >> localField >> remoteField;
        if (localField != local) {
            continue;
        }
        // A UDP socket that never connected shows no remote end.
        const bool unconnected = remoteField.find_first_not_of("0:") == std::string::npos;
        // Only UDP may match without a remote end, written as zeros such as 00000000:0000. For TCP
        // that would take a listening socket for the connection.
        if (remoteField != remote && !(key.isUDP() && unconnected)) {
            continue;
        }
        for (int i = 0; i < 6; ++i) {
            fields >> skip;  // st queues tr:when retrnsmt uid timeout
        }
        std::uint64_t inode = 0;
        // A socket no process holds any more, such as one in TIME_WAIT, shows inode 0; the search
        // goes on past it.
        if (fields >> inode && inode != 0) {
            return inode;
        }
    }
    return std::nullopt;
}

std::optional<std::string> fromCgroup(std::string_view cgroup) {
    std::istringstream lines{std::string(cgroup)};
    std::string line;
    while (std::getline(lines, line)) {
        // The path follows the last colon, as in
        // 0::/user.slice/app.slice/app-org.example.Maps-1234.scope. The first line whose path
        // holds an application unit decides.
        std::string path =
            line.substr(line.rfind(':') == std::string::npos ? 0 : line.rfind(':') + 1);
        // The innermost app unit wins; a process may sit in a sub-cgroup of its scope.
        std::optional<std::string> found;
        std::istringstream parts(path);
        std::string part;
        while (std::getline(parts, part, '/')) {
            if (auto id = fromUnit(part)) {
                found = id;
            }
        }
        if (found) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<std::string> fromEnvironment(std::string_view environment) {
    constexpr std::string_view key = "GIO_LAUNCHED_DESKTOP_FILE=";
    std::size_t start = 0;
    while (start < environment.size()) {
        auto end = environment.find('\0', start);
        if (end == std::string_view::npos) {
            end = environment.size();
        }
        const auto entry = environment.substr(start, end - start);
        if (entry.starts_with(key)) {
            std::string id = withoutSuffix(baseName(entry.substr(key.size())), ".desktop");
            return id.empty() ? std::nullopt : std::optional(id);
        }
        start = end + 1;
    }
    return std::nullopt;
}

std::optional<std::string> fromFlatpakInfo(std::string_view info) {
    std::istringstream lines{std::string(info)};
    std::string line, group;
    while (std::getline(lines, line)) {
        line = trimmedLine(line);
        if (line.starts_with("[")) {
            group = line;
        } else if (group == "[Application]" && line.starts_with("name=")) {
            std::string name = trimmedLine(line.substr(5));
            return name.empty() ? std::nullopt : std::optional(name);
        }
    }
    return std::nullopt;
}

// Collects the names under which a desktop entry's program may appear as an executable. Only the
// [Desktop Entry] group counts, so Exec lines of its action groups add nothing.
std::vector<std::string> executablesOfDesktopEntry(std::string_view entry) {
    std::vector<std::string> names;
    std::istringstream lines{std::string(entry)};
    std::string line, group;
    while (std::getline(lines, line)) {
        line = trimmedLine(line);
        if (line.starts_with("[")) {
            group = line;
            continue;
        }
        if (group != "[Desktop Entry]") {
            continue;
        }
        if (line.starts_with("TryExec=")) {
            names.push_back(baseName(trimmedLine(line.substr(8))));
        } else if (line.starts_with("Exec=")) {
            std::istringstream words(line.substr(5));
            std::string program;
            words >> program;
            // "env VAR=x program" launches program.
            while (program == "env" || program.find('=') != std::string::npos) {
                // env A=1 /usr/bin/maps %U steps past env and A=1 and stops at /usr/bin/maps. The
                // break is needed: a failed read leaves program as it was, and the loop would not
                // end.
                if (!(words >> program)) {
                    break;
                }
            }
            if (!program.empty() && program.front() == '"') {
                program = program.substr(1, program.find('"', 1) - 1);
            }
            names.push_back(baseName(program));
        } else if (line.starts_with("StartupWMClass=")) {
            names.push_back(trimmedLine(line.substr(15)));
        }
    }
    std::erase(names, std::string());
    return names;
}

}  // namespace ProcessFacts

// Asks the kernel for the one socket with these addresses and ports, which saves reading a whole
// table. On failure it gives none, and application falls back to the table.
std::optional<SocketOwner> askSocketOwner(const FlowKey& key) {
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) {
        return std::nullopt;
    }
    const timeval wait{0, 200'000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } question{};
    question.header.nlmsg_len = sizeof question;
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST;
    question.request.sdiag_family = key.family == 4 ? AF_INET : AF_INET6;
    question.request.sdiag_protocol = key.protocol;
    question.request.idiag_states = ~0u;
    // Ports are kept in host order and need converting; the addresses are in wire order already
    // and are copied as they are. For IPv4 the other 12 bytes stay zero from the initialiser.
    question.request.id.idiag_sport = htons(key.sourcePort);
    question.request.id.idiag_dport = htons(key.destinationPort);
    const std::size_t size = key.family == 4 ? 4 : 16;
    std::memcpy(question.request.id.idiag_src, key.source.data(), size);
    std::memcpy(question.request.id.idiag_dst, key.destination.data(), size);
    question.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    question.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<SocketOwner> owner;
    if (sendto(fd, &question, sizeof question, 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof kernel) == static_cast<ssize_t>(sizeof question)) {
        alignas(nlmsghdr) char answer[8192];
        const ssize_t n = recv(fd, answer, sizeof answer, 0);
        const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
        // The length comes first, since a short answer leaves the header unfilled. It is compared
        // as signed so that -1 from a timeout fails the test. An error answer has another type and
        // leaves owner empty.
        if (n >= static_cast<ssize_t>(sizeof(nlmsghdr) + sizeof(inet_diag_msg)) &&
            header->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
            const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
            if (found->idiag_inode != 0) {
                owner = SocketOwner{found->idiag_inode, found->idiag_uid};
            }
        }
    }
    close(fd);
    return owner;
}

ProcessIdentity::ProcessIdentity(fs::path proc, std::vector<fs::path> desktopFolders,
                                 std::size_t scanLimit)
    : proc_(std::move(proc)), desktopFolders_(std::move(desktopFolders)), scanLimit_(scanLimit) {}

std::vector<fs::path> ProcessIdentity::defaultFolders() {
    return {"/usr/share/applications", "/usr/local/share/applications",
            "/var/lib/flatpak/exports/share/applications", "/var/lib/snapd/desktop/applications"};
}

std::string ProcessIdentity::application(const FlowKey& key, std::optional<uid_t> uid) {
    std::optional<std::uint64_t> inode;
    // The kernel speaks only for the live system, so a different proc_ tree is read by its files
    // alone.
    if (proc_ == "/proc") {
        if (const auto owner = askSocketOwner(key)) {
            inode = owner->inode;
            uid = uid.value_or(owner->uid);
        }
    }
    if (!inode) {
        inode = socketInode(key);
    }
    if (!inode) {
        return "";
    }
    const auto pid = processOfSocket(*inode, uid);
    return pid ? applicationOf(*pid) : "";
}

std::optional<std::uint64_t> ProcessIdentity::socketInode(const FlowKey& key) const {
    const std::string protocol = key.isUDP() ? "udp" : "tcp";
    const std::string table = key.family == 4 ? protocol : protocol + "6";
    const auto text = readFile(proc_ / "net" / table, 8 << 20);
    return text ? ProcessFacts::inodeInTable(*text, key) : std::nullopt;
}

std::optional<pid_t> ProcessIdentity::processOfSocket(std::uint64_t inode,
                                                      std::optional<uid_t> uid) const {
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    std::error_code error;
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator(proc_, error)) {
        const std::string name = entry.path().filename();
        // Only all-digit names are processes; the test also keeps stol from throwing on the
        // others.
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            pids.push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    // The newest first: a client that just connected is found before long-running ones
    // exhaust the scan.
    std::sort(pids.rbegin(), pids.rend());
    // Counts descriptors across processes, not per process: with a limit of 1000 and 400
    // descriptors in each, the search gives up in the third at its 201st.
    std::size_t scanned = 0;
    for (const pid_t pid : pids) {
        const fs::path process = proc_ / std::to_string(pid);
        struct stat info {};
        // The owner of /proc/PID stands for the process's user. Skipping here, before the
        // descriptors are listed, costs nothing of the limit; a process that has gone fails stat
        // and is skipped too.
        if (uid && (stat(process.c_str(), &info) != 0 || info.st_uid != *uid)) {
            continue;
        }
        std::error_code fdError;
        for (const auto& fd : fs::directory_iterator(process / "fd", fdError)) {
            if (++scanned > scanLimit_) {
                return std::nullopt;
            }
            std::error_code linkError;
            if (fs::read_symlink(fd.path(), linkError).native() == wanted) {
                return pid;
            }
        }
    }
    return std::nullopt;
}

std::string ProcessIdentity::applicationOf(pid_t pid) {
    const fs::path process = proc_ / std::to_string(pid);
    // The sources are tried in turn, and one that cannot be read or names no application passes to
    // the next. The executable's name comes last and is the one that needs the desktop index.
    if (auto cgroup = readFile(process / "cgroup")) {
        if (auto id = ProcessFacts::fromCgroup(*cgroup)) {
            return *id;
        }
    }
    if (auto environment = readFile(process / "environ")) {
        if (auto id = ProcessFacts::fromEnvironment(*environment)) {
            return *id;
        }
    }
    if (auto info = readFile(process / "root" / ".flatpak-info", 64 << 10)) {
        if (auto id = ProcessFacts::fromFlatpakInfo(*info)) {
            return *id;
        }
    }
    return fromExecutable(pid).value_or("");
}

std::optional<std::string> ProcessIdentity::fromExecutable(pid_t pid) {
    std::error_code error;
    const auto executable = fs::read_symlink(proc_ / std::to_string(pid) / "exe", error);
    if (error) {
        return std::nullopt;
    }
    refreshDesktopIndex();
    const auto found = desktopIndex_.find(executable.filename());
    if (found == desktopIndex_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ProcessIdentity::refreshDesktopIndex() {
    const auto now = std::chrono::steady_clock::now();
    // steady_clock keeps the minute right when the wall clock is set. An application installed
    // since the last build is found once the minute is over.
    if (indexed_ && now - indexedAt_ < std::chrono::minutes(1)) {
        return;
    }
    indexed_ = true;
    indexedAt_ = now;
    desktopIndex_.clear();
    for (const auto& folder : desktopFolders_) {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
            if (entry.path().extension() != ".desktop") {
                continue;
            }
            const std::string id = entry.path().stem();
            if (auto text = readFile(entry.path(), 256 << 10)) {
                for (const auto& name : ProcessFacts::executablesOfDesktopEntry(*text)) {
                    // The first id for a name stays, so earlier folders win over later ones.
                    desktopIndex_.try_emplace(name, id);
                }
            }
        }
    }
}

}  // namespace kestrova
