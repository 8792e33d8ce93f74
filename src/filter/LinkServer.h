#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/filter/FilterProtocol.h"
#include "filter/LogThrottle.h"
#include "filter/PeerCheck.h"
#include "filter/RefusedPeers.h"

namespace kestrova {

// The daemon's end of the message link: a Unix socket that admits only the installed
// application of the configured user, answers its greeting, hands its other messages to
// the daemon and sends it the reports. Nothing a peer does can stall the daemon: every
// socket is non-blocking, every buffer bounded, a peer that reads too slowly, sends a
// broken frame or takes too long over one is dropped, and the log hears of refused and
// dropped peers at most once per interval. Used from one thread only.
class LinkServer {
public:
    // Answers one payload with a payload to send back, or none.
    using Handler = std::function<std::optional<std::string>(const std::string& payload)>;
    using Log = std::function<void(const std::string& line)>;
    using Clock = std::chrono::steady_clock;

    struct Settings {
        // A frame must be whole this long after its first byte, and a peer that has not
        // greeted must send something at least this often.
        Clock::duration frameTimeout;
        // At most one line about refused peers, and one about dropped peers, per interval.
        Clock::duration logInterval;
        std::function<Clock::time_point()> now;
    };
    // 5 s to finish a frame, a line per kind every 10 s, the steady clock.
    static Settings defaults();

    static constexpr std::size_t maxPeers = 16;
    // Peers checked per second at most, evenly: the application needs a handful, and new
    // programs connecting in a loop cost the daemon no more than these. Past a burst the
    // listener rests only until the next one is due (a millisecond), never a whole second.
    // A program refused a moment ago is refused again on its pid alone and spends none of
    // these: the backlog its crowd of connections fills is emptied as fast as it fills, so
    // the application's connection, which the kernel queues behind it, is reached in moments
    // however many connect.
    static constexpr std::size_t maxAcceptsPerSecond = 1000;
    static constexpr std::size_t acceptBurst = 32;
    // Connections taken in one turn at most, before the peers' messages are read again.
    static constexpr std::size_t acceptsPerTurn = 256;
    static constexpr int backlog = 64;
    // Unsent bytes per peer: room for the largest answer and the reports behind it.
    static constexpr std::size_t maxPending = FilterProtocol::maxFrameSize + (1 << 20);

    LinkServer(PeerPolicy policy, Handler handler, Log log, Settings settings = defaults());
    ~LinkServer();
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    // Only `owner` (and root) can connect: the socket file is theirs with mode 0600 from the
    // moment it appears at `path`, being made in a folder only its maker can enter and then
    // moved into place. The peer check decides who of them stays.
    bool listen(const std::filesystem::path& path, uid_t owner, std::string& error);
    // Readable when something waits to be handled by process().
    int fd() const { return epoll_; }
    // Handles what waits, then drops the peers whose time is up.
    void process();
    // Milliseconds until process() has a peer to drop or a log line to write though fd()
    // stays quiet; -1 when nothing is due.
    int timeout() const;

    // Sends the message to every admitted peer.
    void broadcast(const FilterProtocol::Message& message);
    std::size_t peers() const { return peers_.size(); }

private:
    struct Peer {
        FilterProtocol::FrameDecoder decoder{FilterProtocol::maxFrameSize};
        std::string pending;
        bool writing = false;
        bool greeted = false;
        std::uint64_t order = 0;       // of admission: the oldest gives way to a newer one
        Clock::time_point quietSince;  // admission or the last whole message
        std::optional<Clock::time_point> frameSince;  // first byte of an unfinished frame
    };

    void acceptAll();
    // Checks an accepted connection against the policy: admits or refuses it.
    void check(int fd);
    // Stops or starts watching the listener.
    void listenFor(bool connections);
    void admit(int fd);
    void read(int fd);
    void receive(int fd, const std::string& payload);
    void refuseRules(int fd);
    void send(int fd, const std::string& frame);
    void flush(int fd);
    void drop(int fd, const std::string& why);
    void watch(int fd, bool writing);
    void expire();
    std::optional<Clock::time_point> deadline(const Peer& peer) const;
    void note(LogThrottle& throttle, const std::string& line);

    PeerPolicy policy_;
    Handler handler_;
    Log log_;
    Settings settings_;
    LogThrottle refusals_;
    LogThrottle drops_;
    RefusedPeers refused_;
    std::filesystem::path path_;
    int epoll_ = -1;
    int listener_ = -1;
    std::map<int, Peer> peers_;
    std::uint64_t admitted_ = 0;
    // Accepts allowed now, refilled at maxAcceptsPerSecond up to acceptBurst.
    Clock::duration acceptCredit_ = fullCredit();
    std::optional<Clock::time_point> creditSince_;
    bool listening_ = true;

    static constexpr Clock::duration acceptInterval() {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
               static_cast<Clock::rep>(maxAcceptsPerSecond);
    }
    static constexpr Clock::duration fullCredit() {
        return acceptInterval() * static_cast<Clock::rep>(acceptBurst);
    }
    void refill();
};

}  // namespace kestrova
