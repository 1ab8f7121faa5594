/*
 * Tests a single-instance guard, where the first claim for an identifier becomes the running
 * instance and listens on a per-user socket, and each later claim sends its file URLs there as
 * length-prefixed messages and ends as handed over. The running guard lives on the test's event
 * loop, so each later claim runs on its own thread or in a child process, and the main thread
 * keeps processing events until it finishes. initTestCase makes a temporary folder the
 * process-wide XDG_RUNTIME_DIR, and init gives each test and data row a fresh identifier so
 * sockets and locks never carry over between them. Root-only cases switch a forked child to
 * another user to plant foreign files or connect as a stranger.
 */
#include "KorvaneTestMain.h"
#include "platform/HandOverServer.h"
#include "platform/SingleInstanceGuard.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

// Two guards in one process: the running one on the test's event loop, the later start
// on a thread of its own, since its hand-over blocks until the running one answers.

Q_DECLARE_METATYPE(QList<QUrl>)

namespace {

// Keeps the order of the paths, and an empty list gives an empty list; used both to build the URLs
// a claim sends and the values a test expects.
QList<QUrl> fileUrls(const QStringList &paths)
{
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

// Prefixes the payload with its length as four big-endian bytes, e.g. "abc" becomes 00 00 00 03
// followed by the three bytes.
QByteArray framed(const QByteArray &payload)
{
    QByteArray message(4, '\0');
    qToBigEndian(quint32(payload.size()), message.data());
    return message + payload;
}

// Runs a later start's claim on its own thread while the test's event loop serves the
// running guard. The claim gives up by itself (a minute at most), so this always returns.
SingleInstanceGuard::Role claimFromAnotherThread(const QString &identifier, const QList<QUrl> &urls)
{
    // Only `finished` is polled across threads, so only it is atomic; `role` is read after join,
    // which orders its write before the read.
    std::atomic<bool> finished = false;
    SingleInstanceGuard::Role role = SingleInstanceGuard::Role::Failed;
    // The guard is built inside the thread, so it belongs to that thread and never to the test's
    // event loop.
    std::thread later([&] {
        SingleInstanceGuard guard(identifier, [] { return false; });
        role = guard.claim(urls);
        finished = true;
    });
    // qWait processes events, so the running guard on this thread can accept and answer; joining
    // at once would block that loop and leave the claim to run into its own time limit.
    while (!finished)
        QTest::qWait(10);
    later.join();
    return role;
}

// The user id every forked child switches to; switching succeeds only for root, which is why the
// tests that need it skip otherwise.
constexpr uid_t otherUser = 65534;

// Runs `body` in a child process as another user and returns its exit status, or -1.
// The body makes only plain system calls.
int exitStatusAsOtherUser(const std::function<int()> &body)
{
    // Reap the child ourselves even when SIGCHLD came in ignored.
    const auto previousHandler = ::signal(SIGCHLD, SIG_DFL);
    // The group is changed before the user, since after dropping root setgid is no longer allowed;
    // 100 marks a failed switch so it differs from body's own results.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::setgid(otherUser) == 0 && ::setuid(otherUser) == 0 ? body() : 100);
    // waitpid runs only when fork succeeded; a failed fork leaves `reaped` false.
    int status = 0;
    const bool reaped = child > 0 && ::waitpid(child, &status, 0) == child;
    ::signal(SIGCHLD, previousHandler);
    // Gives -1 for a failed fork or wait or for a child ended by a signal, otherwise the child's
    // exit code.
    return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The contents of a lock that QLockFile takes as held: it names this running process.
QByteArray liveLockContents(const QString &scratchPath)
{
    // A real lock taken by this live process, so the file holds what QLockFile writes for a held
    // lock; the file is read before `lock` is released on return. Empty when the lock cannot be
    // taken.
    QLockFile lock(scratchPath);
    if (!lock.tryLock(0))
        return {};
    QFile file(scratchPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int writeNewFile(const QByteArray &path, const QByteArray &contents)
{
    // O_EXCL makes the open fail if the path exists, so a planted file is always newly made and
    // owned by whoever runs this; 0 or 1 serves as the child's exit status.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    return fd >= 0 && ::write(fd, contents.constData(), size_t(contents.size())) == contents.size() ? 0 : 1;
}

int bindSocket(const QByteArray &path)
{
    // The address is zeroed first, so a shorter path stays terminated in sun_path; binding creates
    // the socket file owned by the calling user.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    return ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 ? 0 : 1;
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnvironment {
public:
    // A null value unsets the variable. m_hadValue is kept apart from m_old because qgetenv gives
    // an empty array both for an unset variable and for one set to empty.
    ScopedEnvironment(const char *name, const QByteArray *value)
        : m_name(name), m_hadValue(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        value ? qputenv(name, *value) : qunsetenv(name);
    }
    ~ScopedEnvironment() { m_hadValue ? qputenv(m_name, m_old) : qunsetenv(m_name); }
    // Not copyable, so exactly one object restores each variable.
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    // Points at the caller's string, which must outlive the object; callers pass literals.
    const char *m_name;
    bool m_hadValue;
    QByteArray m_old;
};

// A folder everyone may create in, as the system's temporary folder.
bool makeShared(const QTemporaryDir &folder)
{
    // 01777 lets every user read, write and enter, with the sticky bit so entries can be removed
    // only by their owners, as in the system's temporary folder.
    return folder.isValid() && ::chmod(QFile::encodeName(folder.path()).constData(), 01777) == 0;
}

} // namespace

class SingleInstanceGuardTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void socketIsNamedForTheUserAndReachableOnlyByIt();
    void laterStartHandsOverItsUrls_data();
    void laterStartHandsOverItsUrls();
    void foreignMessagesAreRefused_data();
    void foreignMessagesAreRefused();
    void anotherUserIsRefused();
    void leftoverSocketOfAnEndedInstanceIsReplaced();
    void lockedWithoutListenerFailsInsteadOfHanging();
    void busyRunningInstanceIsWaitedFor();
    void runningInstanceEndingWithoutAnswerFailsAtOnce();
    void lockFreedWhileWaitingMakesTheLaterStartRun();
    void openedUrlsFromArguments_data();
    void openedUrlsFromArguments();
    void withoutRuntimeDirectoryAPrivateFolderIsUsed();
    void unsafePrivateFoldersAreRefused_data();
    void unsafePrivateFoldersAreRefused();
    void foreignLockOrSocketIsRefused_data();
    void foreignLockOrSocketIsRefused();
    void floodOfIdleConnectionsDoesNotEndTheHandOver_data();
    void floodOfIdleConnectionsDoesNotEndTheHandOver();

private:
    // The runtime folder for all tests except where a test replaces XDG_RUNTIME_DIR through
    // ScopedEnvironment for its own scope.
    QTemporaryDir m_runtime;
    QString m_identifier;
    // Bumped in init, so the first test uses com.korvane.GuardTest1, the next GuardTest2, and so
    // on, one per data row too.
    int m_counter = 0;
};

void SingleInstanceGuardTest::initTestCase()
{
    // QSignalSpy stores urlsOpened's argument as a QVariant, which needs the type registered for
    // value<QList<QUrl>>() to work.
    qRegisterMetaType<QList<QUrl>>();
    QVERIFY(m_runtime.isValid());
    // Owner-only access, as a per-user runtime folder has.
    QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set before any guard is built and for the whole process, so guards on other threads resolve
    // their paths here too.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void SingleInstanceGuardTest::init()
{
    m_identifier = QStringLiteral("com.korvane.GuardTest%1").arg(++m_counter);
}

void SingleInstanceGuardTest::socketIsNamedForTheUserAndReachableOnlyByIt()
{
    const QString path = SingleInstanceGuard::serverPath(m_identifier);
    // E.g. with uid 501 the first test's socket is <runtime>/com.korvane.GuardTest1.501.
    QCOMPARE(path, m_runtime.path() + QStringLiteral("/%1.%2").arg(m_identifier).arg(::getuid()));

    SingleInstanceGuard running(m_identifier, [] { return false; });
    QCOMPARE(running.claim({}), SingleInstanceGuard::Role::Running);
    const QFileInfo socket(path);
    QVERIFY(socket.exists());
    // No group or other bits may be set on the socket, so only its owner can connect to it.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(socket.permissions() & others, QFileDevice::Permissions());
}

void SingleInstanceGuardTest::laterStartHandsOverItsUrls_data()
{
    // What the running guard's callback reports; activation is requested only when it is false.
    QTest::addColumn<bool>("active");
    QTest::addColumn<QList<QUrl>>("urls");
    // The second path carries non-ASCII letters, a space, '#' and '%', so the URL must survive
    // encoding on its way across.
    const QList<QUrl> two = fileUrls({QStringLiteral("/Applications/Tool.app"),
                                      QStringLiteral("/Users/me/Downloads/Ünïcode #1 % 100.app")});
    QTest::newRow("inactive, two urls") << false << two;
    QTest::newRow("active, two urls") << true << two;
    QTest::newRow("inactive, no url") << false << QList<QUrl>();
    QTest::newRow("active, no url") << true << QList<QUrl>();
}

void SingleInstanceGuardTest::laterStartHandsOverItsUrls()
{
    QFETCH(bool, active);
    QFETCH(QList<QUrl>, urls);
    SingleInstanceGuard running(m_identifier, [active] { return active; });
    // The running claim's own URL is given, but the spies attach afterwards and count only what a
    // later start hands over.
    QCOMPARE(running.claim(fileUrls({QStringLiteral("/ignored.app")})), SingleInstanceGuard::Role::Running);
    QSignalSpy activations(&running, &SingleInstanceGuard::activationRequested);
    QSignalSpy opened(&running, &SingleInstanceGuard::urlsOpened);
    QStringList order;
    connect(&running, &SingleInstanceGuard::activationRequested, this, [&] { order << "activation"; });
    connect(&running, &SingleInstanceGuard::urlsOpened, this, [&] { order << "urls"; });

    QCOMPARE(claimFromAnotherThread(m_identifier, urls), SingleInstanceGuard::Role::HandedOver);

    // Row "inactive, two urls" expects one activation, one urlsOpened with both URLs, and
    // activation first; "active, no url" expects neither signal yet still a hand-over.
    QCOMPARE(activations.count(), active ? 0 : 1);
    QCOMPARE(opened.count(), urls.isEmpty() ? 0 : 1);
    if (!urls.isEmpty())
        QCOMPARE(opened.first().first().value<QList<QUrl>>(), urls);
    if (!active && !urls.isEmpty())
        QCOMPARE(order, QStringList({"activation", "urls"}));
}

void SingleInstanceGuardTest::foreignMessagesAreRefused_data()
{
    // Each row is written raw to the socket; none may produce a signal or an answer.
    QTest::addColumn<QByteArray>("message");
    // Well-framed payloads whose content is refused; the newline row shows one bad line refuses
    // the whole message, since nothing is opened.
    QTest::newRow("web url") << framed("https://example.com/Tool.app");
    QTest::newRow("relative file url") << framed("file:Tool.app");
    QTest::newRow("file url with host") << framed("file://elsewhere/Applications/Tool.app");
    QTest::newRow("query") << framed("file:///Applications/Tool.app?x=1");
    QTest::newRow("plain path") << framed("/Applications/Tool.app");
    QTest::newRow("one bad line among good") << framed("file:///Applications/Tool.app\nhttps://example.com");
    QTest::newRow("invalid utf-8") << framed("file:///Applications/T\xff\xfe.app");
    QTest::newRow("bytes after the payload") << framed("file:///Applications/Tool.app") + "junk";
    // Only a header, announcing one byte more than maximumMessageSize, so the size alone must
    // refuse it.
    QByteArray oversized(4, '\0');
    qToBigEndian(quint32(SingleInstanceGuard::maximumMessageSize + 1), oversized.data());
    QTest::newRow("oversized length") << oversized;
    QTest::newRow("oversized payload") << framed("file:///" + QByteArray(SingleInstanceGuard::maximumMessageSize, 'a'));
    // Two of the four header bytes and then nothing, so only the guard's own time limit can end
    // the connection.
    QTest::newRow("short header then silence") << QByteArray("\0\0", 2);
    // chopped(3) drops the last three bytes, leaving the payload three short of the length it
    // announces.
    QTest::newRow("payload shorter than its length") << framed("file:///Tool.app").chopped(3);
}

void SingleInstanceGuardTest::foreignMessagesAreRefused()
{
    QFETCH(QByteArray, message);
    SingleInstanceGuard running(m_identifier, [] { return false; });
    QCOMPARE(running.claim({}), SingleInstanceGuard::Role::Running);
    QSignalSpy activations(&running, &SingleInstanceGuard::activationRequested);
    QSignalSpy opened(&running, &SingleInstanceGuard::urlsOpened);

    QLocalSocket client;
    client.connectToServer(SingleInstanceGuard::serverPath(m_identifier));
    QVERIFY(client.waitForConnected(hangBoundMs));
    client.write(message);
    // Stalled or refused, the running guard drops the connection without an answer.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, hangBoundMs);
    // An empty read means the guard sent no answer byte before closing.
    QCOMPARE(client.readAll(), QByteArray());
    QCOMPARE(activations.count(), 0);
    QCOMPARE(opened.count(), 0);

    // The running guard still serves a proper start afterwards.
    const QList<QUrl> urls = fileUrls({QStringLiteral("/Applications/Tool.app")});
    // A refused connection leaves the guard able to serve the next proper start.
    QCOMPARE(claimFromAnotherThread(m_identifier, urls), SingleInstanceGuard::Role::HandedOver);
    QCOMPARE(opened.count(), 1);
}

void SingleInstanceGuardTest::anotherUserIsRefused()
{
    // Switching to another user needs root.
    if (::getuid() != 0)
        QSKIP("needs root to start a client as another user");
    SingleInstanceGuard running(m_identifier, [] { return false; });
    QCOMPARE(running.claim({}), SingleInstanceGuard::Role::Running);
    QSignalSpy activations(&running, &SingleInstanceGuard::activationRequested);
    QSignalSpy opened(&running, &SingleInstanceGuard::urlsOpened);
    // Open the way so that only the peer check stands between the other user and the guard.
    const QString path = SingleInstanceGuard::serverPath(m_identifier);
    // 0711 lets others pass through the runtime folder without listing it, and 0777 lets anyone
    // connect to the socket, so file modes no longer stop the other user.
    QVERIFY(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0777) == 0);

    const QByteArray socketPath = QFile::encodeName(path);
    const QByteArray message = framed("file:///Applications/Tool.app");
    // Reap the child ourselves even when SIGCHLD came in ignored.
    const auto previousHandler = ::signal(SIGCHLD, SIG_DFL);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child as the other user; each distinct nonzero exit marks a different step that went
    // wrong.
    if (child == 0) {
        // Only plain system calls in the child; answers with its exit status.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::signal(SIGPIPE, SIG_IGN);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        // Exit 3 if connecting fails, since the refusal must come from the guard and not from the
        // file system.
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            ::_exit(3);
        // Refused: the connection ends (closed or reset) without the answer byte, before
        // the message is written (the guard checks the peer as it accepts) or after.
        if (::write(fd, message.constData(), size_t(message.size())) != message.size())
            ::_exit(errno == EPIPE || errno == ECONNRESET ? 0 : 4);
        // A read of 0 (closed) or -1 (reset) passes; getting any byte (exit 5) means the guard
        // answered.
        char reply = 0;
        ::_exit(::read(fd, &reply, 1) <= 0 ? 0 : 5);
    }
    int status = 0;
    pid_t waited = 0;
    // WNOHANG polling with qWait keeps this thread's event loop serving the child's connection; a
    // blocking waitpid would stall the guard the child is talking to.
    for (QDeadlineTimer deadline(hangBoundMs); waited == 0 && !deadline.hasExpired();) {
        QTest::qWait(20);
        waited = ::waitpid(child, &status, WNOHANG);
    }
    ::signal(SIGCHLD, previousHandler);
    // `waited` equals `child` only when the child ended before the deadline.
    QCOMPARE(waited, child);
    ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(activations.count(), 0);
    QCOMPARE(opened.count(), 0);
}

void SingleInstanceGuardTest::leftoverSocketOfAnEndedInstanceIsReplaced()
{
    const QString path = SingleInstanceGuard::serverPath(m_identifier);
    // An empty file at the socket path with no lock held, as an instance that ended without
    // removing it would leave.
    QFile leftover(path);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstanceGuard running(m_identifier, [] { return false; });
    QCOMPARE(running.claim({}), SingleInstanceGuard::Role::Running);
    QSignalSpy opened(&running, &SingleInstanceGuard::urlsOpened);
    const QList<QUrl> urls = fileUrls({QStringLiteral("/Applications/Tool.app")});
    QCOMPARE(claimFromAnotherThread(m_identifier, urls), SingleInstanceGuard::Role::HandedOver);
    QCOMPARE(opened.count(), 1);
}

void SingleInstanceGuardTest::lockedWithoutListenerFailsInsteadOfHanging()
{
    // A lock held by this live process, so QLockFile takes it as held rather than stale, yet
    // nothing listens on the socket.
    QLockFile lock(SingleInstanceGuard::serverPath(m_identifier) + QStringLiteral(".lock"));
    QVERIFY(lock.tryLock(0));
    SingleInstanceGuard later(m_identifier, [] { return false; });
    QCOMPARE(later.claim({}), SingleInstanceGuard::Role::Failed);
    QVERIFY(later.errorString().startsWith(QStringLiteral("Cannot reach the running Korvane")));
}

// The running instance's event loop does not run for longer than a start could once wait
// (as while it loads its window on a loaded machine): the later start waits for its answer.
void SingleInstanceGuardTest::busyRunningInstanceIsWaitedFor()
{
    // Reported active, so no activation signal comes; only urlsOpened is counted.
    SingleInstanceGuard running(m_identifier, [] { return true; });
    QCOMPARE(running.claim({}), SingleInstanceGuard::Role::Running);
    QSignalSpy opened(&running, &SingleInstanceGuard::urlsOpened);
    const QList<QUrl> urls = fileUrls({QStringLiteral("/Applications/Tool.app")});
    std::atomic<bool> finished = false;
    SingleInstanceGuard::Role role = SingleInstanceGuard::Role::Failed;
    QString error;
    std::thread later([&] {
        SingleInstanceGuard guard(m_identifier, [] { return false; });
        role = guard.claim(urls);
        error = guard.errorString();
        finished = true;
    });
    // Busy: no event is processed here.
    for (QDeadlineTimer busy(6000); !finished && !busy.hasExpired();)
        QThread::msleep(10);
    while (!finished)
        QTest::qWait(10);
    later.join();
    // Prints the later guard's error when it did not hand over.
    QVERIFY2(role == SingleInstanceGuard::Role::HandedOver, qPrintable(error));
    QCOMPARE(opened.count(), 1);
}

// A running instance that takes the message and ends (or crashes) without answering.
void SingleInstanceGuardTest::runningInstanceEndingWithoutAnswerFailsAtOnce()
{
    const QString path = SingleInstanceGuard::serverPath(m_identifier);
    // Plays a running instance by hand: holds the lock and listens on the socket path with a
    // backlog of one.
    QLockFile lock(path + QStringLiteral(".lock"));
    QVERIFY(lock.tryLock(0));
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
    QVERIFY(::listen(listener, 1) == 0);

    QElapsedTimer clock;
    clock.start();
    std::atomic<bool> finished = false;
    // Starts as HandedOver so that only a Failed result from the claim passes.
    SingleInstanceGuard::Role role = SingleInstanceGuard::Role::HandedOver;
    QString error;
    std::thread later([&] {
        SingleInstanceGuard guard(m_identifier, [] { return false; });
        role = guard.claim(fileUrls({QStringLiteral("/Applications/Tool.app")}));
        error = guard.errorString();
        finished = true;
    });
    // Takes the connection, reads its four header bytes and closes without answering, as an
    // instance that ends or crashes would.
    const int connection = ::accept(listener, nullptr, nullptr);
    char header[4];
    const bool headerRead = connection >= 0 && ::read(connection, header, sizeof header) == sizeof header;
    ::close(connection);
    ::close(listener);
    ::unlink(name.constData());
    later.join();
    QVERIFY(headerRead);
    QCOMPARE(role, SingleInstanceGuard::Role::Failed);
    QCOMPARE(error, QStringLiteral("The running Korvane did not answer."));
    // Told by the closed connection, not by the long wait for a hung instance's answer.
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed()) + " ms"));
}

void SingleInstanceGuardTest::lockFreedWhileWaitingMakesTheLaterStartRun()
{
    // As when the running instance ends just as another starts.
    auto lock = std::make_unique<QLockFile>(SingleInstanceGuard::serverPath(m_identifier) + QStringLiteral(".lock"));
    QVERIFY(lock->tryLock(0));
    std::atomic<bool> finished = false;
    SingleInstanceGuard::Role role = SingleInstanceGuard::Role::Failed;
    std::thread later([&] {
        SingleInstanceGuard guard(m_identifier, [] { return false; });
        role = guard.claim({});
        finished = true;
    });
    // After 300 ms the later claim must still be waiting; once the lock is freed it takes the lock
    // itself and becomes Running.
    QTest::qWait(300);
    const bool finishedWhileLocked = finished;
    lock.reset();
    later.join();
    QVERIFY(!finishedWhileLocked);
    QCOMPARE(role, SingleInstanceGuard::Role::Running);
}

void SingleInstanceGuardTest::openedUrlsFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QUrl>>("expected");
    const QList<QUrl> tool = fileUrls({QStringLiteral("/Applications/Tool.app")});
    QTest::newRow("absolute path") << QStringList{"/Applications/Tool.app"} << tool;
    // The second argument of openedUrls is the base for relative paths: "Tool.app" becomes
    // /work/dir/Tool.app, and "../../Applications/./Tool.app" climbs from /work/dir to
    // /Applications/Tool.app.
    QTest::newRow("relative path") << QStringList{"Tool.app"} << fileUrls({QStringLiteral("/work/dir/Tool.app")});
    QTest::newRow("dot segments") << QStringList{"../../Applications/./Tool.app"} << tool;
    QTest::newRow("file url") << QStringList{"file:///Applications/Tool.app"} << tool;
    QTest::newRow("encoded file url") << QStringList{"file:///Applications/My%20Tool.app"}
                                      << fileUrls({QStringLiteral("/Applications/My Tool.app")});
    // The empty string, a web URL and a file URL with a host are dropped, while the remaining path
    // is kept.
    QTest::newRow("others left out") << QStringList{"", "https://example.com/Tool.app", "file://host/Tool.app",
                                                    "/Applications/Tool.app"}
                                     << tool;
}

void SingleInstanceGuardTest::openedUrlsFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<QUrl>, expected);
    QCOMPARE(SingleInstanceGuard::openedUrls(arguments, QStringLiteral("/work/dir")), expected);
}

// Another user's lock in the shared temporary folder, where the lock used to live, does
// not matter: lock and socket are in a folder of this user's own.
void SingleInstanceGuardTest::withoutRuntimeDirectoryAPrivateFolderIsUsed()
{
    if (::getuid() != 0)
        QSKIP("needs root to plant a lock as another user");
    // The shared folder plays the system's temporary folder: XDG_RUNTIME_DIR is unset and TMPDIR
    // points there, so the guard falls back to it.
    QTemporaryDir shared;
    QVERIFY(makeShared(shared));
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    const QByteArray sharedPath = QFile::encodeName(shared.path());
    const ScopedEnvironment temporary("TMPDIR", &sharedPath);
    const QString planted = shared.path() + QStringLiteral("/%1.%2.lock").arg(m_identifier).arg(::getuid());
    const QByteArray contents = liveLockContents(m_runtime.path() + QStringLiteral("/scratch.lock"));
    QVERIFY(!contents.isEmpty());
    // Another user plants a live-looking lock at <identifier>.<uid>.lock directly in the shared
    // folder.
    QCOMPARE(exitStatusAsOtherUser([&] { return writeNewFile(QFile::encodeName(planted), contents); }), 0);

    // Expected private folder: <identifier>-<uid> inside TMPDIR, with the socket inside it.
    const QString folder = shared.path() + QStringLiteral("/%1-%2").arg(m_identifier).arg(::getuid());
    QCOMPARE(SingleInstanceGuard::serverPath(m_identifier), folder + QStringLiteral("/%1.%2").arg(m_identifier).arg(::getuid()));
    SingleInstanceGuard running(m_identifier, [] { return false; });
    QCOMPARE(running.claim({}), SingleInstanceGuard::Role::Running);
    // lstat does not follow links, so the checks see the entry itself: a real folder, owned by
    // this user, mode 0700.
    struct stat info {};
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    QVERIFY(S_ISDIR(info.st_mode));
    QCOMPARE(info.st_uid, ::getuid());
    QCOMPARE(info.st_mode & 0777, mode_t(0700));

    QSignalSpy opened(&running, &SingleInstanceGuard::urlsOpened);
    const QList<QUrl> urls = fileUrls({QStringLiteral("/Applications/Tool.app")});
    QCOMPARE(claimFromAnotherThread(m_identifier, urls), SingleInstanceGuard::Role::HandedOver);
    QCOMPARE(opened.count(), 1);
}

void SingleInstanceGuardTest::unsafePrivateFoldersAreRefused_data()
{
    // `kind` chooses what occupies the private folder's path before the claim; `errorPart` is text
    // the resulting error must contain.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("errorPart");
    QTest::newRow("another user's folder") << "foreign" << "belongs to another user";
    QTest::newRow("open to others") << "open" << "is open to other users";
    QTest::newRow("link to a private folder") << "link" << "is not a folder";
    QTest::newRow("file") << "file" << "is not a folder";
}

void SingleInstanceGuardTest::unsafePrivateFoldersAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, errorPart);
    if (kind == "foreign" && ::getuid() != 0)
        QSKIP("needs root to create a folder as another user");
    QTemporaryDir shared;
    QVERIFY(makeShared(shared));
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    const QByteArray sharedPath = QFile::encodeName(shared.path());
    const ScopedEnvironment temporary("TMPDIR", &sharedPath);
    const QByteArray folder = QFile::encodeName(QFileInfo(SingleInstanceGuard::serverPath(m_identifier)).path());
    // The private folder must sit inside the shared folder for the planted entry to be the one the
    // guard finds.
    QVERIFY(folder.startsWith(sharedPath + '/'));
    // "link" points at m_runtime, a private folder of this user, so only its being a link can
    // cause the refusal.
    if (kind == "foreign")
        QCOMPARE(exitStatusAsOtherUser([&] { return ::mkdir(folder.constData(), 0700); }), 0);
    else if (kind == "open")
        QVERIFY(::mkdir(folder.constData(), 0700) == 0 && ::chmod(folder.constData(), 0755) == 0);
    else if (kind == "link")
        QVERIFY(::symlink(QFile::encodeName(m_runtime.path()).constData(), folder.constData()) == 0);
    else
        QCOMPARE(writeNewFile(folder, "x"), 0);

    SingleInstanceGuard guard(m_identifier, [] { return false; });
    QCOMPARE(guard.claim({}), SingleInstanceGuard::Role::Failed);
    QVERIFY2(guard.errorString().contains(errorPart), qPrintable(guard.errorString()));
    // No socket is made in any refused case.
    QVERIFY(!QFileInfo::exists(SingleInstanceGuard::serverPath(m_identifier)));
}

void SingleInstanceGuardTest::foreignLockOrSocketIsRefused_data()
{
    QTest::addColumn<bool>("lock");
    QTest::newRow("lock file") << true;
    QTest::newRow("socket") << false;
}

// A runtime folder that others may create in, as a shared temporary folder would be.
void SingleInstanceGuardTest::foreignLockOrSocketIsRefused()
{
    QFETCH(bool, lock);
    if (::getuid() != 0)
        QSKIP("needs root to plant a file as another user");
    QTemporaryDir shared;
    QVERIFY(makeShared(shared));
    const QByteArray sharedPath = QFile::encodeName(shared.path());
    // Here the runtime folder itself is shared, so lock and socket sit directly in a folder others
    // can create in.
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", &sharedPath);
    const QString socketPath = SingleInstanceGuard::serverPath(m_identifier);
    const QString planted = lock ? socketPath + QStringLiteral(".lock") : socketPath;
    // Copied under the other user's ownership, this makes the planted lock look held by a live
    // process.
    const QByteArray contents = liveLockContents(m_runtime.path() + QStringLiteral("/scratch.lock"));
    QCOMPARE(exitStatusAsOtherUser([&] {
                 return lock ? writeNewFile(QFile::encodeName(planted), contents) : bindSocket(QFile::encodeName(planted));
             }),
             0);

    SingleInstanceGuard guard(m_identifier, [] { return false; });
    QCOMPARE(guard.claim({}), SingleInstanceGuard::Role::Failed);
    QCOMPARE(guard.errorString(), QStringLiteral("The %1 %2 belongs to another user.").arg(lock ? "lock file" : "socket", planted));
    // The guard refuses without removing the other user's file.
    QVERIFY(QFileInfo(planted).exists());
}

void SingleInstanceGuardTest::floodOfIdleConnectionsDoesNotEndTheHandOver_data()
{
    // The value passed to the host: with 3 it runs out of descriptors before its connection limit;
    // with four times maximumOpenConnections its limit on open connections is reached first.
    QTest::addColumn<int>("spareDescriptors");
    QTest::newRow("descriptors run out first") << 3;
    QTest::newRow("connection bound reached first") << 4 * HandOverServer::maximumOpenConnections;
}

// The running instance in a child process with few descriptors to spare. A hand-over
// arrives before and after the test opens many more idle connections than it can hold.
void SingleInstanceGuardTest::floodOfIdleConnectionsDoesNotEndTheHandOver()
{
    QFETCH(int, spareDescriptors);
    QProcess host;
    // The host prints "listening" once ready and then one line for each URL handed over to it.
    host.start(HANDOVER_HOST_PATH, {m_identifier, QString::number(spareDescriptors)});
    QVERIFY(host.waitForReadyRead(hangBoundMs));
    QCOMPARE(host.readLine(), QByteArray("listening\n"));
    const QList<QUrl> urls = fileUrls({QStringLiteral("/Applications/Tool.app")});
    // Returns empty on success and the later guard's error otherwise, so a failed QCOMPARE shows
    // the reason.
    const auto handOver = [&] {
        SingleInstanceGuard later(m_identifier, [] { return false; });
        const SingleInstanceGuard::Role role = later.claim(urls);
        return role == SingleInstanceGuard::Role::HandedOver ? QString() : later.errorString() + u'.';
    };
    // A first hand-over before the flood, which the host reports as a line.
    QCOMPARE(handOver(), QString());
    QVERIFY(host.waitForReadyRead(hangBoundMs));
    QCOMPARE(host.readLine(), QByteArray("file:///Applications/Tool.app\n"));

    const QByteArray path = QFile::encodeName(SingleInstanceGuard::serverPath(m_identifier));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Nonblocking connects that never write; EAGAIN means the host's queue is full, so the loop
    // pauses 1 ms and tries again until the deadline.
    constexpr size_t floodSize = 200;
    std::vector<int> idle;
    for (QDeadlineTimer deadline(hangBoundMs); idle.size() < floodSize && !deadline.hasExpired();) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            idle.push_back(fd);
            continue;
        }
        const int error = errno;
        ::close(fd);
        // Any other error ends the flood early, which the later check on `connected` reports.
        if (error != EAGAIN)
            break; // the host stopped listening
        QThread::msleep(1); // its queue is full: let it catch up
    }
    const size_t connected = idle.size();

    // The hand-over is made while all idle connections are still open; they are closed before the
    // checks so a failing compare does not return with them open.
    const QString handOverError = handOver();
    for (const int fd : idle)
        ::close(fd);
    QCOMPARE(handOverError, QString());
    // All 200 connecting shows the host kept taking connections off its queue instead of ceasing
    // to listen.
    QCOMPARE(connected, floodSize);
    QVERIFY(host.waitForReadyRead(hangBoundMs));
    QCOMPARE(host.readLine(), QByteArray("file:///Applications/Tool.app\n"));
    // The host does not end by itself, so it is killed and reaped.
    host.kill();
    host.waitForFinished();
}

KORVANE_TEST_MAIN(SingleInstanceGuardTest)
#include "tst_singleinstanceguard.moc"
