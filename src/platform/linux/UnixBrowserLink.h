#pragma once

#include <map>
#include <memory>
#include <string>

#include "ports/BrowserLink.h"

namespace kestrova {

// The browser link on a Unix socket. Only peers of this user are served (SO_PEERCRED);
// others are closed at once. Every read and write is non-blocking and bounded: a frame
// over the limit, or a peer that stops reading, ends its connection.
class UnixBrowserLink final : public BrowserLink {
public:
    // Listens at `path`, replacing a stale socket file; check listening().
    explicit UnixBrowserLink(std::string path);
    ~UnixBrowserLink() override;
    UnixBrowserLink(const UnixBrowserLink&) = delete;
    UnixBrowserLink& operator=(const UnixBrowserLink&) = delete;

    bool listening() const { return listener_ >= 0; }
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
    // The connections it added.
    std::vector<BrowserConnection> accept(std::vector<BrowserLinkEvent>& events);
    bool read(BrowserConnection id, Peer& peer, std::vector<BrowserLinkEvent>& events);
    bool flush(Peer& peer);
    void drop(BrowserConnection id, std::vector<BrowserLinkEvent>* events);

    std::string path_;
    int listener_ = -1;
    int epoll_ = -1;
    int refused_ = 0;
    BrowserConnection next_ = 1;
    std::map<BrowserConnection, std::unique_ptr<Peer>> peers_;
    std::vector<BrowserLinkEvent> pending_;  // ends noticed while sending
};

}  // namespace kestrova
