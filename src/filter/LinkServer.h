#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/filter/FilterProtocol.h"
#include "filter/PeerCheck.h"

namespace kestrova {

// The daemon's end of the message link: a Unix socket that admits only the installed
// application of the configured user, answers its greeting, hands its other messages to
// the daemon and sends it the reports. Nothing a peer does can stall the daemon: every
// socket is non-blocking, every buffer bounded, and a peer that reads too slowly or sends
// a broken frame is dropped.
class LinkServer {
public:
    // Answers one payload with a payload to send back, or none.
    using Handler = std::function<std::optional<std::string>(const std::string& payload)>;
    using Log = std::function<void(const std::string& line)>;

    static constexpr std::size_t maxPeers = 16;
    static constexpr std::size_t maxPending = 1 << 20;  // unsent bytes per peer

    LinkServer(PeerPolicy policy, Handler handler, Log log);
    ~LinkServer();
    LinkServer(const LinkServer&) = delete;
    LinkServer& operator=(const LinkServer&) = delete;

    // Anyone may connect; the peer check decides who stays.
    bool listen(const std::filesystem::path& path, std::string& error);
    // Readable when something waits to be handled by process().
    int fd() const { return epoll_; }
    void process();

    // Sends the message to every admitted peer.
    void broadcast(const FilterProtocol::Message& message);
    std::size_t peers() const { return peers_.size(); }

private:
    struct Peer {
        FilterProtocol::FrameDecoder decoder{FilterProtocol::maxFrameSize};
        std::string pending;
        bool writing = false;
    };

    void acceptAll();
    void read(int fd);
    void send(int fd, const std::string& frame);
    void flush(int fd);
    void drop(int fd, const std::string& why);
    void watch(int fd, bool writing);

    PeerPolicy policy_;
    Handler handler_;
    Log log_;
    std::filesystem::path path_;
    int epoll_ = -1;
    int listener_ = -1;
    std::map<int, Peer> peers_;
};

}  // namespace kestrova
