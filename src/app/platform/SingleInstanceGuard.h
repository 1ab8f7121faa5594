#pragma once

#include <QList>
#include <QLockFile>
#include <QObject>
#include <QUrl>

#include <functional>

class HandOverServer;
class QLocalSocket;

// Keeps the main program single-instance per user. The first start holds a lock file and
// listens on a local socket that only its user can reach; a later start hands its opened
// URLs to it and ends. Lock and socket live in $XDG_RUNTIME_DIR, else in a folder of the
// user's own (mode 0700) in the temporary folder, and are named after the bundle
// identifier and the user id. A lock or socket of another user's is refused.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    enum class Role { Running, HandedOver, Failed };

    // The largest hand-over message accepted, in bytes.
    static constexpr qsizetype maximumMessageSize = 256 * 1024;

    // `isApplicationActive` tells whether the program is the active application right now.
    SingleInstanceGuard(const QString &bundleIdentifier, std::function<bool()> isApplicationActive,
                        QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // The socket path, for example "/run/user/1000/com.korvane.Korvane.1000", or
    // "/tmp/com.korvane.Korvane-1000/com.korvane.Korvane.1000" without $XDG_RUNTIME_DIR.
    static QString serverPath(const QString &bundleIdentifier);
    // The file URLs named by command-line arguments: file URLs as they are, paths resolved
    // against `workingDirectory`; anything else is left out.
    static QList<QUrl> openedUrls(const QStringList &arguments, const QString &workingDirectory);

    // Becomes the running instance, or hands `urls` to the one already running (blocking
    // until it answers, ends or is taken for hung). On failure `errorString()` says why.
    Role claim(const QList<QUrl> &urls);
    QString errorString() const { return m_error; }

signals:
    // A later start asked to be activated while the program was not the active application.
    void activationRequested();
    // A later start handed over these file URLs (never empty).
    void urlsOpened(const QList<QUrl> &urls);

private:
    bool listen();
    bool handOver(QLocalSocket &socket, const QList<QUrl> &urls);
    void serve(QLocalSocket *socket);
    void readMessage(QLocalSocket *socket);
    void deliver(const QList<QUrl> &urls);

    QString m_serverPath;
    std::function<bool()> m_isApplicationActive;
    QLockFile m_lock;
    HandOverServer *m_server = nullptr;
    QString m_error;
};
