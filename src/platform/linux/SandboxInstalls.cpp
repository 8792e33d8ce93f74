#include "platform/linux/SandboxInstalls.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/linux/RegularFile.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

// A name that stays one folder deep: ids come from files a user writes.
bool plainName(std::string_view name) {
    if (name.empty() || name.front() == '.')
        return false;
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                             c == '.' || c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

// "org.gnome.Platform/x86_64/45": plain names only.
bool plainRef(std::string_view ref) {
    while (!ref.empty()) {
        const auto slash = ref.find('/');
        if (!plainName(ref.substr(0, slash)))
            return false;
        ref = slash == std::string_view::npos ? std::string_view{} : ref.substr(slash + 1);
    }
    return true;
}

// The runtime an installed application's metadata names. The user's own installation is
// the user's to fill: a FIFO there must not hold the pass.
std::string runtimeOf(const fs::path& metadata) {
    std::istringstream in(readRegularFile(metadata, 64 * 1024).value_or(std::string()));
    std::string line;
    bool application = false;
    while (std::getline(in, line)) {
        if (line.starts_with('['))
            application = line.starts_with("[Application]");
        else if (application && line.starts_with("runtime="))
            return line.substr(8);
    }
    return {};
}

// The executable as the process holds it: the file itself, even one renamed since.
std::optional<struct stat> executable(const ProcFs& proc, ProcessId pid) {
    struct stat info {};
    if (::stat(proc.executableLink(pid).c_str(), &info) != 0)
        return std::nullopt;
    return info;
}

// Whether `folder` holds the very file `info` describes at one of the tails of `path`:
// a sandbox shows its files under its own root (/app/bin/x, /usr/bin/x), and a link
// out of the folder counts for nothing.
bool holds(const fs::path& folder, const fs::path& path, const struct stat& info) {
    std::error_code error;
    const auto base = fs::canonical(folder, error);
    if (error)
        return false;
    std::vector<fs::path> parts(path.begin(), path.end());
    for (std::size_t from = 1; from < parts.size(); ++from) {
        fs::path tail;
        for (std::size_t i = from; i < parts.size(); ++i)
            tail /= parts[i];
        const auto candidate = base / tail;
        struct stat found {};
        if (::stat(candidate.c_str(), &found) != 0 || found.st_dev != info.st_dev || found.st_ino != info.st_ino)
            continue;
        const auto real = fs::canonical(candidate, error);
        const auto inside = real.lexically_relative(base);
        if (!error && !inside.empty() && *inside.begin() != "..")
            return true;
    }
    return false;
}

SandboxInstalls::Verdict verdict(bool found, const struct stat& info) {
    if (!found)
        return SandboxInstalls::Verdict::foreign;
    return info.st_uid == 0 ? SandboxInstalls::Verdict::sealed : SandboxInstalls::Verdict::installed;
}

}  // namespace

SandboxInstalls::SandboxInstalls(std::vector<fs::path> flatpak, fs::path snap)
    : flatpak_(std::move(flatpak)), snap_(std::move(snap)) {}

SandboxInstalls SandboxInstalls::fromSystem() {
    std::vector<fs::path> flatpak{"/var/lib/flatpak"};
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome == '/')
        flatpak.push_back(fs::path(dataHome) / "flatpak");
    else if (home && *home == '/')
        flatpak.push_back(fs::path(home) / ".local/share/flatpak");
    return SandboxInstalls(std::move(flatpak), "/snap");
}

std::vector<fs::path> SandboxInstalls::flatpakFiles(const std::string& id) const {
    std::vector<fs::path> folders;
    if (!plainName(id))
        return folders;
    for (const auto& installation : flatpak_) {
        const auto deployed = installation / "app" / id / "current/active";
        std::error_code error;
        if (!fs::is_directory(deployed, error))
            continue;
        folders.push_back(deployed / "files");
        // A runtime may live in another installation than its application.
        const auto runtime = runtimeOf(deployed / "metadata");
        if (!plainRef(runtime))
            continue;
        for (const auto& other : flatpak_)
            folders.push_back(other / "runtime" / runtime / "active/files");
    }
    return folders;
}

SandboxInstalls::Verdict SandboxInstalls::flatpak(const ProcFs& proc, ProcessId pid, const std::string& id) const {
    const auto info = executable(proc, pid);
    if (!info)
        return Verdict::foreign;
    const fs::path path = proc.executable(pid);
    for (const auto& folder : flatpakFiles(id)) {
        if (holds(folder, path, *info))
            return verdict(true, *info);
    }
    return Verdict::foreign;
}

SandboxInstalls::Verdict SandboxInstalls::snap(const ProcFs& proc, ProcessId pid, const std::string& id) const {
    const auto name = id.substr(0, id.find('_'));
    const auto info = executable(proc, pid);
    if (!info || !plainName(name))
        return Verdict::foreign;
    // A snap's files keep their place inside its sandbox: /snap/<name>/<revision>/…
    const fs::path path = proc.executable(pid);
    const auto inside = path.lexically_relative(snap_ / name);
    if (inside.empty() || *inside.begin() == "..")
        return Verdict::foreign;
    return verdict(holds(snap_ / name, fs::path("/") / inside, *info), *info);
}

}  // namespace kestrova
