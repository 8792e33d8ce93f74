#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QThreadPool>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/filter/FilterProtocol.h"
#include "foundation/RetryWait.h"
#include "ports/FilterLink.h"
#include "platform/linux/FilterSocket.h"

namespace kestrova {

// The message link over the filter service's Unix socket. Connects only to the service
// itself (root, its installed executable), greets it, and while wanted reconnects
// `reconnectDelay` after every drop. A service that is there but busy (others keep its
// backlog full) is tried again sooner: after `firstRetry`, then twice as long each time, up
// to `reconnectDelay`. Lives on one thread with an event loop: reports are read there and
// handed to `onBlocked` there. That thread never waits on the service: the connect runs on a
// thread of the link's own, and the one write (the greeting) never blocks.
class SocketFilterLink final : public QObject, public FilterLink {
    Q_OBJECT

public:
    using Log = std::function<void(const std::string& line)>;

    SocketFilterLink(std::filesystem::path socket, FilterSocket::DaemonPeer daemon, Log log,
                     std::chrono::milliseconds reconnectDelay = std::chrono::seconds(5),
                     QObject* parent = nullptr,
                     std::chrono::milliseconds firstRetry = std::chrono::milliseconds(100));
    ~SocketFilterLink() override;

    void setOnBlocked(Blocked handler) override { onBlocked_ = std::move(handler); }
    void setOnUp(std::function<void()> handler) override { onUp_ = std::move(handler); }
    void setOnDown(std::function<void()> handler) override { onDown_ = std::move(handler); }
    void connect() override;
    void disconnect() override;
    bool wanted() const override { return wanted_; }

    bool connected() const { return fd_ >= 0; }
    // A connect is under way, off this thread.
    bool connecting() const { return connecting_; }
    // Connections made so far.
    int connections() const { return connections_; }

private:
    struct Attempt;
    void opened(Attempt& attempt);
    void readable();
    void dropped();
    // Tries again after `delay`, while still wanted and unconnected.
    void again(std::chrono::milliseconds delay);
    // Logs a failure, unless it is the one logged last since the link was up.
    void problem(const std::string& line);
    void close();

    std::filesystem::path socket_;
    FilterSocket::DaemonPeer daemon_;
    Log log_;
    std::chrono::milliseconds reconnectDelay_;
    RetryWait<std::chrono::milliseconds> retry_;  // after a busy attempt
    Blocked onBlocked_;
    std::function<void()> onUp_;
    std::function<void()> onDown_;
    bool up_ = false;  // the service answered this connection's greeting
    bool wanted_ = false;
    bool connecting_ = false;
    int fd_ = -1;
    int connections_ = 0;
    std::string lastProblem_;
    std::unique_ptr<QSocketNotifier> notifier_;
    FilterProtocol::FrameDecoder decoder_;
    // Last, so it is gone first: its destructor waits for an attempt under way, whose answer
    // is then dropped with this object.
    QThreadPool connector_;
};

}  // namespace kestrova
