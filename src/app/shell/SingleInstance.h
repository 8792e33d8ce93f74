#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sys/types.h>
#include <utility>

#include "platform/linux/PlacedSocket.h"

class QLocalServer;
class QLocalSocket;

namespace kestrova::app {

// One running kestrova per store: the first start takes a lock beside the store and
// listens on the store's own socket, in a folder of the user's runtime directory that only
// the user can enter; a later start hands its arguments over there and exits. The lock,
// not the socket, decides who runs, so two starts at once cannot both listen. The lock
// file names the socket for people to read; no start connects to what it names, as anyone
// may write it. A request is honoured only from a peer of the same user (SO_PEERCRED), as
// root can enter any folder; what else is known of the requester is read on a worker.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Gets a forwarded request's arguments; its answer goes back to the sender.
    using Handler = std::function<QString(const QStringList& arguments)>;
    // Reads what the handler needs to know of the requesting process, on a worker of its
    // own that owns all it reads: its program or files may lie on a mount that never
    // answers, which then holds up only that request.
    using Inquiry = std::function<std::any(qint64 process)>;

    static constexpr qint64 maxRequestBytes = 64 * 1024;

    // `path`: the socket's, empty for the user's own; `lockPath`: empty for the one
    // beside the store (or beside `path` when that is given). A path too long for a
    // socket is replaced by one in a folder of the user's own under /tmp named after it.
    explicit SingleInstance(QString path = {}, QString lockPath = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // "<runtime folder>/kestrova/instance.sock"; "instance-$KESTROVA_INSTANCE.sock" when
    // that is set, and a name of the store's own when KESTROVA_HOME chose another store.
    static QString defaultPath();
    // "instance.lock" (with the same suffix) in the store's folder.
    static QString defaultLockPath();
    // $XDG_RUNTIME_DIR; without it the session's own /run/user/UID when it is ours.
    static QString runtimeFolder();

    // Listens when no other instance holds the lock; false when one does (error() empty),
    // or when this one could not listen (error() says why).
    bool listen();
    QString error() const { return error_; }
    // What listen() had to mend on the way (a folder moved aside, another place taken),
    // one line each, for the log once there is one.
    QStringList takeNotes() { return std::exchange(notes_, {}); }
    // The socket this instance listens on.
    QString socketPath() const { return path_; }
    QString lockPath() const { return lockPath_; }

    // Lets go of a lock a process other than a running kestrova holds (no socket answers
    // behind it): the lock file is removed, so the next listen() takes a fresh one.
    // `holder`: the process that answered behind it, if one did.
    bool replaceHeldLock(qint64 holder = 0);
    // Whether this instance put aside a lock `holder` answered behind before.
    bool setAsideBefore(qint64 holder) const { return holder > 0 && setAside_.contains(holder); }
    // Whether the socket at its place is still the one this instance listens on.
    bool listensThere() const;
    // Whether the store's socket accepts a connection.
    bool answersThere() const;
    // The process listening at the store's socket, asked nothing; 0 for none.
    qint64 listener() const;
    // Whether some process holds the lock now (tried without keeping it).
    bool lockHeld() const;
    // The process that holds the lock when it runs Kestrova and is not stopped, read from
    // what the kernel says of the lock and the process; 0 otherwise. One that takes no
    // connection at the store's socket listens elsewhere (started with another runtime
    // folder): it enforces all the same, and a start does not put it aside.
    qint64 kestrovaHolding() const;
    // Whether the lock file at its place is still the one this instance holds.
    bool stillHolds() const;

    // What one look at the lock file's and the socket's places found.
    struct HoldLook {
        bool stillHolds = false;
        bool listensThere = false;
        bool lockHeld = false;  // looked at only when the lock file is no longer ours
        // Where the lock is still ours and the socket is not: one made again at its place
        // (a descriptor, or why none could be), for keepReachable(). A socket made on the
        // worker too: a mount may answer a look at once and hold what makes a file.
        std::optional<PlacedSocket> remade;
    };
    // The last look, once it has landed; a new one starts on a worker when none is under
    // way. Either place may lie on a mount that never answers, and the caller's thread is
    // the one that enforces, so it never looks itself: a look held for good holds up only
    // its worker, and no other starts behind it. A look from before the instance let go,
    // or changed its socket, is dropped.
    std::optional<HoldLook> lookAtHold();
    // Listens on the socket `look` made again; whether it does. Notes say what happened.
    bool keepReachable(HoldLook& look);
    // Stops listening and lets the lock go, for a copy that takes over.
    void release();

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    void setInquiry(Inquiry inquiry) { inquiry_ = std::move(inquiry); }
    // The process id of the request being handled (for the handler to ask about), and
    // what the inquiry found of it.
    qint64 requester() const { return sender_; }
    const std::any& requesterFacts() const { return senderFacts_; }
    // Requests from other users' processes turned away so far.
    int refusedPeers() const { return refused_; }

    enum class Failure { notListening, noAnswer };
    // Hands `arguments` to the instance holding the lock, at the store's socket; the answer, or why none came: no Kestrova listening within `connectMs` (a
    // holder that runs neither this program nor the installed one, or is stopped, counts
    // as none, whatever it answers, and so does one that does not hold this store's lock
    // file open: a Kestrova of another store), or no answer within `timeoutMs` once
    // connected.
    struct Forwarded {
        std::optional<QString> answer;
        Failure failure = Failure::notListening;
        // What a holder that is no Kestrova answered in a moment: nothing to act on but
        // a hand-over, which only lets this start wait for the lock.
        std::optional<QString> strangerAnswer = {};
        // The process that took the connection, if one did.
        qint64 holder = 0;
        // The holder is stopped (SIGSTOP, or a tracer): asked nothing, whatever it runs.
        bool stopped = false;
    };
    Forwarded forwardToRunning(const QStringList& arguments, int connectMs = 10000,
                               int timeoutMs = 20000) const;

    // Hands `arguments` to the instance listening at `path` and waits for its answer; none
    // when no instance answered within `timeoutMs` (long enough for one that is still
    // starting: it listens before it builds its backends).
    static std::optional<QString> forward(const QString& path, const QStringList& arguments,
                                          int timeoutMs = 10000);

private:
    void accept();
    void read(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const QStringList& arguments, qint64 process,
                const std::any& facts);
    // The folder the socket goes in, mended or replaced when it is not ours; empty when
    // there is none to be had.
    QString ownSocketFolder(const QString& wanted);
    bool listenAt(const QString& path);

    QString path_;
    QString lockPath_;
    int lock_ = -1;
    QLocalServer* server_ = nullptr;
    Handler handler_;
    Inquiry inquiry_;
    std::any senderFacts_;
    int refused_ = 0;
    qint64 sender_ = 0;
    QString error_;
    QStringList notes_;
    std::pair<dev_t, ino_t> socketFile_{};  // the socket this instance put at its place
    std::pair<dev_t, ino_t> lockFile_{};    // the lock file this instance holds
    struct Looking;
    std::shared_ptr<Looking> looking_;
    // Counts the times the lock or the socket changed hands: a look taken before is stale.
    std::uint64_t holdGeneration_ = 0;
    std::set<qint64> setAside_;
};

}  // namespace kestrova::app
