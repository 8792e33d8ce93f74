#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace kestrova::app {

// One running kestrova per user: the first start takes a lock and listens on a socket
// in a folder of the user's runtime directory that only the user can enter; a later
// start hands its arguments over and exits. The lock, not the socket, decides who runs,
// so two starts at once cannot both listen, and no other user can take the place first.
// A request is still honoured only from a peer of the same user (SO_PEERCRED), as root
// can enter any folder.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Gets a forwarded request's arguments; its answer goes back to the sender.
    using Handler = std::function<QString(const QStringList& arguments)>;

    static constexpr qint64 maxRequestBytes = 64 * 1024;

    // `path`: the socket's; empty for the user's own.
    explicit SingleInstance(QString path = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/kestrova/instance.sock"; "instance-$KESTROVA_INSTANCE.sock" when
    // that is set.
    static QString defaultPath();

    // Listens when no other instance holds the lock; false when one does, or when the
    // socket's folder is not the user's own.
    bool listen();
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Requests from other users' processes turned away so far.
    int refusedPeers() const { return refused_; }

    // Hands `arguments` to the running instance and waits for its answer; none when no
    // instance answered within `timeoutMs` (long enough for one that is still starting:
    // it listens before it builds its backends).
    static std::optional<QString> forward(const QString& path, const QStringList& arguments,
                                          int timeoutMs = 10000);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString path_;
    int lock_ = -1;
    QLocalServer* server_ = nullptr;
    Handler handler_;
    int refused_ = 0;
};

}  // namespace kestrova::app
