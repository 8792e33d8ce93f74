#include "platform/linux/ProcessPrograms.h"

#include <elf.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/linux/RegularFile.h"
#include "platform/linux/SearchFolders.h"

namespace kestrova {
namespace fs = std::filesystem;

namespace {

using Program = ProcessPrograms::Program;
using Source = ExecutableFingerprints::Source;

// A process's age from the boot clock its start ticks count on.
double ageOf(std::uint64_t startTicks) {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(startTicks) / ProcFs::ticksPerSecond();
}

// A loader maps the program it runs within moments of its start.
constexpr double kLoaderSettles = 2.0;

// A bare program name as a shell would find it: on our PATH, or in the system's own
// program folders, which no environment takes away.
std::optional<std::string> onPath(const std::string& name) {
    for (const auto& folder : programFolders()) {
        const auto candidate = folder / name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
    }
    return std::nullopt;
}

// Whether the process sees the mounts we see, so that a path names the same file for both.
bool sameMounts(const ProcFs& proc, ProcessId pid) {
    std::error_code error;
    const auto theirs = fs::read_symlink(proc.mountNamespace(pid), error);
    if (error)
        return false;
    const auto ours = fs::read_symlink("/proc/self/ns/mnt", error);
    return !error && theirs == ours;
}

bool onBtrfs(const std::string& path) {
    struct statfs info {};
    return ::statfs(path.c_str(), &info) == 0 && info.f_type == BTRFS_SUPER_MAGIC;
}

std::vector<Program> mappedPrograms(const ProcFs& proc, const ProcessPrograms::Request& request) {
    std::vector<Program> programs;
    const auto link = proc.executableLink(request.pid);
    const auto executable = ExecutableFingerprints::file(link);
    if (!executable)
        return programs;
    programs.emplace_back(Source(link), request.executable, *executable);
    // Whatever runs it (a loader under any name, a runner), the program is mapped.
    const auto mappings = proc.mappings(request.pid);
    std::set<std::pair<dev_t, ino_t>> seen{{executable->device, executable->inode}};
    // The path names the mapped file unless it was deleted, or the process sees other
    // mounts than ours, where another file may have the same inode number.
    // btrfs gives each subvolume a device of its own in stat, while maps names the file
    // system's; seen through our own mounts, the path still names the mapped file.
    const bool ourMounts = sameMounts(proc, request.pid);
    const auto same = [&](const ExecutableFingerprints::File& file, const Mapping& mapping) {
        if (file.inode != mapping.inode)
            return false;
        return file.device == mapping.device || (ourMounts && onBtrfs(mapping.path));
    };
    for (const Mapping& mapping : mappings) {
        if (!mapping.executable || !seen.emplace(mapping.device, mapping.inode).second)
            continue;
        if (!mapping.deleted) {
            if (auto file = ExecutableFingerprints::file(mapping.path); file && same(*file, mapping)) {
                programs.emplace_back(Source(mapping.path, std::nullopt, true), mapping.path, *file);
                continue;
            }
        }
        const auto mapped = proc.mappedFile(request.pid, mapping);
        if (auto file = ExecutableFingerprints::file(mapped); file && same(*file, mapping)) {
            programs.emplace_back(Source(mapped, std::nullopt, true), mapping.path, *file);
            continue;
        }
        // Only root may open that: the process's memory holds what the file put there.
        const auto first = std::ranges::find_if(mappings, [&](const Mapping& other) {
            return other.device == mapping.device && other.inode == mapping.inode && other.offset == 0;
        });
        if (first == mappings.end())
            continue;
        const ExecutableFingerprints::File inMemory{mapping.device, mapping.inode, -1 - off_t(request.pid),
                                                    std::int64_t(request.startTicks)};
        programs.emplace_back(Source(proc.memory(request.pid), first->start, true), mapping.path, inMemory);
    }
    return programs;
}

// The dynamic loader this machine's programs name, as our own program's header does.
std::string systemLoader() {
    const auto image = readRegularFile("/proc/self/exe", 64 * 1024);
    if (!image || image->size() < sizeof(Elf64_Ehdr))
        return {};
    Elf64_Ehdr header{};
    std::memcpy(&header, image->data(), sizeof header);
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return {};
    for (std::uint64_t index = 0; index < header.e_phnum; ++index) {
        const std::uint64_t at = header.e_phoff + index * sizeof(Elf64_Phdr);
        if (at + sizeof(Elf64_Phdr) > image->size())
            return {};
        Elf64_Phdr segment{};
        std::memcpy(&segment, image->data() + at, sizeof segment);
        if (segment.p_type != PT_INTERP || segment.p_filesz == 0 || segment.p_filesz > 4096 ||
            segment.p_offset + segment.p_filesz > image->size())
            continue;
        const std::string path(image->data() + segment.p_offset, segment.p_filesz);
        return path.substr(0, path.find('\0'));
    }
    return {};
}

// The loader's bytes, read once; a loader is far smaller than this bound. Kept to the end:
// a worker may still read a process as the program exits.
const std::string& loaderBytes() {
    static const std::string* const bytes = [] {
        const auto loader = systemLoader();
        return new std::string(
            loader.empty() ? std::string() : readRegularFile(loader, 16 * 1024 * 1024).value_or(std::string()));
    }();
    return *bytes;
}

// Whether the file at `path` is the loader, under any name and in any place: its bytes are.
bool isLoader(const std::string& path) {
    const std::string& bytes = loaderBytes();
    if (bytes.empty())
        return false;
    // One byte more than the loader's size tells a longer file apart.
    const auto theirs = readRegularFile(path, bytes.size() + 1);
    return theirs && *theirs == bytes;
}

// The program the loader's arguments name: the first after its options; none when none.
std::optional<std::string> loadersProgram(const std::vector<std::string>& arguments) {
    // The loader's options that take a value of their own.
    static constexpr std::array<std::string_view, 7> valued{"--library-path", "--inhibit-rpath", "--audit",
                                                            "--preload", "--argv0", "--glibc-hwcaps-prepend",
                                                            "--glibc-hwcaps-mask"};
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (!argument.starts_with("--"))
            return argument.empty() ? std::nullopt : std::optional(argument);
        if (std::ranges::find(valued, argument) != valued.end())
            ++index;
    }
    return std::nullopt;
}

// The file a hidden process's argument `path` names, as a path we can open, with its program.
std::optional<std::pair<std::string, Program>> namedFile(const ProcFs& proc, uid_t uid,
                                                         const ProcessPrograms::Request& request, std::string path,
                                                         std::vector<std::string>& notes) {
    // A descriptor's path names the process's own descriptor, not ours.
    for (const std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.starts_with(prefix)) {
            int number = -1;
            const auto digits = std::string_view(path).substr(prefix.size());
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
            if (error != std::errc{} || end != digits.data() + digits.size())
                return std::nullopt;
            path = proc.descriptor(request.pid, number);
        }
    }
    std::string shown = path;
    if (!path.starts_with('/') && path.find('/') != std::string::npos) {
        // Its own working folder is hidden with it; a shell's child starts in the shell's.
        const auto stat = proc.stat(request.pid);
        if (!stat || stat->parent <= 1)
            return std::nullopt;
        const auto folder = proc.workingFolder(stat->parent);
        if (folder.empty())
            return std::nullopt;
        shown = (fs::path(folder) / path).lexically_normal().string();
        path = proc.workingFolderLink(stat->parent) + '/' + path;
    } else if (!path.starts_with('/')) {
        auto found = onPath(path);
        if (!found)
            return std::nullopt;
        path = shown = *found;
    }
    if (auto line = ProcessPrograms::makeReadable(path, shown, uid))
        notes.push_back(std::move(*line));
    const auto file = ExecutableFingerprints::file(path);
    if (!file)
        return std::nullopt;
    return std::pair(path, Program(Source(path), shown, *file));
}

std::optional<Program> namedProgram(const ProcFs& proc, uid_t uid, const ProcessPrograms::Request& request,
                                    std::vector<std::string>& notes) {
    // Hidden: its first argument is all that names a file. Whatever it names, a lie
    // can only make the process look like another program.
    auto arguments = proc.commandLine(request.pid);
    if (arguments.empty() || arguments[0].empty())
        return std::nullopt;
    // The loader runs the program its arguments name, which is the program then; a copy of
    // it deleted once started is known by the name the process still bears, its file's.
    for (int loaders = 0; loaders < 2; ++loaders) {
        auto found = namedFile(proc, uid, request, arguments[0], notes);
        const bool gone = !found && arguments[0].starts_with('/') && ::access(arguments[0].c_str(), F_OK) != 0 &&
                          fs::path(arguments[0]).filename().string().substr(0, 15) == request.comm;
        if (found && !isLoader(found->first))
            return std::move(found->second);
        const auto program = loadersProgram(arguments);
        if ((!found && !gone) || !program)
            return found ? std::optional(std::move(found->second)) : std::nullopt;
        arguments.erase(arguments.begin(), std::ranges::find(arguments, *program));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> ProcessPrograms::makeReadable(const std::string& path, const std::string& shown,
                                                         uid_t uid) {
    // A link the user puts in the file's place is opened as a link, and left alone. A
    // descriptor's own link (/proc/PID/fd/N) names the very file its process holds.
    const bool descriptor = path.starts_with("/proc/") && path.find("/fd/") != std::string::npos;
    const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC | (descriptor ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> line;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == uid && !(info.st_mode & S_IRUSR) &&
        (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))) {
        // fchmod() refuses an O_PATH descriptor; its link in /proc/self/fd reaches the same file.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::chmod(self.c_str(), (info.st_mode & 07777) | S_IRUSR) == 0)
            line = "made " + shown + " readable to its owner again, to know its program";
    }
    ::close(fd);
    return line;
}

ProcessPrograms::Found ProcessPrograms::read(const ProcFs& proc, uid_t uid, const Request& request) {
    Found found;
    if (request.hidden) {
        if (auto program = namedProgram(proc, uid, request, found.notes))
            found.programs.push_back(std::move(*program));
    } else if (!request.executable.empty()) {
        found.programs = mappedPrograms(proc, request);
        found.settled = found.programs.size() > 1 || ageOf(request.startTicks) >= kLoaderSettles;
    }
    // Read under a pid another process took meanwhile, it says nothing of this one.
    const auto after = proc.stat(request.pid);
    const bool gone = !after || after->startTicks != request.startTicks;
    if (gone)
        found.programs.clear();
    // One that ended before its arguments were read (a helper such as xterm's utempter, done
    // in a moment) named nothing because it had nothing left to name: looked at again, it is
    // gone, rather than judged as a program that cannot be read. Only an ending process, with
    // no memory left, reads with no arguments at all.
    if (request.hidden && found.programs.empty() && (gone || proc.commandLine(request.pid).empty()))
        found.settled = false;
    return found;
}

// Workers are taken on as reads are asked for.
ProcessPrograms::ProcessPrograms(ProcFs proc, uid_t uid)
    : reads_(kWorkers, [proc = std::move(proc), uid](const Request& request) { return read(proc, uid, request); }) {}

ProcessPrograms::Ticket ProcessPrograms::ask(Request request) {
    return reads_.ask(std::move(request));
}

std::optional<ProcessPrograms::Found> ProcessPrograms::take(Ticket ticket) {
    return reads_.take(ticket);
}

void ProcessPrograms::keep(const std::set<Ticket>& wanted) {
    reads_.keep(wanted);
}

void ProcessPrograms::settle() {
    reads_.settle();
}

}  // namespace kestrova
