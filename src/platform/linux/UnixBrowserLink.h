#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>

#include "platform/linux/PlacedSocket.h"
#include "ports/BrowserLink.h"

namespace kestrova {

// The browser link on a Unix socket. Only peers of this user are served (SO_PEERCRED);
// others are closed at once. Every read and write is non-blocking and bounded: a frame
// over the limit, or a peer that stops reading, ends its connection.
class UnixBrowserLink final : public BrowserLink {
public:
    // Listens at `path`, replacing what is there; check listening(). It removes the path
    // when it ends only while the path still names its own socket, so a copy that ends
    // never takes the socket of the copy after it.
    explicit UnixBrowserLink(std::string path);
    ~UnixBrowserLink() override;
    UnixBrowserLink(const UnixBrowserLink&) = delete;
    UnixBrowserLink& operator=(const UnixBrowserLink&) = delete;

    bool listening() const { return listener_ >= 0; }
    // Why it does not listen, when it does not.
    const std::string& error() const { return error_; }
    // Listens again when nothing is at its path any more (removed by hand, or by a copy
    // that predates this rule); whether it did. A socket another copy put there is left
    // to that copy.
    bool keepServed();
    // How long keepServed waits for its look at the path before leaving it to land later.
    static constexpr std::chrono::seconds kLookBound{1};
    const std::string& path() const { return path_; }
    // Peers refused for their uid since the start.
    int refusedPeers() const { return refused_; }

    int eventDescriptor() const override { return epoll_; }
    std::vector<BrowserLinkEvent> takeEvents() override;
    bool send(BrowserConnection connection, std::string_view payload) override;

    // What one connection may have queued for writing before it is dropped.
    static constexpr std::size_t maxQueued = 256 * 1024;

private:
    struct Peer;
    struct Look;
    bool listen();
    bool take(PlacedSocket placed);
    bool placedHere() const;
    // The connections it added.
    std::vector<BrowserConnection> accept(std::vector<BrowserLinkEvent>& events);
    bool read(BrowserConnection id, Peer& peer, std::vector<BrowserLinkEvent>& events);
    bool flush(Peer& peer);
    void drop(BrowserConnection id, std::vector<BrowserLinkEvent>* events);

    std::string path_;
    int listener_ = -1;
    int epoll_ = -1;
    int refused_ = 0;
    std::string error_;
    std::pair<dev_t, ino_t> placed_{};  // the socket this link put at its path
    BrowserConnection next_ = 1;
    std::map<BrowserConnection, std::unique_ptr<Peer>> peers_;
    std::vector<BrowserLinkEvent> pending_;  // ends noticed while sending
    std::shared_ptr<Look> look_;
};

}  // namespace kestrova
