#include "BundleBuilder.h"
#include "KorvaneTestMain.h"
#include "LargeHistory.h"
#include "TreeBuilder.h"
#include "platform/Bundle.h"
#include "smartdelete/SmartDeleteEventStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QtEndian>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The built main bundle, and the real program started twice with a fixture home.

namespace {

const QString mainBundle = QStringLiteral(KORVANE_MAIN_BUNDLE);
// Waits for the program catch only a hang, and outlast a later start's own wait for the
// running one's answer, so that its message is what a failure shows.
constexpr int programBoundMs = 2 * hangBoundMs;

// An ICNS file: "icns", the file's length, then elements (type, length with header) that
// fill the rest exactly. Returns the element types, or none when the layout is broken.
std::optional<QByteArrayList> icnsElementTypes(const QByteArray &data)
{
    if (data.size() < 8 || !data.startsWith("icns") || qFromBigEndian<quint32>(data.constData() + 4) != quint32(data.size()))
        return std::nullopt;
    QByteArrayList types;
    qsizetype offset = 8;
    while (offset < data.size()) {
        if (data.size() - offset < 8)
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(data.constData() + offset + 4);
        if (length <= 8 || length > quint32(data.size() - offset))
            return std::nullopt;
        types.append(data.mid(offset, 4));
        offset += length;
    }
    return types;
}

} // namespace

class KorvaneProgramTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bundleDescribesTheProgram();
    void iconIsAValidIcns();
    void secondStartHandsOverAndTheFirstEndsCleanly();
    void secondStartHandsOverWhileTheHistoryReadIsHeld();
    void controllerTakesThePendingSmartDeleteEvent();

private:
    QString socketPath() const;
    QString pendingEventPath() const;
    void start(QProcess &process, const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TreeBuilder> m_tree;
    QProcess m_first;
    QProcess m_second;
};

void KorvaneProgramTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_tree = std::make_unique<TreeBuilder>(m_dir->path());
    BundleBuilder(*m_tree, QStringLiteral("home/Applications/Foo.app")).name("Foo").identifier("com.fixture.Foo").build();
    m_tree->folder(QStringLiteral("run"));
    QFile::setPermissions(m_tree->path(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void KorvaneProgramTest::cleanup()
{
    for (QProcess *process : {&m_first, &m_second}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(programBoundMs)) {
            process->kill();
            process->waitForFinished(programBoundMs);
        }
    }
}

QString KorvaneProgramTest::socketPath() const
{
    return m_tree->path(QStringLiteral("run/com.korvane.Korvane.%1").arg(::getuid()));
}

QString KorvaneProgramTest::pendingEventPath() const
{
    return m_tree->path(QStringLiteral("home/Library/Application Support/Korvane/smart-delete-event.json"));
}

void KorvaneProgramTest::start(QProcess &process, const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_tree->path(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_tree->path(QStringLiteral("run")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(mainBundle + QStringLiteral("/Contents/MacOS/Korvane"), arguments);
    QVERIFY(process.waitForStarted(programBoundMs));
}

void KorvaneProgramTest::bundleDescribesTheProgram()
{
    const Bundle bundle(mainBundle);
    QCOMPARE(bundle.bundleIdentifier(), QStringLiteral("com.korvane.Korvane"));
    QCOMPARE(bundle.string(QStringLiteral("CFBundleName")), QStringLiteral("Korvane"));
    QCOMPARE(bundle.string(QStringLiteral("CFBundleIconFile")), QStringLiteral("AppIcon"));
    QCOMPARE(bundle.string(QStringLiteral("CFBundlePackageType")), QStringLiteral("APPL"));
    QVERIFY(!bundle.string(QStringLiteral("CFBundleShortVersionString")).value_or(QString()).isEmpty());
    QVERIFY(!bundle.string(QStringLiteral("CFBundleVersion")).value_or(QString()).isEmpty());
    // Without it the platform refuses the Apple Events of the Finder move.
    QVERIFY(!bundle.string(QStringLiteral("NSAppleEventsUsageDescription")).value_or(QString()).isEmpty());
    QCOMPARE(bundle.infoDictionary().value(QStringLiteral("NSHighResolutionCapable")), QVariant(true));
    QCOMPARE(bundle.executablePath(), mainBundle + QStringLiteral("/Contents/MacOS/Korvane"));
    QVERIFY(QFileInfo(*bundle.executablePath()).isExecutable());
    QCOMPARE(bundle.resourcePath(QStringLiteral("AppIcon"), QStringLiteral("icns")),
             mainBundle + QStringLiteral("/Contents/Resources/AppIcon.icns"));
}

void KorvaneProgramTest::iconIsAValidIcns()
{
    QFile icon(mainBundle + QStringLiteral("/Contents/Resources/AppIcon.icns"));
    QVERIFY(icon.open(QIODevice::ReadOnly));
    const std::optional<QByteArrayList> types = icnsElementTypes(icon.readAll());
    QVERIFY(types);
    // The large images of a modern icon set, and a small one for lists (all PNG).
    QVERIFY(types->contains("ic09"));
    QVERIFY(types->contains("ic08"));
    QVERIFY(types->contains("icp4"));
}

void KorvaneProgramTest::secondStartHandsOverAndTheFirstEndsCleanly()
{
    start(m_first, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), programBoundMs);

    // The second start exits 0 only once the first has taken its URL, which its controller
    // then scans.
    start(m_second, {m_tree->path(QStringLiteral("home/Applications/Foo.app"))});
    QVERIFY(m_second.waitForFinished(programBoundMs));
    QCOMPARE(m_second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_second.exitCode(), 0);
    QTest::qWait(500);
    QCOMPARE(m_first.state(), QProcess::Running);

    ::kill(pid_t(m_first.processId()), SIGTERM);
    QVERIFY(m_first.waitForFinished(programBoundMs));
    QCOMPARE(m_first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_first.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(socketPath()));
    QVERIFY(!QFileInfo::exists(socketPath() + QStringLiteral(".lock")));

    // With the first gone, the next start is the running one again.
    start(m_first, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), programBoundMs);
    QCOMPARE(m_first.state(), QProcess::Running);
}

void KorvaneProgramTest::secondStartHandsOverWhileTheHistoryReadIsHeld()
{
    // The history file is a pipe: the first start's read of it waits until the test writes.
    const QString history = m_tree->path(QStringLiteral("home/Library/Application Support/Korvane/cleanup-history.json"));
    QVERIFY(QDir().mkpath(QFileInfo(history).path()));
    QCOMPARE(::mkfifo(QFile::encodeName(history).constData(), 0600), 0);

    start(m_first, {});
    // Opening the writing end succeeds only once the first has opened the pipe to read it.
    int writer = -1;
    const auto closeWriter = qScopeGuard([&] {
        if (writer >= 0)
            ::close(writer);
    });
    QVERIFY(QTest::qWaitFor([&] {
        writer = ::open(QFile::encodeName(history).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    }, programBoundMs));
    QVERIFY(QFileInfo::exists(socketPath()));

    // Made while the read is held: answered all the same.
    start(m_second, {m_tree->path(QStringLiteral("home/Applications/Foo.app"))});
    const bool handedOver = m_second.waitForFinished(programBoundMs);
    QCOMPARE(m_first.state(), QProcess::Running);

    // The read goes on with a history, and the first ends cleanly.
    const QByteArray document = largeHistoryDocument(1);
    const bool written = ::fcntl(writer, F_SETFL, 0) == 0
        && ::write(writer, document.constData(), size_t(document.size())) == document.size();
    ::close(std::exchange(writer, -1));
    QVERIFY(handedOver);
    QCOMPARE(m_second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_second.exitCode(), 0);
    QVERIFY(written);
    ::kill(pid_t(m_first.processId()), SIGTERM);
    QVERIFY(m_first.waitForFinished(programBoundMs));
    QCOMPARE(m_first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_first.exitCode(), 0);
}

// The controller is built at start: the window's first showing consumes the event the
// Smart Delete helper left, and the program still ends cleanly.
void KorvaneProgramTest::controllerTakesThePendingSmartDeleteEvent()
{
    const QString trashed = BundleBuilder(*m_tree, QStringLiteral("home/.Trash/Tool.app")).name("Tool").build();
    SmartDeleteEventStore store(FileManager::defaultManager(),
                                QUrl::fromLocalFile(QFileInfo(pendingEventPath()).path()));
    QVERIFY(store.savePendingEventIfNew(SmartDeleteEvent(QUuid::createUuid(), QUrl::fromLocalFile(trashed),
                                                         std::nullopt, std::nullopt,
                                                         QDateTime::currentDateTimeUtc())));
    QVERIFY(QFileInfo::exists(pendingEventPath()));

    start(m_first, {});
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(pendingEventPath()), programBoundMs);
    QCOMPARE(m_first.state(), QProcess::Running);

    ::kill(pid_t(m_first.processId()), SIGTERM);
    QVERIFY(m_first.waitForFinished(programBoundMs));
    QCOMPARE(m_first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_first.exitCode(), 0);
}

KORVANE_TEST_MAIN(KorvaneProgramTest)
#include "tst_korvaneprogram.moc"
