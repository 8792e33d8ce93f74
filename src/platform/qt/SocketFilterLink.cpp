#include "platform/qt/SocketFilterLink.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace kestrova {

SocketFilterLink::SocketFilterLink(std::filesystem::path socket, FilterSocket::DaemonPeer daemon,
                                   Log log, std::chrono::milliseconds reconnectDelay,
                                   QObject* parent, std::chrono::milliseconds firstRetry)
    : QObject(parent),
      socket_(std::move(socket)),
      daemon_(std::move(daemon)),
      log_(std::move(log)),
      reconnectDelay_(reconnectDelay),
      retry_(firstRetry, reconnectDelay) {
    connector_.setMaxThreadCount(1);
}

// A connect's outcome; a socket nobody took is closed with it.
struct SocketFilterLink::Attempt {
    int fd = -1;
    std::string error;
    bool gone = false;

    Attempt() = default;
    Attempt(const Attempt&) = delete;
    Attempt& operator=(const Attempt&) = delete;
    ~Attempt() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

SocketFilterLink::~SocketFilterLink() {
    close();
}

void SocketFilterLink::connect() {
    wanted_ = true;
    if (fd_ >= 0 || connecting_) {
        return;
    }
    connecting_ = true;
    // A service whose backlog others keep full is waited on in the kernel's queue, in turn,
    // briefly, then tried again soon; one that is gone, after the reconnect delay.
    connector_.start([this, socket = socket_, daemon = daemon_] {
        auto attempt = std::make_shared<Attempt>();
        attempt->fd = FilterSocket::open(socket, daemon, true, attempt->error, attempt->gone,
                                         std::chrono::milliseconds(500));
        // Dropped, socket closed, if this object is gone by then.
        QMetaObject::invokeMethod(
            this, [this, attempt] { opened(*attempt); }, Qt::QueuedConnection);
    });
}

void SocketFilterLink::opened(Attempt& attempt) {
    connecting_ = false;
    if (!wanted_ || fd_ >= 0) {
        return;  // unwanted meanwhile: the attempt's socket closes with it
    }
    if (attempt.fd < 0) {
        problem("web filter link: " + attempt.error);
        if (attempt.gone) {
            retry_.succeeded();
            again(reconnectDelay_);
        } else {
            again(retry_.failed());
        }
        return;
    }
    fd_ = std::exchange(attempt.fd, -1);
    ++connections_;
    decoder_ = FilterProtocol::FrameDecoder();
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readable(); });
    // The greeting is a few bytes on a fresh socket: it fits the buffer at once, and the
    // socket does not block, so a full one is a failure rather than a wait.
    const auto hello = FilterProtocol::encode(FilterProtocol::Hello{});
    if (send(fd_, hello->data(), hello->size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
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
