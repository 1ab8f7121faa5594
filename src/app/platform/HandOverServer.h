#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QLocalSocket;
class QSocketNotifier;

// The listening end of the single-instance hand-over: a local socket that only its user
// can reach. It holds at most `maximumOpenConnections` accepted connections, dropping the
// oldest for a new one, and keeps listening when accepting fails: out of descriptors, it
// drops its oldest connection, or with none to drop waits a moment and tries again.
class HandOverServer : public QObject {
    Q_OBJECT

public:
    static constexpr int maximumOpenConnections = 8;

    explicit HandOverServer(QObject *parent = nullptr);
    // Stops listening and removes the socket file.
    ~HandOverServer() override;

    // Replaces whatever is at `path` with the socket. On failure `errorString()` says why.
    bool listen(const QString &path);
    QString errorString() const { return m_error; }

signals:
    // A new connection; the server owns the socket, which deletes itself once disconnected.
    void connected(QLocalSocket *socket);

private:
    void acceptPending();
    void adopt(int descriptor);
    bool dropOldest();
    void pruneClosed();

    QString m_path;
    int m_descriptor = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_retry;
    QList<QPointer<QLocalSocket>> m_open; // oldest first
    QString m_error;
};
