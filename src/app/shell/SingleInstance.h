#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace kestrova::app {

// One running kestrova per user: the first start listens on a socket in the abstract
// namespace named with the user's id; a later start hands its arguments over and
// exits. The abstract namespace has no file permissions, so a request is honoured
// only from a peer of the same user (SO_PEERCRED).
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Gets a forwarded request's arguments; its answer goes back to the sender.
    using Handler = std::function<QString(const QStringList& arguments)>;

    static constexpr qint64 maxRequestBytes = 64 * 1024;

    // `name`: empty for the user's own.
    explicit SingleInstance(QString name = {}, QObject* parent = nullptr);

    // "kestrova-<uid>", followed by "-" and $KESTROVA_INSTANCE when that is set.
    static QString defaultName();

    // Listens when no other instance does; false when one already listens.
    bool listen();
    void setHandler(Handler handler) { handler_ = std::move(handler); }
    // Requests from other users' processes turned away so far.
    int refusedPeers() const { return refused_; }

    // Hands `arguments` to the running instance and waits for its answer; none when no
    // instance answered within `timeoutMs` (long enough for one that is still starting:
    // it listens before it builds its backends).
    static std::optional<QString> forward(const QString& name, const QStringList& arguments,
                                          int timeoutMs = 10000);

private:
    void accept();
    void read(QLocalSocket* socket);

    QString name_;
    QLocalServer* server_ = nullptr;
    Handler handler_;
    int refused_ = 0;
};

}  // namespace kestrova::app
