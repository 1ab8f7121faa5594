#include "BundleBuilder.h"
#include "KorvaneTestMain.h"
#include "LargeHistory.h"
#include "TreeBuilder.h"
#include "platform/Bundle.h"
#include "smartdelete/SmartDeleteEventStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <csignal>

// The built main bundle, and the real program started twice with a fixture home.

namespace {

const QString mainBundle = QStringLiteral(KORVANE_MAIN_BUNDLE);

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
    void secondStartHandsOverWhileALargeHistoryLoads();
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
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(5000);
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
    QVERIFY(process.waitForStarted(5000));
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
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 10000);

    // The second start exits 0 only once the first has taken its URL, which its controller
    // then scans.
    start(m_second, {m_tree->path(QStringLiteral("home/Applications/Foo.app"))});
    QVERIFY(m_second.waitForFinished(10000));
    QCOMPARE(m_second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_second.exitCode(), 0);
    QTest::qWait(500);
    QCOMPARE(m_first.state(), QProcess::Running);

    ::kill(pid_t(m_first.processId()), SIGTERM);
    QVERIFY(m_first.waitForFinished(10000));
    QCOMPARE(m_first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_first.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(socketPath()));
    QVERIFY(!QFileInfo::exists(socketPath() + QStringLiteral(".lock")));

    // With the first gone, the next start is the running one again.
    start(m_first, {});
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 10000);
    QCOMPARE(m_first.state(), QProcess::Running);
}

void KorvaneProgramTest::secondStartHandsOverWhileALargeHistoryLoads()
{
    m_tree->file(QStringLiteral("home/Library/Application Support/Korvane/cleanup-history.json"),
                 largeHistoryDocument(51 * 1000 * 1000));

    QElapsedTimer sinceFirst;
    start(m_first, {});
    sinceFirst.start();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath()), 10000);
    QTest::qWait(int(qMax<qint64>(0, 500 - sinceFirst.elapsed())));

    // Made while the first reads its history: answered at once all the same.
    QElapsedTimer handOver;
    handOver.start();
    start(m_second, {m_tree->path(QStringLiteral("home/Applications/Foo.app"))});
    QVERIFY2(m_second.waitForFinished(1500), qPrintable(QString::number(handOver.elapsed()) + " ms"));
    QCOMPARE(m_second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_second.exitCode(), 0);
    QCOMPARE(m_first.state(), QProcess::Running);

    // It ends cleanly, once the read in progress is done (slow in a sanitizer build).
    ::kill(pid_t(m_first.processId()), SIGTERM);
    QVERIFY(m_first.waitForFinished(60000));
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
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(pendingEventPath()), 10000);
    QCOMPARE(m_first.state(), QProcess::Running);

    ::kill(pid_t(m_first.processId()), SIGTERM);
    QVERIFY(m_first.waitForFinished(10000));
    QCOMPARE(m_first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_first.exitCode(), 0);
}

KORVANE_TEST_MAIN(KorvaneProgramTest)
#include "tst_korvaneprogram.moc"
