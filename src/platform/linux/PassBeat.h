#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace kestrova {

// When the running Kestrova's enforcement pass last completed, for `kestrova status` to
// read without asking it: a thread of its own writes the moment to a small file each second
// and holds the file's lock while it runs, so that a pass held on the main thread still
// shows, and a file left by a Kestrova that ended says nothing. The file may lie where a
// program of the user's could hold it: only that thread waits on it.
class PassBeat {
public:
    explicit PassBeat(std::string path);
    // A thread held on the file is left behind.
    ~PassBeat();
    PassBeat(const PassBeat&) = delete;
    PassBeat& operator=(const PassBeat&) = delete;

    // A pass completed just now.
    void completed();
    // Since the last pass completed, or since the start before the first.
    std::chrono::milliseconds sinceCompleted() const;

    // Since the pass of the Kestrova writing `path` last completed; none when no Kestrova
    // holds it.
    static std::optional<std::chrono::milliseconds> read(const std::string& path);
    // The file beside an instance's socket: "<name>.sock" becomes "<name>.pass".
    static std::string besideSocket(const std::string& socketPath);

    // Longer than a pass ever takes: the pass is behind.
    static constexpr std::chrono::seconds kBehindAfter{5};

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace kestrova
