#include "app/shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QVariant>
#include <algorithm>
#include <cerrno>

namespace kestrova::app {

namespace {

bool sameUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                   &credentials, &size) != 0) {
        return false;
    }
    return credentials.uid == getuid();
}

// A frame: a 32-bit length, then a QDataStream of the value.
template <typename T>
QByteArray frame(const T& value) {
    QByteArray body;
    QDataStream bodyStream(&body, QIODevice::WriteOnly);
    bodyStream << value;
    QByteArray framed;
    QDataStream lengthStream(&framed, QIODevice::WriteOnly);
    lengthStream << static_cast<quint32>(body.size());
    return framed + body;
}

// The body of a complete frame at the front of `buffer`, taken out of it; none while
// it is incomplete. `tooLong` is set for a frame over the limit.
std::optional<QByteArray> takeFrame(QByteArray& buffer, bool& tooLong) {
    if (buffer.size() < 4) {
        return std::nullopt;
    }
    quint32 length = 0;
    QDataStream lengthStream(buffer.left(4));
    lengthStream >> length;
    if (length > SingleInstance::maxRequestBytes) {
        tooLong = true;
        return std::nullopt;
    }
    if (buffer.size() < 4 + static_cast<qsizetype>(length)) {
        return std::nullopt;
    }
    auto body = buffer.mid(4, length);
    buffer.remove(0, 4 + length);
    return body;
}

// The folder made if missing; true when it is a folder of ours that only we can enter.
bool ownFolder(const QString& path) {
    const QByteArray folder = QFile::encodeName(path);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat status {};
    if (::lstat(folder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != getuid()) {
        return false;
    }
    return (status.st_mode & 0077) == 0 || ::chmod(folder.constData(), 0700) == 0;
}

}  // namespace

SingleInstance::SingleInstance(QString path, QObject* parent)
    : QObject(parent), path_(path.isEmpty() ? defaultPath() : std::move(path)) {}

SingleInstance::~SingleInstance() {
    if (lock_ >= 0) {
        ::close(lock_);
    }
}

QString SingleInstance::defaultPath() {
    QString name = QStringLiteral("instance");
    // Tests run instances of their own beside the user's.
    if (const auto suffix = qEnvironmentVariable("KESTROVA_INSTANCE"); !suffix.isEmpty()) {
        name += QLatin1Char('-') + suffix;
    }
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/kestrova/") + name + QStringLiteral(".sock");
}

bool SingleInstance::listen() {
    if (!ownFolder(QFileInfo(path_).path())) {
        return false;
    }
    const QByteArray lockPath = QFile::encodeName(path_ + QStringLiteral(".lock"));
    lock_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Held until this process ends, however it ends.
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        if (lock_ >= 0) {
            ::close(lock_);
            lock_ = -1;
        }
        return false;
    }
    // A socket left by an instance that was killed.
    QLocalServer::removeServer(path_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (auto* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            ++refused_;
            socket->abort();
            continue;
        }
        socket->setProperty("buffer", QByteArray());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    auto buffer = socket->property("buffer").toByteArray() + socket->readAll();
    bool tooLong = false;
    const auto body = takeFrame(buffer, tooLong);
    if (tooLong) {
        socket->abort();
        return;
    }
    socket->setProperty("buffer", buffer);
    if (!body) {
        return;
    }
    QStringList arguments;
    QDataStream stream(*body);
    stream >> arguments;
    const QString answer = handler_ ? handler_(arguments) : QString();
    socket->write(frame(answer));
    socket->disconnectFromServer();
}

std::optional<QString> SingleInstance::forward(const QString& path, const QStringList& arguments,
                                               int timeoutMs) {
    QLocalSocket socket;
    // The instance holding the lock may not listen yet: ask again until the time is up.
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        socket.connectToServer(path);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            break;
        }
        if (deadline.hasExpired()) {
            return std::nullopt;
        }
        socket.abort();
        QThread::msleep(50);
    }
    socket.write(frame(arguments));
    if (!socket.waitForBytesWritten(timeoutMs)) {
        return std::nullopt;
    }
    QByteArray buffer;
    bool tooLong = false;
    while (true) {
        if (const auto body = takeFrame(buffer, tooLong)) {
            QString answer;
            QDataStream stream(*body);
            stream >> answer;
            return answer;
        }
        if (tooLong || !socket.waitForReadyRead(timeoutMs)) {
            return std::nullopt;
        }
        buffer += socket.readAll();
    }
}

}  // namespace kestrova::app
