#include "app/shell/SingleInstance.h"

#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <sys/un.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/linux/InstalledPaths.h"
#include "platform/linux/RegularFile.h"
#include "platform/linux/SqliteDefaultsStore.h"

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

using FileNode = std::pair<dev_t, ino_t>;

// Whether `path` names the file `node` (not following a link).
bool namesFile(const std::string& path, FileNode node) {
    struct stat there {};
    return ::lstat(path.c_str(), &there) == 0 && FileNode{there.st_dev, there.st_ino} == node;
}

// Whether some process holds the lock file at `path` now (tried without keeping it).
bool lockHeldAt(const std::string& path) {
    const int fd = openRegularFile(path, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

qint64 peerProcess(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                   &credentials, &size) != 0) {
        return 0;
    }
    return credentials.pid;
}

// The file a process runs, as its link reads: "/usr/bin/kestrova", or with " (deleted)"
// after it once the file was replaced.
std::string linkOf(const std::filesystem::path& link) {
    std::error_code error;
    const auto target = std::filesystem::read_symlink(link, error);
    return error ? std::string() : target.string();
}

// The attributes of the file at `path` as the kernel has them, never asked of its file
// system: a program the answering process chose may lie on a mount that never answers (FUSE).
std::optional<struct statx> cachedAttributes(const std::filesystem::path& path) {
    struct statx attributes {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_DONT_SYNC, STATX_INO | STATX_UID | STATX_MODE,
                &attributes) != 0) {
        return std::nullopt;
    }
    return attributes;
}

bool sameFile(const std::optional<struct statx>& one, const std::optional<struct statx>& other) {
    return one && other && one->stx_dev_major == other->stx_dev_major &&
           one->stx_dev_minor == other->stx_dev_minor && one->stx_ino == other->stx_ino;
}

// Whether `process` runs Kestrova: this very program, or the installed one, or either as it
// was before an upgrade or a new build replaced its file. Only root can put a file at the
// installed path, so a replaced one there was the package's; this program's own place is
// the user's, who could put anything there anyway.
bool runsKestrova(qint64 process) {
    if (process <= 0) {
        return false;
    }
    const std::filesystem::path program = "/proc/" + std::to_string(process) + "/exe";
    const auto theirFile = cachedAttributes(program);
    if (sameFile(theirFile, cachedAttributes("/proc/self/exe")) ||
        sameFile(theirFile, cachedAttributes(InstalledPaths::application))) {
        return true;
    }
    constexpr std::string_view replaced = " (deleted)";
    const std::string theirs = linkOf(program);
    if (!theirs.ends_with(replaced)) {
        return false;
    }
    const std::string was = theirs.substr(0, theirs.size() - replaced.size());
    std::string own = linkOf("/proc/self/exe");
    if (own.ends_with(replaced)) {
        own.resize(own.size() - replaced.size());
    }
    return was == own ||
           (was == InstalledPaths::application && theirFile && theirFile->stx_uid == 0 &&
            (theirFile->stx_mode & (S_IWGRP | S_IWOTH)) == 0);
}

// A request that changes the copy it reaches rather than starting this one.
bool actsOnTheHolder(const QStringList& arguments) {
    const QString verb = arguments.value(0);
    return verb == QLatin1String("quit") || verb == QLatin1String("drop-anchor");
}

// Whether `process` has the file now at `lockPath` open: a Kestrova serving this store
// holds its lock file, one serving another store holds that store's.
bool holdsOpen(qint64 process, const QString& lockPath) {
    struct stat lock {};
    if (process <= 0 || ::lstat(QFile::encodeName(lockPath).constData(), &lock) != 0) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path folder = "/proc/" + std::to_string(process) + "/fd";
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        // The answering process chooses what it holds open: its attributes are taken as the
        // kernel has them, never asked of a file system that may never answer (FUSE).
        struct statx open {};
        if (::statx(AT_FDCWD, entry->path().c_str(), AT_STATX_DONT_SYNC, STATX_INO, &open) == 0 &&
            ::makedev(open.stx_dev_major, open.stx_dev_minor) == lock.st_dev && open.stx_ino == lock.st_ino) {
            return true;
        }
    }
    return false;
}

// Whether `process` is stopped (SIGSTOP, or held by a tracer): it answers nothing until it
// goes on, however long that is.
bool isStopped(qint64 process) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (process <= 0 || !stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // "pid (comm) S …": the name may hold anything, the state follows its last ')'.
    const QByteArray line = stat.read(512);
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0 || end + 2 >= line.size()) {
        return false;
    }
    const char state = line.at(end + 2);
    return state == 'T' || state == 't';
}

// The process holding the flock on the file `lock` names, as the kernel lists it; 0 for none.
qint64 flockHolder(const QString& lock) {
    struct stat file {};
    if (::lstat(QFile::encodeName(lock).constData(), &file) != 0) {
        return 0;
    }
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return 0;
    }
    // "1: FLOCK  ADVISORY  WRITE 2370 fe:00:10952954 0 EOF"; waiters have "->" after the number.
    const QByteArray wanted = QByteArray::number(::major(file.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(::minor(file.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(qulonglong(file.st_ino));
    for (QByteArray line = locks.readLine(); !line.isEmpty(); line = locks.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) == "FLOCK" && fields.at(5) == wanted) {
            return fields.at(4).toLongLong();
        }
    }
    return 0;
}

// How long a holder that is no Kestrova program has to answer: a Kestrova run from
// elsewhere (a build tree) answers at once when it runs.
constexpr int strangerAnswerMs = 2000;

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

// What is at `path`, when it is not a folder of ours only we can enter; empty when it is.
QString notOurFolder(const QByteArray& path) {
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) {
        return QStringLiteral("missing");
    }
    if (S_ISLNK(status.st_mode)) {
        return QStringLiteral("a symbolic link");
    }
    if (!S_ISDIR(status.st_mode)) {
        return QStringLiteral("a file");
    }
    if (status.st_uid != getuid()) {
        return QStringLiteral("a folder of another user");
    }
    if ((status.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0) {
        return QStringLiteral("a folder others may enter");
    }
    return {};
}

// A sun_path holds 108 bytes with its terminator.
constexpr qsizetype longestSocketPath = sizeof(sockaddr_un{}.sun_path) - 1;

// Where the socket goes when the runtime folder's path leaves no room for it: a folder of
// the user's own under /tmp, named so that every start of the same store finds it.
QString roomierPlace(const QString& wanted);

QString instanceSystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The lock file, made when missing; only a regular file, and never waited on.
int openLock(const QByteArray& path) {
    return openRegularFile(path.toStdString(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
}

// A short name of the store folder, so that two stores never share a socket.
QString storeTag(const QString& folder) {
    return QString::fromLatin1(
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(8));
}

// Room for the ".PID" a socket is made under before it is renamed into place.
constexpr qsizetype madeSuffixRoom = 12;

QString roomierFolder() {
    return QStringLiteral("/tmp/kestrova-%1").arg(getuid());
}

QString roomierPlace(const QString& wanted) {
    return roomierFolder() + QLatin1Char('/') + storeTag(wanted) + QStringLiteral(".sock");
}

}  // namespace

SingleInstance::SingleInstance(QString path, QString lockPath, QObject* parent)
    : QObject(parent), path_(path.isEmpty() ? defaultPath() : path) {
    if (QFile::encodeName(path_).size() + madeSuffixRoom > longestSocketPath) {
        const QString wanted = std::exchange(path_, roomierPlace(path_));
        notes_ << QStringLiteral("instance socket: the socket path %1 is longer than a socket "
                                 "path may be (%2 bytes); listening at %3 instead")
                      .arg(wanted)
                      .arg(longestSocketPath)
                      .arg(path_);
    }
    if (!lockPath.isEmpty()) {
        lockPath_ = std::move(lockPath);
    } else {
        lockPath_ = path.isEmpty() ? defaultLockPath() : path_ + QStringLiteral(".lock");
    }
}

SingleInstance::~SingleInstance() {
    release();
}

namespace {

// "instance", with the suffix tests give their own instances.
QString instanceBaseName() {
    QString name = QStringLiteral("instance");
    if (const auto suffix = qEnvironmentVariable("KESTROVA_INSTANCE"); !suffix.isEmpty()) {
        name += QLatin1Char('-') + suffix;
    }
    return name;
}

}  // namespace

QString SingleInstance::runtimeFolder() {
    if (const auto folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
        folder.startsWith(QLatin1Char('/'))) {
        return folder;
    }
    // What the session gives every program of the user, found without the variable.
    const QByteArray session = "/run/user/" + QByteArray::number(getuid());
    struct stat status {};
    if (::lstat(session.constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
        status.st_uid == getuid()) {
        return QFile::decodeName(session);
    }
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString SingleInstance::defaultPath() {
    QString name = instanceBaseName();
    // Another store (a second computer's, tried here) is another instance.
    if (qEnvironmentVariableIsEmpty("KESTROVA_INSTANCE") &&
        !qEnvironmentVariableIsEmpty("KESTROVA_HOME")) {
        name += QLatin1Char('-') + storeTag(QFileInfo(defaultLockPath()).absolutePath());
    }
    return runtimeFolder() + QStringLiteral("/kestrova/") + name + QStringLiteral(".sock");
}

QString SingleInstance::defaultLockPath() {
    return QFile::decodeName(SqliteDefaultsStore::defaultFolder().string().c_str()) +
           QLatin1Char('/') + instanceBaseName() + QStringLiteral(".lock");
}

bool SingleInstance::listen() {
    error_.clear();
    if (server_ && lock_ >= 0) {
        return true;
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(lockPath_).path());
    // A new account may have no ~/.local/share yet; only the last folder is Kestrova's own.
    std::error_code parents;
    std::filesystem::create_directories(std::filesystem::path(folder.constData()).parent_path(), parents);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        error_ = QStringLiteral("Kestrova could not make its folder %1: %2")
                     .arg(QFile::decodeName(folder), instanceSystemError(errno));
        return false;
    }
    const QByteArray lockPath = QFile::encodeName(lockPath_);
    lock_ = openLock(lockPath);
    if (lock_ < 0 && (errno == ELOOP || errno == EISDIR || errno == ENXIO)) {
        // Something other than a lock file sits in its place: it goes aside.
        const QString aside = lockPath_ + QStringLiteral(".not-kestrova-") +
                              QString::number(QCoreApplication::applicationPid());
        if (::rename(lockPath.constData(), QFile::encodeName(aside).constData()) == 0) {
            notes_ << QStringLiteral("instance lock: %1 was not a lock file; moved aside to %2")
                          .arg(lockPath_, aside);
            lock_ = openLock(lockPath);
        }
    }
    if (lock_ < 0) {
        error_ = QStringLiteral("Kestrova could not open its lock %1: %2")
                     .arg(lockPath_, instanceSystemError(errno));
        return false;
    }
    // Held until this process ends, however it ends.
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock_);
        lock_ = -1;
        return false;
    }
    struct stat held {};
    lockFile_ = ::fstat(lock_, &held) == 0 ? std::pair{held.st_dev, held.st_ino} : std::pair<dev_t, ino_t>{};
    if (!listenAt(path_)) {
        ::close(lock_);
        lock_ = -1;
        return false;
    }
    const QByteArray named = path_.toUtf8() + '\n';
    if (::ftruncate(lock_, 0) != 0 || ::pwrite(lock_, named.constData(), named.size(), 0) !=
                                          static_cast<ssize_t>(named.size())) {
        error_ = QStringLiteral("Kestrova could not write its lock %1: %2")
                     .arg(lockPath_, instanceSystemError(errno));
        release();
        return false;
    }
    return true;
}

QString SingleInstance::ownSocketFolder(const QString& wanted) {
    const QByteArray folder = QFile::encodeName(wanted);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST) {
        error_ = QStringLiteral("Kestrova could not make the folder %1: %2")
                     .arg(wanted, instanceSystemError(errno));
        return {};
    }
    const QString what = notOurFolder(folder);
    if (what.isEmpty()) {
        return wanted;
    }
    // Not ours: moved aside (we own the runtime folder it is in), and a private one made.
    const QString aside = wanted + QStringLiteral(".not-kestrova-") +
                          QString::number(QCoreApplication::applicationPid());
    if (::rename(folder.constData(), QFile::encodeName(aside).constData()) != 0) {
        error_ = QStringLiteral("%1 is %2, not Kestrova's own, and could not be moved aside: %3")
                     .arg(wanted, what, instanceSystemError(errno));
        return {};
    }
    notes_ << QStringLiteral("instance socket: %1 was %2, not Kestrova's own; moved aside to %3")
                  .arg(wanted, what, aside);
    if (::mkdir(folder.constData(), 0700) != 0 || !notOurFolder(folder).isEmpty()) {
        error_ = QStringLiteral("Kestrova could not make the folder %1: %2")
                     .arg(wanted, instanceSystemError(errno));
        return {};
    }
    return wanted;
}

bool SingleInstance::listenAt(const QString& path) {
    if (ownSocketFolder(QFileInfo(path).path()).isEmpty()) {
        return false;
    }
    // Made under a name of this process's own, then renamed into place: the rename
    // replaces what a copy before this one left, and Qt, which removes the name it
    // listened at when it stops, never removes the socket of a copy after this one.
    const QString made = path + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid());
    QLocalServer::removeServer(made);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(made)) {
        error_ = QStringLiteral("Kestrova could not listen at %1: %2")
                     .arg(path, server->errorString());
        delete server;
        return false;
    }
    struct stat placed {};
    if (::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()) != 0 ||
        ::lstat(QFile::encodeName(path).constData(), &placed) != 0) {
        error_ = QStringLiteral("Kestrova could not listen at %1: %2")
                     .arg(path, instanceSystemError(errno));
        delete server;
        QFile::remove(made);
        return false;
    }
    delete server_;
    server_ = server;
    path_ = path;
    socketFile_ = {placed.st_dev, placed.st_ino};
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

bool SingleInstance::listensThere() const {
    struct stat there {};
    return server_ && ::lstat(QFile::encodeName(path_).constData(), &there) == 0 &&
           std::pair{there.st_dev, there.st_ino} == socketFile_;
}

bool SingleInstance::replaceHeldLock(qint64 holder) {
    // Removed, not kept aside: every start that found a stranger would leave one more.
    if (::unlink(QFile::encodeName(lockPath_).constData()) != 0 && errno != ENOENT) {
        return false;
    }
    if (holder > 0) {
        setAside_.insert(holder);
    }
    notes_ << QStringLiteral(
                  "instance lock: %1 was held by a process that does not answer as Kestrova; "
                  "removed it")
                  .arg(lockPath_);
    return true;
}

bool SingleInstance::answersThere() const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    return socket.waitForConnected(200);
}

qint64 SingleInstance::listener() const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    return socket.waitForConnected(200) ? peerProcess(socket) : 0;
}

qint64 SingleInstance::kestrovaHolding() const {
    const qint64 holder = flockHolder(lockPath_);
    return holder != QCoreApplication::applicationPid() && runsKestrova(holder) && !isStopped(holder)
               ? holder
               : 0;
}

bool SingleInstance::lockHeld() const {
    return lockHeldAt(QFile::encodeName(lockPath_).toStdString());
}

bool SingleInstance::stillHolds() const {
    if (lock_ < 0) {
        return false;
    }
    struct stat held {};
    struct stat there {};
    return ::fstat(lock_, &held) == 0 &&
           ::lstat(QFile::encodeName(lockPath_).constData(), &there) == 0 &&
           held.st_dev == there.st_dev && held.st_ino == there.st_ino;
}

struct SingleInstance::Looking {
    std::mutex mutex;
    std::condition_variable done;
    bool underWay = false;
    std::optional<HoldLook> landed;
    std::uint64_t landedFor = 0;  // the generation the landed look was asked in

    // A socket made for a look nobody took.
    static void drop(std::optional<HoldLook>& look) {
        if (look && look->remade && look->remade->fd >= 0) {
            ::close(look->remade->fd);
        }
        look.reset();
    }
    ~Looking() { drop(landed); }
};

namespace {

// Makes the socket's folder if it is gone, and tells whether it is this user's alone.
bool ownPrivateFolder(const std::string& folder) {
    ::mkdir(folder.c_str(), 0700);
    struct stat there {};
    return ::lstat(folder.c_str(), &there) == 0 && S_ISDIR(there.st_mode) && there.st_uid == ::getuid() &&
           (there.st_mode & 077) == 0;
}

}  // namespace

std::optional<SingleInstance::HoldLook> SingleInstance::lookAtHold() {
    if (!looking_) {
        looking_ = std::make_shared<Looking>();
    }
    std::unique_lock held(looking_->mutex);
    if (looking_->landed && looking_->landedFor != holdGeneration_) {
        Looking::drop(looking_->landed);
    }
    if (looking_->landed) {
        return std::exchange(looking_->landed, std::nullopt);
    }
    if (looking_->underWay || lock_ < 0) {
        return std::nullopt;
    }
    looking_->underWay = true;
    try {
        // Everything it reads is its own copy: the worker may outlive this instance.
        std::thread([looking = looking_, generation = holdGeneration_,
                     lockPath = QFile::encodeName(lockPath_).toStdString(), lockFile = lockFile_,
                     socketPath = QFile::encodeName(path_).toStdString(),
                     socketFile = server_ ? std::optional(socketFile_) : std::nullopt] {
            HoldLook look;
            look.stillHolds = namesFile(lockPath, lockFile);
            look.listensThere = socketFile && namesFile(socketPath, *socketFile);
            if (!look.stillHolds) {
                look.lockHeld = lockHeldAt(lockPath);
            } else if (socketFile && !look.listensThere) {
                const std::string folder = std::filesystem::path(socketPath).parent_path().string();
                look.remade = ownPrivateFolder(folder)
                                  ? PlacedSocket::at(socketPath)
                                  : PlacedSocket{-1, {}, folder + " is not Kestrova's own"};
            }
            std::lock_guard landing(looking->mutex);
            Looking::drop(looking->landed);
            looking->underWay = false;
            looking->landed = std::move(look);
            looking->landedFor = generation;
            looking->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had now (the user's limit): looked at again on the next turn.
        looking_->underWay = false;
        return std::nullopt;
    }
    // A look that lands at once is taken now; one held is taken when it lands.
    constexpr auto lookBound = std::chrono::milliseconds(50);
    looking_->done.wait_for(held, lookBound, [this] { return looking_->landed.has_value(); });
    if (looking_->landed && looking_->landedFor != holdGeneration_) {
        Looking::drop(looking_->landed);
    }
    return std::exchange(looking_->landed, std::nullopt);
}

bool SingleInstance::keepReachable(HoldLook& look) {
    if (!look.remade || !server_ || lock_ < 0) {
        return false;
    }
    PlacedSocket placed = std::exchange(look.remade, std::nullopt).value();
    if (placed.fd < 0) {
        notes_ << QStringLiteral("instance socket: %1 was taken away and could not be made again: %2")
                      .arg(path_, QString::fromStdString(placed.error));
        return false;
    }
    auto* server = new QLocalServer(this);
    if (!server->listen(placed.fd)) {
        notes_ << QStringLiteral("instance socket: %1 was taken away and could not be made again: %2")
                      .arg(path_, server->errorString());
        ::close(placed.fd);
        delete server;
        return false;
    }
    delete server_;
    server_ = server;
    socketFile_ = placed.node;
    ++holdGeneration_;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    notes_ << QStringLiteral("instance socket: %1 was taken away; made again").arg(path_);
    return true;
}

void SingleInstance::release() {
    ++holdGeneration_;
    if (server_) {
        // The socket at its place may be a later copy's by now.
        if (listensThere()) {
            QFile::remove(path_);
        }
        server_->close();
        delete server_;
        server_ = nullptr;
        // The folder under /tmp goes once no copy's socket is left in it.
        if (QFileInfo(path_).path() == roomierFolder()) {
            ::rmdir(QFile::encodeName(QFileInfo(path_).path()).constData());
        }
    }
    if (lock_ >= 0) {
        ::close(lock_);
        lock_ = -1;
    }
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
    const qint64 process = peerProcess(*socket);
    if (!inquiry_) {
        answer(socket, arguments, process, {});
        return;
    }
    // Asked on a thread of its own, which the answer does not wait for if it never ends;
    // the socket's own timer brings the facts back to this thread.
    std::promise<std::any> asked;
    auto facts = asked.get_future().share();
    try {
        std::thread([inquiry = inquiry_, process, asked = std::move(asked)]() mutable {
            asked.set_value(inquiry(process));
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (the user's limit reached): answered as one whose facts are
        // unknown, rather than ending Kestrova.
        answer(socket, arguments, process, {});
        return;
    }
    auto* landed = new QTimer(socket);
    connect(landed, &QTimer::timeout, socket, [this, socket, landed, arguments, process, facts] {
        if (facts.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            return;
        }
        landed->stop();
        answer(socket, arguments, process, facts.get());
    });
    landed->start(5);
}

void SingleInstance::answer(QLocalSocket* socket, const QStringList& arguments, qint64 process,
                            const std::any& facts) {
    sender_ = process;
    senderFacts_ = facts;
    const QString answer = handler_ ? handler_(arguments) : QString();
    sender_ = 0;
    senderFacts_.reset();
    socket->write(frame(answer));
    // Written out now: the handler may have ended the event loop that would write it.
    socket->flush();
    socket->waitForBytesWritten(1000);
    socket->disconnectFromServer();
}

namespace {

// Sends the request on a connected socket and waits for the answer.
std::optional<QString> exchangeRequest(QLocalSocket& socket, const QStringList& arguments,
                                int timeoutMs) {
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

}  // namespace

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
    return exchangeRequest(socket, arguments, timeoutMs);
}

SingleInstance::Forwarded SingleInstance::forwardToRunning(const QStringList& arguments,
                                                           int connectMs, int timeoutMs) const {
    QLocalSocket socket;
    // Only the store's own socket is tried, never a path the lock file names: anyone may
    // write that file, and a path on a mount that never answers would hold this thread.
    // The holder may not listen yet right after taking the lock.
    const QDeadlineTimer deadline(connectMs);
    while (true) {
        socket.connectToServer(path_);
        if (socket.waitForConnected(int(std::clamp<qint64>(deadline.remainingTime(), 0, 1000)))) {
            break;
        }
        socket.abort();
        if (deadline.hasExpired()) {
            return {std::nullopt, Failure::notListening};
        }
        QThread::msleep(50);
    }
    // Only a Kestrova that runs is waited on as long as one may take to answer, and only its
    // answer counts. Anything else that takes the connection at the socket a lock file names
    // (a file anyone may replace) is no instance, whatever it answers: it is put aside like a
    // lock nobody listens behind. Its answer is kept apart, for a copy run from elsewhere
    // that lets the lock go to this one.
    // Nor is a process that does not hold this store's lock file open: a Kestrova of
    // another store, whose lock file was copied here, is asked nothing.
    const qint64 peer = peerProcess(socket);
    if (isStopped(peer)) {
        return {std::nullopt, Failure::notListening, std::nullopt, peer, true};
    }
    if (!holdsOpen(peer, lockPath_)) {
        return {std::nullopt, Failure::notListening, std::nullopt, peer};
    }
    if (!runsKestrova(peer)) {
        Forwarded stranger{std::nullopt, Failure::notListening, std::nullopt, peer};
        // Only a start is put to it, whose one answer that counts is a hand-over: a quit or
        // a drop would act on a copy whose answer is not taken, and be reported as failed.
        if (!actsOnTheHolder(arguments)) {
            stranger.strangerAnswer =
                exchangeRequest(socket, arguments, std::min(timeoutMs, strangerAnswerMs));
        }
        return stranger;
    }
    auto answer = exchangeRequest(socket, arguments, timeoutMs);
    return {answer, Failure::noAnswer, std::nullopt, peer};
}

}  // namespace kestrova::app
