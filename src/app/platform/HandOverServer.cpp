/*
 * Listens on a Unix domain socket at a given path and hands each accepted connection to listeners
 * as a QLocalSocket through the connected signal. A QSocketNotifier on the listening descriptor
 * drives acceptPending, which accepts until the queue is empty. When descriptors run out, it
 * closes the oldest open connection. On other errors, it pauses the notifier and retries after a
 * timer. Open connections are tracked with guarded pointers and capped at maximumOpenConnections,
 * and the destructor removes the socket file.
 */
#include "HandOverServer.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The pause before accepting again after an error that dropping a connection cannot clear.
constexpr int retryAfterMs = 200;

QString posixText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

HandOverServer::HandOverServer(QObject *parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryAfterMs);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        m_notifier->setEnabled(true);
        acceptPending();
    });
}

HandOverServer::~HandOverServer()
{
    // If listen never succeeded, there is no descriptor to close and no file to remove.
    if (m_descriptor < 0)
        return;
    ::close(m_descriptor);
    ::unlink(QFile::encodeName(m_path).constData());
}

bool HandOverServer::listen(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // sun_path needs room for the terminating zero that the zeroed address supplies, so a name
    // exactly its size is refused.
    if (size_t(name.size()) >= sizeof address.sun_path) {
        m_error = QStringLiteral("The socket path %1 is too long.").arg(path);
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));

    // Non-blocking, so accept4 in acceptPending returns EAGAIN instead of stalling the event loop.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        m_error = posixText(errno);
        return false;
    }
    ::unlink(name.constData());
    // The folder is the user's own, so nobody reaches the socket before its mode is set.
    if (::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::chmod(name.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(descriptor, maximumOpenConnections) != 0) {
        // errno comes from the first of bind, chmod or listen that failed, because the || chain
        // stops there.
        m_error = posixText(errno);
        ::close(descriptor);
        return false;
    }
    // Recorded only on success, so the destructor removes only a file that this server bound.
    m_path = path;
    m_descriptor = descriptor;
    m_notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &HandOverServer::acceptPending);
    return true;
}

void HandOverServer::acceptPending()
{
    for (;;) {
        // Accepted sockets are non-blocking and close-on-exec, like the listening one.
        const int descriptor = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            adopt(descriptor);
            continue;
        }
        const int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        // An interrupted call or a connection aborted while queued is no reason to stop, so the
        // next connection is tried.
        if (error == EINTR || error == ECONNABORTED)
            continue;
        // Out of descriptors: closing the oldest open connection frees one, so accepting is tried
        // again. With none open, control falls through to the retry.
        if ((error == EMFILE || error == ENFILE) && dropOldest())
            continue;
        // The connection stays queued; the listening socket is left as it is.
        qWarning("Cannot accept a hand-over yet: %s", std::strerror(error));
        // Without this, the notifier would keep firing for the connection that is still queued,
        // until the timer turns it back on.
        m_notifier->setEnabled(false);
        m_retry.start();
        return;
    }
}

void HandOverServer::adopt(int descriptor)
{
    auto *socket = new QLocalSocket(this);
    // On failure the descriptor is still owned here and must be closed.
    if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    // A peer that hangs up has its socket deleted later, and its QPointer in m_open then reads as
    // null.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    pruneClosed();
    // Example: at the cap, the longest-open connection is aborted before the new one joins, so the
    // count stays at the cap.
    if (m_open.size() >= maximumOpenConnections)
        dropOldest();
    m_open.append(socket);
    emit connected(socket);
}

bool HandOverServer::dropOldest()
{
    pruneClosed();
    if (m_open.isEmpty())
        return false;
    // The first entry is the oldest, because adopt appends.
    const QPointer<QLocalSocket> oldest = m_open.takeFirst();
    // abort closes at once without flushing, which frees the descriptor.
    oldest->abort();
    return true;
}

void HandOverServer::pruneClosed()
{
    // Drops sockets that are already deleted and sockets that closed but are not yet deleted.
    m_open.removeIf([](const QPointer<QLocalSocket> &socket) {
        return !socket || socket->state() == QLocalSocket::UnconnectedState;
    });
}
