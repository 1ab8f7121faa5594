#include "SingleInstanceGuard.h"

#include "HandOverServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <optional>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// A hand-over message: the payload's length (4 bytes, big-endian), then the payload, the
// fully encoded file URLs in UTF-8, one per line. The running instance answers one byte.
namespace {

constexpr qsizetype headerSize = 4;
constexpr char acknowledgement = '\x06';
constexpr int connectTimeoutMs = 5000;
constexpr int connectAttemptMs = 500;
// The running instance answers from its event loop, which may be busy for a long while as
// it starts, the more on a loaded machine: only one that stays silent this long counts as
// hung. One that has ended closes the connection, which ends the wait at once.
constexpr int replyTimeoutMs = 60000;
constexpr int messageTimeoutMs = 2000;

bool hasRuntimeDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo(runtime).isDir();
}

// $XDG_RUNTIME_DIR, else a folder of the user's own in the temporary folder.
QString runtimeDirectory(const QString &bundleIdentifier)
{
    if (hasRuntimeDirectory())
        return qEnvironmentVariable("XDG_RUNTIME_DIR");
    return QDir::tempPath() + u'/' + bundleIdentifier + u'-' + QString::number(::getuid());
}

// Creates the private folder with mode 0700 when it is missing; empty when it is a folder
// (not a link) of this user's that nobody else may enter, else why it cannot be used.
QString preparePrivateFolder(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QStringLiteral("Cannot create the folder %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QStringLiteral("%1 is not a folder.").arg(path);
    if (info.st_uid != ::getuid())
        return QStringLiteral("The folder %1 belongs to another user.").arg(path);
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return QStringLiteral("The folder %1 is open to other users.").arg(path);
    return {};
}

// Empty when nothing is at `path` or this user owns it, else a refusal naming `what`.
QString refuseForeign(const QString &path, const QString &what)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid == ::getuid())
        return {};
    return QStringLiteral("The %1 %2 belongs to another user.").arg(what, path);
}

// Only a plain local file URL with an absolute path, as `QUrl::fromLocalFile` makes them.
bool isAcceptedFileUrl(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("file") && url.host().isEmpty()
        && !url.hasQuery() && !url.hasFragment() && url.path().startsWith(u'/')
        && !url.path().contains(QChar(u'\0'));
}

// The other end of a connected local socket runs as this user.
bool peerIsSameUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

QByteArray encode(const QList<QUrl> &urls)
{
    QByteArrayList lines;
    for (const QUrl &url : urls)
        lines.append(url.toEncoded(QUrl::FullyEncoded));
    return lines.join('\n');
}

// The URLs of a payload; none when any line is not an accepted file URL.
std::optional<QList<QUrl>> decode(const QByteArray &payload)
{
    QList<QUrl> urls;
    if (payload.isEmpty())
        return urls;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(payload);
    if (utf8.hasError())
        return std::nullopt;
    for (const QString &line : text.split(u'\n')) {
        const QUrl url(line, QUrl::StrictMode);
        if (!isAcceptedFileUrl(url))
            return std::nullopt;
        urls.append(url);
    }
    return urls;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &bundleIdentifier,
                                         std::function<bool()> isApplicationActive, QObject *parent)
    : QObject(parent),
      m_serverPath(serverPath(bundleIdentifier)),
      m_isApplicationActive(std::move(isApplicationActive)),
      m_lock(m_serverPath + QLatin1String(".lock"))
{
    // Only a lock whose process has ended is stale, however old it is.
    m_lock.setStaleLockTime(0);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    // The socket file goes before the lock, so a new start never finds our socket unlocked.
    delete m_server;
}

QString SingleInstanceGuard::serverPath(const QString &bundleIdentifier)
{
    return runtimeDirectory(bundleIdentifier) + u'/' + bundleIdentifier + u'.' + QString::number(::getuid());
}

QList<QUrl> SingleInstanceGuard::openedUrls(const QStringList &arguments, const QString &workingDirectory)
{
    QList<QUrl> urls;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QUrl asUrl(argument, QUrl::StrictMode);
        const bool isUrl = asUrl.isValid() && asUrl.scheme().size() > 1;
        const QUrl url = isUrl ? asUrl
                               : QUrl::fromLocalFile(QDir::cleanPath(QDir(workingDirectory).absoluteFilePath(argument)));
        if (isAcceptedFileUrl(url))
            urls.append(url);
    }
    return urls;
}

SingleInstanceGuard::Role SingleInstanceGuard::claim(const QList<QUrl> &urls)
{
    if (!hasRuntimeDirectory()) {
        m_error = preparePrivateFolder(QFileInfo(m_serverPath).path());
        if (!m_error.isEmpty())
            return Role::Failed;
    }
    // The running instance may hold the lock and not listen yet, or be ending: until the
    // deadline, take the lock when it is free and hand over when a listener answers.
    const QDeadlineTimer deadline(connectTimeoutMs);
    QLocalSocket socket;
    for (;;) {
        m_error = refuseForeign(m_lock.fileName(), QStringLiteral("lock file"));
        if (m_error.isEmpty())
            m_error = refuseForeign(m_serverPath, QStringLiteral("socket"));
        if (!m_error.isEmpty())
            return Role::Failed;
        if (m_lock.tryLock(0))
            return listen() ? Role::Running : Role::Failed;
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_error = QStringLiteral("Cannot create the lock file %1.").arg(m_lock.fileName());
            return Role::Failed;
        }
        socket.connectToServer(m_serverPath);
        if (socket.waitForConnected(connectAttemptMs))
            return handOver(socket, urls) ? Role::HandedOver : Role::Failed;
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("Cannot reach the running Korvane: %1").arg(socket.errorString());
            return Role::Failed;
        }
        QThread::msleep(100);
    }
}

bool SingleInstanceGuard::listen()
{
    // We hold the lock: a socket left at the path belongs to an instance that has ended.
    m_server = new HandOverServer(this);
    if (!m_server->listen(m_serverPath)) {
        m_error = QStringLiteral("Cannot listen on %1: %2").arg(m_serverPath, m_server->errorString());
        return false;
    }
    connect(m_server, &HandOverServer::connected, this, &SingleInstanceGuard::serve);
    return true;
}

bool SingleInstanceGuard::handOver(QLocalSocket &socket, const QList<QUrl> &urls)
{
    if (!peerIsSameUser(socket.socketDescriptor())) {
        m_error = QStringLiteral("The socket %1 belongs to another user.").arg(m_serverPath);
        return false;
    }
    const QByteArray payload = encode(urls);
    if (payload.size() > maximumMessageSize) {
        m_error = QStringLiteral("Too many items to hand to the running Korvane.");
        return false;
    }
    QByteArray message(headerSize, '\0');
    qToBigEndian(quint32(payload.size()), message.data());
    message.append(payload);
    const QDeadlineTimer deadline(replyTimeoutMs);
    socket.write(message);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(int(deadline.remainingTime()))) {
    }
    char reply = 0;
    if (socket.bytesToWrite() > 0 || !socket.waitForReadyRead(int(deadline.remainingTime()))
        || !socket.getChar(&reply) || reply != acknowledgement) {
        m_error = QStringLiteral("The running Korvane did not answer.");
        return false;
    }
    return true;
}

void SingleInstanceGuard::serve(QLocalSocket *socket)
{
    if (!peerIsSameUser(socket->socketDescriptor())) {
        qWarning("Refused a hand-over from another user");
        socket->abort();
        return;
    }
    // A sender that stalls is dropped.
    QTimer::singleShot(messageTimeoutMs, socket, &QLocalSocket::abort);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
    readMessage(socket);
}

void SingleInstanceGuard::readMessage(QLocalSocket *socket)
{
    if (socket->state() != QLocalSocket::ConnectedState || socket->bytesAvailable() < headerSize)
        return;
    const qsizetype length = qFromBigEndian<quint32>(socket->peek(headerSize).constData());
    const qsizetype available = socket->bytesAvailable() - headerSize;
    if (length > maximumMessageSize || available > length) {
        qWarning("Refused an oversized or malformed hand-over");
        socket->abort();
        return;
    }
    if (available < length)
        return;
    socket->skip(headerSize);
    const std::optional<QList<QUrl>> urls = decode(socket->read(length));
    if (!urls) {
        qWarning("Refused a hand-over that names something other than local files");
        socket->abort();
        return;
    }
    socket->putChar(acknowledgement);
    socket->disconnectFromServer();
    deliver(*urls);
}

void SingleInstanceGuard::deliver(const QList<QUrl> &urls)
{
    // Activation first, so that the opened URLs are handled last and stay on screen.
    if (!m_isApplicationActive())
        emit activationRequested();
    if (!urls.isEmpty())
        emit urlsOpened(urls);
}
