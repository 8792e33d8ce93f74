#include "app/shell/SingleInstance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>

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

}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(name.isEmpty() ? defaultName() : std::move(name)) {}

QString SingleInstance::defaultName() {
    auto name = QStringLiteral("kestrova-%1").arg(getuid());
    // Tests run instances of their own beside the user's.
    if (const auto suffix = qEnvironmentVariable("KESTROVA_INSTANCE"); !suffix.isEmpty()) {
        name += QLatin1Char('-') + suffix;
    }
    return name;
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    // Abstract: binding is atomic, so of two starts at once exactly one listens, and no
    // file is left behind to clean up.
    server_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server_->listen(name_)) {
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

std::optional<QString> SingleInstance::forward(const QString& name, const QStringList& arguments,
                                               int timeoutMs) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) {
        return std::nullopt;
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
