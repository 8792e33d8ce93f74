#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/linux/ProcFs.h"

namespace kestrova {

// Where Flatpak and Snap keep what they installed, and whether a process claiming to
// be a sandboxed application runs one of that application's files. A sandbox's own
// word (its /.flatpak-info, the name of its scope) is anyone's to write: a user
// namespace and a bind mount make both. The file the process runs is not.
class SandboxInstalls {
public:
    // `flatpak`: installation folders (holding app/ and runtime/); `snap`: where snaps
    // are mounted.
    SandboxInstalls(std::vector<std::filesystem::path> flatpak, std::filesystem::path snap);
    // /var/lib/flatpak, the user's own installation and /snap.
    static SandboxInstalls fromSystem();

    enum class Verdict {
        foreign,    // not a file of that application as installed
        installed,  // one of its files, or its runtime's
        sealed,     // one of them, and root owns it: no user wrote its bytes
    };
    Verdict flatpak(const ProcFs& proc, ProcessId pid, const std::string& id) const;
    // `id` as a snap's scope names it: "<snap>_<app>".
    Verdict snap(const ProcFs& proc, ProcessId pid, const std::string& id) const;

private:
    std::vector<std::filesystem::path> flatpakFiles(const std::string& id) const;

    std::vector<std::filesystem::path> flatpak_;
    std::filesystem::path snap_;
};

}  // namespace kestrova
