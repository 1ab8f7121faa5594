/*
 * Tests SmartDeleteEventStore, which keeps one pending SmartDeleteEvent and a last-seen record as
 * JSON files in a support folder. It decides whether a newly detected event is worth saving. Each
 * test gets a fresh temporary tree, and stores built by `store()` point at its "support" folder.
 * Many tests build two store objects over the same files, named `helper` and `mainProgram`. One
 * saves while the other loads and clears, which shows that the files, not the objects, carry the
 * state between them. FailingFileManager makes writes under chosen folders fail, to check what is
 * thrown and what stays on disk.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "smartdelete/SmartDeleteEventStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// 10:00:00 UTC, a whole second.
const QDateTime baseTime = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);

// Wraps the given entries in a minimal plist dictionary. Passing an entry other than
// CFBundleIdentifier yields a readable Info.plist that has no identifier.
QByteArray infoPlist(const QString &identifierEntry)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<plist version=\"1.0\"><dict>")
        + identifierEntry.toUtf8() + QByteArrayLiteral("</dict></plist>\n");
}

} // namespace

class SmartDeleteEventStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void defaultFilesLieInTheSupportFolder();
    void eventFillsInNameAndIdentifier_data();
    void eventFillsInNameAndIdentifier();
    void savedEventReadsBackWithWholeSeconds();
    void lastSeenWindow_data();
    void lastSeenWindow();
    void pendingEventOfTheSameBundle_data();
    void pendingEventOfTheSameBundle();
    void pendingEventOfAnotherBundleIsReplaced();
    void badPendingFileReadsAsNothingAndIsOverwritten_data();
    void badPendingFileReadsAsNothingAndIsOverwritten();
    void badLastSeenFileCountsAsNoRecord();
    void clearWithoutPendingFileSucceeds();
    void clearKeepsAnEventWrittenAfterTheRead();
    void failedWritesAreThrown();
    void failedRemovalIsThrown();

private:
    // Paths under the temporary tree's ".Trash" folder. No file needs to exist there unless a test
    // creates one.
    QString trashPath(const QString &name) const { return m_tree->path(QStringLiteral(".Trash/") + name); }
    // The store's folder URL, ending in a separator. The store's files land at
    // "support/smart-delete-event.json" and "support/smart-delete-last-seen.json" under the
    // temporary tree, as `pendingFile` and several tests read them there.
    QUrl supportURL() const { return QUrl::fromLocalFile(m_tree->path(QStringLiteral("support")) + QLatin1Char('/')); }
    SmartDeleteEvent event(const QString &path, const QDateTime &detectedAt) const;
    // Defaults to the real file manager. Tests pass a FailingFileManager here to inject write
    // failures.
    SmartDeleteEventStore store(std::shared_ptr<FileManager> fileManager = FileManager::defaultManager()) const;
    // Raw bytes of the pending-event file. An empty result means the file is missing, unreadable
    // or empty.
    QByteArray pendingFile() const;

    // Replaced in `init` before every test function. Replacing the QTemporaryDir removes the
    // previous test's tree, so each test starts with an empty folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TreeBuilder> m_tree;
};

// Qt Test calls `init` before each test function, and before each data row of data-driven tests.
void SmartDeleteEventStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_tree = std::make_unique<TreeBuilder>(m_dir->path());
}

// Each call draws a new UUID, so two events from this helper never compare equal, even with the
// same path and time. The name and identifier are given, so nothing is read from the bundle.
SmartDeleteEvent SmartDeleteEventStoreTest::event(const QString &path, const QDateTime &detectedAt) const
{
    return SmartDeleteEvent(QUuid::createUuid(), QUrl::fromLocalFile(path), QStringLiteral("Tool"),
                            QStringLiteral("com.example.tool"), detectedAt);
}

SmartDeleteEventStore SmartDeleteEventStoreTest::store(std::shared_ptr<FileManager> fileManager) const
{
    return SmartDeleteEventStore(std::move(fileManager), supportURL());
}

QByteArray SmartDeleteEventStoreTest::pendingFile() const
{
    QFile file(m_tree->path(QStringLiteral("support/smart-delete-event.json")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// With only a file manager, the store places both files under the home folder's Application
// Support/Korvane. Saving creates that folder and writes the last-seen file alongside the pending
// event. The four-argument constructor takes the two file URLs exactly as given.
void SmartDeleteEventStoreTest::defaultFilesLieInTheSupportFolder()
{
    SmartDeleteEventStore defaults(FileManager::defaultManager());
    const QString support = QDir::homePath() + QStringLiteral("/Library/Application Support/Korvane/");
    QCOMPARE(defaults.pendingEventURL(), QUrl::fromLocalFile(support + "smart-delete-event.json"));
    QCOMPARE(defaults.lastSeenURL(), QUrl::fromLocalFile(support + "smart-delete-last-seen.json"));

    const SmartDeleteEvent saved = event(trashPath("Tool.app"), baseTime);
    QVERIFY(defaults.savePendingEventIfNew(saved)); // creates the support folder
    QCOMPARE(defaults.loadPendingEvent(), saved);
    QVERIFY(QFile::exists(support + "smart-delete-last-seen.json"));

    const QUrl pending = QUrl::fromLocalFile(m_tree->path("elsewhere/pending.json"));
    const QUrl lastSeen = QUrl::fromLocalFile(m_tree->path("other/last.json"));
    const SmartDeleteEventStore explicitFiles(FileManager::defaultManager(), supportURL(), pending, lastSeen);
    QCOMPARE(explicitFiles.pendingEventURL(), pending);
    QCOMPARE(explicitFiles.lastSeenURL(), lastSeen);
}

// An empty plist column means no Info.plist is written. An empty expected identifier stands for
// `std::nullopt`.
void SmartDeleteEventStoreTest::eventFillsInNameAndIdentifier_data()
{
    QTest::addColumn<QString>("bundleName");
    QTest::addColumn<QByteArray>("plist"); // empty: no Info.plist
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QString>("expectedIdentifier"); // empty: none

    const QByteArray withIdentifier =
        infoPlist("<key>CFBundleIdentifier</key><string>com.example.sometool</string>");
    QTest::newRow("name and identifier from the bundle")
        << "Some Tool.app" << withIdentifier << "Some Tool" << "com.example.sometool";
    QTest::newRow("only the last extension goes") << "Tool.v2.app" << withIdentifier << "Tool.v2"
                                                  << "com.example.sometool";
    QTest::newRow("Info.plist without an identifier")
        << "Plain.app" << infoPlist("<key>CFBundleName</key><string>Plain</string>") << "Plain" << "";
    QTest::newRow("no Info.plist") << "Bare.app" << QByteArray() << "Bare" << "";
    QTest::newRow("unreadable Info.plist") << "Broken.app" << QByteArray("not a plist") << "Broken" << "";
}

void SmartDeleteEventStoreTest::eventFillsInNameAndIdentifier()
{
    QFETCH(QString, bundleName);
    QFETCH(QByteArray, plist);
    QFETCH(QString, expectedName);
    QFETCH(QString, expectedIdentifier);
    // The bundle folder is created even when no Info.plist follows, so the "no Info.plist" row has
    // a real, empty bundle.
    const QString bundle = m_tree->folder(QStringLiteral(".Trash/") + bundleName + "/Contents/MacOS");
    if (!plist.isEmpty())
        m_tree->file(QStringLiteral(".Trash/") + bundleName + "/Contents/Info.plist", plist);

    // With both optional fields absent, the event fills them from the bundle. The name is the last
    // path component minus its final extension. The identifier comes from CFBundleIdentifier when
    // the plist can be read and contains it, and is absent otherwise.
    const SmartDeleteEvent filled(QUuid::createUuid(), QUrl::fromLocalFile(trashPath(bundleName) + '/'),
                                  std::nullopt, std::nullopt, baseTime);
    QCOMPARE(filled.displayName(), expectedName);
    const std::optional<QString> identifier =
        expectedIdentifier.isEmpty() ? std::nullopt : std::optional(expectedIdentifier);
    QCOMPARE(filled.bundleIdentifier(), identifier);

    // Given values are kept as they are.
    const SmartDeleteEvent given(QUuid::createUuid(), QUrl::fromLocalFile(trashPath(bundleName)),
                                 QStringLiteral("Shown"), QStringLiteral("given.id"), baseTime);
    QCOMPARE(given.displayName(), QStringLiteral("Shown"));
    QCOMPARE(given.bundleIdentifier(), QStringLiteral("given.id"));
}

// The event is detected at 10:00:00.900 with no name or identifier, and the bundle does not exist
// on disk. It reads back as "Some Tool" at 10:00:00, because the name comes from the path and the
// stored time drops the fraction. The identifier stays absent because no Info.plist can be read.
void SmartDeleteEventStoreTest::savedEventReadsBackWithWholeSeconds()
{
    SmartDeleteEventStore helper = store();
    const QUuid id = QUuid::createUuid();
    const SmartDeleteEvent saved(id, QUrl::fromLocalFile(trashPath("Some Tool.app")), std::nullopt,
                                 std::nullopt, baseTime.addMSecs(900));
    QVERIFY(helper.savePendingEventIfNew(saved));

    const SmartDeleteEvent expected = SmartDeleteEvent::withStoredFields(
        id, saved.appURL(), QStringLiteral("Some Tool"), std::nullopt, baseTime);
    QCOMPARE(helper.loadPendingEvent(), expected);
    // A second store reads the same result, so the value comes from the file, not from state
    // cached in `helper`.
    QCOMPARE(store().loadPendingEvent(), expected); // another store over the same files

    // Sorted keys, upper-case identity, no key for the absent identifier.
    const QByteArray text = pendingFile();
    const QList<QByteArray> keys{"\"appURL\"", "\"detectedAt\"", "\"displayName\"", "\"id\""};
    // Checks that each key appears after the one before it. The JSON keys must therefore be
    // written in alphabetical order.
    for (qsizetype i = 1; i < keys.size(); ++i)
        QVERIFY(text.indexOf(keys[i - 1]) < text.indexOf(keys[i]));
    QVERIFY(!text.contains("bundleIdentifier"));
    QVERIFY(text.contains(id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    QVERIFY(text.contains("\"2026-03-01T10:00:00Z\""));
}

// After the pending event is cleared, only the last-seen record can stop a save. A save for the
// same path is dropped when less than two seconds later, or earlier, than the recorded time.
// Exactly 2.0 s later is written. An event for another bundle is always written.
void SmartDeleteEventStoreTest::lastSeenWindow_data()
{
    QTest::addColumn<qint64>("firstOffsetMSecs");
    QTest::addColumn<qint64>("secondOffsetMSecs");
    QTest::addColumn<bool>("samePath");
    QTest::addColumn<bool>("written");
    QTest::newRow("1.9 s later") << qint64(0) << qint64(1900) << true << false;
    QTest::newRow("exactly 2.0 s later") << qint64(0) << qint64(2000) << true << true;
    QTest::newRow("much later") << qint64(0) << qint64(60000) << true << true;
    QTest::newRow("older than the stored event") << qint64(0) << qint64(-5000) << true << false;
    // 10.9 s is stored as 10 s: 12.5 s is 2.5 s after it.
    QTest::newRow("stored time has whole seconds") << qint64(900) << qint64(2500) << true << true;
    QTest::newRow("another bundle at once") << qint64(0) << qint64(0) << false << true;
}

void SmartDeleteEventStoreTest::lastSeenWindow()
{
    QFETCH(qint64, firstOffsetMSecs);
    QFETCH(qint64, secondOffsetMSecs);
    QFETCH(bool, samePath);
    QFETCH(bool, written);
    SmartDeleteEventStore helper = store();
    SmartDeleteEventStore mainProgram = store();
    // Save, load, clear: this leaves no pending event, so the second save is judged by the
    // last-seen record alone.
    QVERIFY(helper.savePendingEventIfNew(event(trashPath("Tool.app"), baseTime.addMSecs(firstOffsetMSecs))));
    QVERIFY(mainProgram.loadPendingEvent().has_value());
    mainProgram.clearPendingEvent();

    const SmartDeleteEvent second =
        event(trashPath(samePath ? "Tool.app" : "Other.app"), baseTime.addMSecs(secondOffsetMSecs));
    QCOMPARE(helper.savePendingEventIfNew(second), written);
    // `mainProgram` has already cleared, so it sees the second event only if `helper` wrote a new
    // pending file.
    QCOMPARE(mainProgram.loadPendingEvent().has_value(), written);
}

// Every spelling cleans to the same path as ".Trash/Tool.app": trailing separator, "." and ".."
// components. All of them count as the same bundle. Only the two-second rule separates a repeat
// from a new event.
void SmartDeleteEventStoreTest::pendingEventOfTheSameBundle_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::addColumn<qint64>("laterMSecs");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("same path, 1.9 s later") << ".Trash/Tool.app" << qint64(1900) << false;
    QTest::newRow("trailing separator") << ".Trash/Tool.app/" << qint64(1900) << false;
    QTest::newRow("single-dot component") << ".Trash/./Tool.app" << qint64(1900) << false;
    QTest::newRow("double-dot component") << ".Trash/Sub/../Tool.app" << qint64(1900) << false;
    QTest::newRow("older than the pending event") << ".Trash/Tool.app" << qint64(-5000) << false;
    QTest::newRow("exactly 2.0 s later") << ".Trash/Tool.app" << qint64(2000) << true;
    QTest::newRow("trashed again 90 s later") << ".Trash/Tool.app" << qint64(90000) << true;
}

// The pending event alone decides: the last-seen record is gone.
void SmartDeleteEventStoreTest::pendingEventOfTheSameBundle()
{
    QFETCH(QString, spelling);
    QFETCH(qint64, laterMSecs);
    QFETCH(bool, replaced);
    SmartDeleteEventStore helper = store();
    SmartDeleteEventStore mainProgram = store();
    const SmartDeleteEvent first = event(trashPath("Tool.app"), baseTime);
    QVERIFY(helper.savePendingEventIfNew(first));
    // Removing the last-seen file leaves the pending event as the only record the second save can
    // be compared with.
    QVERIFY(QFile::remove(m_tree->path(QStringLiteral("support/smart-delete-last-seen.json"))));

    const SmartDeleteEvent second = event(m_tree->path(spelling), baseTime.addMSecs(laterMSecs));
    QCOMPARE(helper.savePendingEventIfNew(second), replaced);
    QCOMPARE(mainProgram.loadPendingEvent(), replaced ? second : first);
}

// Another bundle replaces the pending event even at the identical time. The store holds one
// pending event, not a queue.
void SmartDeleteEventStoreTest::pendingEventOfAnotherBundleIsReplaced()
{
    SmartDeleteEventStore helper = store();
    QVERIFY(helper.savePendingEventIfNew(event(trashPath("Tool.app"), baseTime)));
    const SmartDeleteEvent other = event(trashPath("Other.app"), baseTime);
    QVERIFY(helper.savePendingEventIfNew(other));
    QCOMPARE(helper.loadPendingEvent(), other);
}

// Each row is a file that load must reject: invalid JSON, a non-object, a missing id, an
// unparsable date, and a name of the wrong JSON type.
void SmartDeleteEventStoreTest::badPendingFileReadsAsNothingAndIsOverwritten_data()
{
    QTest::addColumn<QByteArray>("content");
    const QByteArray url = QUrl::fromLocalFile(trashPath("Tool.app")).toEncoded();
    QTest::newRow("invalid JSON") << QByteArray("{\"appURL\": ");
    QTest::newRow("not an object") << QByteArray("[1, 2]");
    QTest::newRow("id missing") << ("{\"appURL\": \"" + url + "\", \"detectedAt\": \"2026-03-01T10:00:00Z\", "
                                    "\"displayName\": \"Tool\"}");
    QTest::newRow("date of the wrong form")
        << ("{\"appURL\": \"" + url + "\", \"detectedAt\": \"yesterday\", \"displayName\": \"Tool\", "
            "\"id\": \"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "\"}");
    QTest::newRow("name of the wrong type")
        << ("{\"appURL\": \"" + url + "\", \"detectedAt\": \"2026-03-01T10:00:00Z\", \"displayName\": 7, "
            "\"id\": \"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "\"}");
}

void SmartDeleteEventStoreTest::badPendingFileReadsAsNothingAndIsOverwritten()
{
    QFETCH(QByteArray, content);
    m_tree->file(QStringLiteral("support/smart-delete-event.json"), content);
    SmartDeleteEventStore helper = store();
    // A malformed file reads as no event rather than throwing.
    QCOMPARE(helper.loadPendingEvent(), std::nullopt);

    // Names the same bundle as the bad file: still written, since nothing is pending.
    const SmartDeleteEvent saved = event(trashPath("Tool.app"), baseTime);
    QVERIFY(helper.savePendingEventIfNew(saved));
    QCOMPARE(helper.loadPendingEvent(), saved);
}

// A last-seen file with a path but no time is treated as absent, so the save goes ahead. The save
// then rewrites the record with both the path and the whole-second UTC time.
void SmartDeleteEventStoreTest::badLastSeenFileCountsAsNoRecord()
{
    m_tree->file(QStringLiteral("support/smart-delete-last-seen.json"),
                 "{\"appPath\": \"" + trashPath("Tool.app").toUtf8() + "\"}");
    SmartDeleteEventStore helper = store();
    QVERIFY(helper.savePendingEventIfNew(event(trashPath("Tool.app"), baseTime)));
    QFile lastSeen(m_tree->path(QStringLiteral("support/smart-delete-last-seen.json")));
    QVERIFY(lastSeen.open(QIODevice::ReadOnly));
    const QJsonObject record = QJsonDocument::fromJson(lastSeen.readAll()).object();
    QCOMPARE(record.value("appPath").toString(), trashPath("Tool.app"));
    QCOMPARE(record.value("detectedAt").toString(), QStringLiteral("2026-03-01T10:00:00Z"));
}

// Clearing with no pending file is not an error, even twice in a row. It does not create the
// support folder either.
void SmartDeleteEventStoreTest::clearWithoutPendingFileSucceeds()
{
    SmartDeleteEventStore mainProgram = store();
    mainProgram.clearPendingEvent();
    QCOMPARE(mainProgram.loadPendingEvent(), std::nullopt);
    mainProgram.clearPendingEvent();
    QVERIFY(!QFile::exists(m_tree->path(QStringLiteral("support"))));
}

// Clearing removes the pending file only if it still holds the event this store last loaded. The
// event `helper` writes after the read survives the first clear and is removed by the second, once
// it has been loaded.
void SmartDeleteEventStoreTest::clearKeepsAnEventWrittenAfterTheRead()
{
    SmartDeleteEventStore helper = store();
    SmartDeleteEventStore mainProgram = store();
    QVERIFY(helper.savePendingEventIfNew(event(trashPath("Tool.app"), baseTime)));
    QVERIFY(mainProgram.loadPendingEvent().has_value());

    const SmartDeleteEvent later = event(trashPath("Other.app"), baseTime.addSecs(1));
    QVERIFY(helper.savePendingEventIfNew(later));
    mainProgram.clearPendingEvent();
    QCOMPARE(mainProgram.loadPendingEvent(), later);
    mainProgram.clearPendingEvent();
    QCOMPARE(mainProgram.loadPendingEvent(), std::nullopt);

    // Without a read first, the file goes whatever it holds.
    QVERIFY(helper.savePendingEventIfNew(event(trashPath("Third.app"), baseTime.addSecs(2))));
    mainProgram.clearPendingEvent();
    // The file is deleted, not emptied, as the existence check confirms.
    QVERIFY(pendingFile().isEmpty());
    QVERIFY(!QFile::exists(m_tree->path(QStringLiteral("support/smart-delete-event.json"))));
}

// A refused write under "support" surfaces as a PlatformError carrying the file manager's error
// code, and the folder is not created. In the second half only the last-seen folder is refused.
// The pending event is still saved before the throw, which shows it is written first, while the
// old last-seen record stays byte for byte.
void SmartDeleteEventStoreTest::failedWritesAreThrown()
{
    auto refusing = std::make_shared<FailingFileManager>();
    refusing->refusedWrites = {m_tree->path(QStringLiteral("support"))};
    SmartDeleteEventStore refused = store(refusing);
    try {
        refused.savePendingEventIfNew(event(trashPath("Tool.app"), baseTime));
        QFAIL("the refused write was not thrown");
    } catch (const PlatformError &error) {
        QCOMPARE(error.code(), qint64(513));
    }
    QVERIFY(!QFile::exists(m_tree->path(QStringLiteral("support"))));

    // A refused last-seen file leaves the new pending event with the old record.
    const QString lastSeenPath = m_tree->path(QStringLiteral("records/last-seen.json"));
    const QByteArray oldRecord = "{\"appPath\": \"/old.app\", \"detectedAt\": \"2026-01-01T00:00:00Z\"}";
    m_tree->file(QStringLiteral("records/last-seen.json"), oldRecord);
    refusing->refusedWrites = {m_tree->path(QStringLiteral("records"))};
    SmartDeleteEventStore halfRefused(refusing, supportURL(), std::nullopt, QUrl::fromLocalFile(lastSeenPath));
    const SmartDeleteEvent saved = event(trashPath("Tool.app"), baseTime);
    QVERIFY_THROWS_EXCEPTION(PlatformError, halfRefused.savePendingEventIfNew(saved));
    QCOMPARE(halfRefused.loadPendingEvent(), saved);
    QFile lastSeen(lastSeenPath);
    QVERIFY(lastSeen.open(QIODevice::ReadOnly));
    QCOMPARE(lastSeen.readAll(), oldRecord);
}

// The first store writes with the real file manager. The second refuses writes under "support",
// yet can still load. Its clear throws, and the pending file is left in place.
void SmartDeleteEventStoreTest::failedRemovalIsThrown()
{
    QVERIFY(store().savePendingEventIfNew(event(trashPath("Tool.app"), baseTime)));
    auto refusing = std::make_shared<FailingFileManager>();
    refusing->refusedWrites = {m_tree->path(QStringLiteral("support"))};
    SmartDeleteEventStore mainProgram = store(refusing);
    QVERIFY(mainProgram.loadPendingEvent().has_value());
    QVERIFY_THROWS_EXCEPTION(PlatformError, mainProgram.clearPendingEvent());
    QVERIFY(!pendingFile().isEmpty());
}

KORVANE_TEST_MAIN(SmartDeleteEventStoreTest)
#include "tst_smartdeleteeventstore.moc"
