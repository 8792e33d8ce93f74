#include "platform/qt/SocketFilterLink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace kestrova {

SocketFilterLink::SocketFilterLink(std::filesystem::path socket, FilterSocket::DaemonPeer daemon,
                                   Log log, std::chrono::milliseconds reconnectDelay,
                                   QObject* parent, std::chrono::milliseconds firstRetry)
    : QObject(parent),
      socket_(std::move(socket)),
      daemon_(std::move(daemon)),
      log_(std::move(log)),
      reconnectDelay_(reconnectDelay),
      retry_(firstRetry, reconnectDelay) {}

SocketFilterLink::~SocketFilterLink() {
    close();
}

void SocketFilterLink::connect() {
    wanted_ = true;
    if (fd_ >= 0) {
        return;
    }
    std::string error;
    bool gone = false;
    // On the main thread: a service whose backlog others keep full is waited on briefly,
    // then tried again soon; one that is gone, after the reconnect delay.
    const int fd = FilterSocket::open(socket_, daemon_, true, error, gone,
                                      std::chrono::milliseconds(500));
    if (fd < 0) {
        problem("web filter link: " + error);
        close();
        if (gone) {
            retry_.succeeded();
            again(reconnectDelay_);
        } else {
            again(retry_.failed());
        }
        return;
    }
    fd_ = fd;
    ++connections_;
    decoder_ = FilterProtocol::FrameDecoder();
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readable(); });
    // The greeting is a few bytes on a fresh socket: it fits the buffer at once.
    const auto hello = FilterProtocol::encode(FilterProtocol::Hello{});
    if (send(fd_, hello->data(), hello->size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(hello->size())) {
        problem(std::string("web filter link: ") + std::strerror(errno));
        dropped();
    }
}

void SocketFilterLink::disconnect() {
    wanted_ = false;
    close();
}

void SocketFilterLink::close() {
    up_ = false;
    notifier_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void SocketFilterLink::readable() {
    std::array<char, 16 * 1024> chunk{};
    const ssize_t n = recv(fd_, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (n <= 0) {
        if (n < 0) {
            problem(std::string("web filter link: ") + std::strerror(errno));
        }
        dropped();
        return;
    }
    const auto payloads =
        decoder_.feed(std::string_view(chunk.data(), static_cast<std::size_t>(n)));
    for (const auto& payload : payloads) {
        const auto message = FilterProtocol::decode(payload);
        if (!message) {
            continue;
        }
        if (std::holds_alternative<FilterProtocol::HelloReply>(*message)) {
            log_("web filter link up");
            up_ = true;
            lastProblem_.clear();
            retry_.succeeded();
            if (onUp_) {
                const auto handler = onUp_;
                handler();
            }
        } else if (const auto* blocked = std::get_if<FilterProtocol::Blocked>(&*message)) {
            if (onBlocked_) {
                // The handler may disconnect the link: nothing of it is touched after.
                const auto handler = onBlocked_;
                handler(blocked->host, blocked->app);
            }
        }
        if (fd_ < 0) {
            return;
        }
    }
    if (decoder_.failed()) {
        problem("web filter link: the filter service sent a broken frame");
        dropped();
    }
}

void SocketFilterLink::problem(const std::string& line) {
    // A service that stays away would otherwise write the same line every few seconds and
    // push everything else out of the diagnostic log.
    if (line != lastProblem_) {
        log_(line);
        lastProblem_ = line;
    }
}

void SocketFilterLink::dropped() {
    const bool wasUp = up_;
    close();
    again(reconnectDelay_);
    if (wasUp && wanted_ && onDown_) {
        const auto handler = onDown_;
        handler();
    }
}

void SocketFilterLink::again(std::chrono::milliseconds delay) {
    if (!wanted_) {
        return;
    }
    QTimer::singleShot(delay, this, [this] {
        if (wanted_ && fd_ < 0) {
            connect();
        }
    });
}

}  // namespace kestrova
