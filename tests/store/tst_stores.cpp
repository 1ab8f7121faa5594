/*
 * Exercises HistoryStore and SettingsStore on a private temporary home that FailingFileManager
 * reports and can refuse reads or writes for. The stores read JSON files in the support folder,
 * and a missing or damaged file loads as empty history or default settings without touching any
 * file. The next write first moves a damaged file aside under a name stamped from the injected
 * clock, then writes through a hidden temporary file. The tests check that a write killed part
 * way, a refused write or a failed move-aside leaves the old file in place, and that leftover
 * temporaries are cleared by the next write unless a live writer holds them.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "SampleRecords.h"
#include "TreeBuilder.h"
#include "store/HistoryStore.h"
#include "store/JsonCoding.h"
#include "store/SettingsStore.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace SampleRecords;

namespace {

// Fixed clock handed to the stores, so the move-aside name's yyyyMMdd-HHmmss stamp is known in
// advance.
const QDateTime fixedNow = SampleRecords::date("2026-12-15T11:30:00Z");

// A home folder of its own for each test, reported by the file manager.
struct Home {
    QTemporaryDir dir;
    std::shared_ptr<FailingFileManager> fileManager = std::make_shared<FailingFileManager>();
    // The store's file manager reports the temporary folder as home, so default paths land inside
    // it.
    Home() { fileManager->home = dir.path(); }
    QString support() const { return dir.path() + "/Library/Application Support/Korvane"; }
    QStringList supportFiles() const
    {
        // Hidden files are included because temporary write files start with a dot; the names come
        // back sorted.
        return QDir(support()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QByteArray read(const QString &name) const
    {
        // Reads through the default manager, so refusals set on the test's manager never affect
        // these checks.
        return FileManager::defaultManager()->contentsOfFile(support() + "/" + name);
    }
};

} // namespace

class StoresTest : public QObject {
    Q_OBJECT

private slots:
    void defaultLocationsLieInTheSupportFolder();
    void explicitLocationsAreUsed();
    void appendPutsNewestFirst();
    void damagedHistoryLoadsEmptyAndIsKeptOnWrite_data();
    void damagedHistoryLoadsEmptyAndIsKeptOnWrite();
    void killedWriteLeavesNoTemporaryForLong();
    void keepingAsideTakesAFreeName();
    void failingToKeepAsideWritesNothing();
    void failedWriteLeavesOldFile();
    void saveReplacesTheList();
    void storedFormIsWhatTheFileGivesBack();
    void settingsWithMissingKeyLoadDefaults();
    void settingsWithExtraKeyLoad();
    void settingsRoundTripAndDamagedFileKept();
    void readsNeverChangeFiles();
};

void StoresTest::defaultLocationsLieInTheSupportFolder()
{
    Home home;
    QCOMPARE(HistoryStore(home.fileManager).filePath(), home.support() + "/cleanup-history.json");
    QCOMPARE(SettingsStore(home.fileManager).filePath(), home.support() + "/settings.json");
    QVERIFY(HistoryStore(home.fileManager).load().isEmpty());
    QCOMPARE(SettingsStore(home.fileManager).load(), KorvaneSettings());
    // Loading missing files creates no folder at all.
    QVERIFY(!QFileInfo::exists(home.dir.path() + "/Library")); // nothing created by reading
}

void StoresTest::explicitLocationsAreUsed()
{
    Home home;
    const QString history = home.dir.path() + "/elsewhere/h.json";
    const QString settings = home.dir.path() + "/elsewhere/s.json";
    // Writing to explicit paths must create their folder and must not create the default support
    // folder.
    HistoryStore(home.fileManager, history).append(sessionWithEveryStatus());
    SettingsStore(home.fileManager, settings).save(KorvaneSettings());
    QVERIFY(QFileInfo::exists(history));
    QVERIFY(QFileInfo::exists(settings));
    QVERIFY(!QFileInfo::exists(home.support()));
}

void StoresTest::appendPutsNewestFirst()
{
    Home home;
    const HistoryStore store(home.fileManager);
    const CleanupSession first = sessionWithEveryStatus();
    const CleanupSession second = sessionWithEveryStatus();
    store.append(first);
    QCOMPARE(store.load(), QList<CleanupSession>{first});
    store.append(second);
    // append puts the new session in front. The folder then holds only the history file, with no
    // temporary left behind.
    QCOMPARE(store.load(), (QList<CleanupSession>{second, first}));
    QCOMPARE(home.supportFiles(), QStringList{"cleanup-history.json"});
}

void StoresTest::damagedHistoryLoadsEmptyAndIsKeptOnWrite_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("unreadable");
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("saveFromMemory");
    QJsonObject session = JsonCoding::encode(sessionWithEveryStatus());
    QJsonArray items = session.value("items").toArray();
    QJsonObject item = items[0].toObject();
    // "deleted" is not a stored status, so this session is well-formed JSON that fails strict
    // decoding.
    item.insert("status", "deleted");
    items[0] = item;
    session.insert("items", items);
    // Appended, or saved as the list the loads gave (empty) with the session first.
    for (const bool save : {false, true}) {
        const char *write = save ? ", saved" : ", appended";
        QTest::addRow("malformed JSON%s", write) << QByteArray("[{\"id\": ") << false << "is not valid JSON" << save;
        QTest::addRow("not an array%s", write) << QByteArray("{}") << false << "“(top level)” is not an array" << save;
        QTest::addRow("unknown status%s", write)
            << JsonCoding::document(QJsonArray{session}) << false << "“[0].items[0].status”" << save;
        // With refusedReads set, the content "[" is never read; the cause comes from the refused
        // read.
        QTest::addRow("unreadable%s", write) << QByteArray("[") << true << "Permission denied" << save;
    }
}

// Each load of a damaged file logs one line: the file, the cause and where it will be kept.
void StoresTest::damagedHistoryLoadsEmptyAndIsKeptOnWrite()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, unreadable);
    QFETCH(QString, cause);
    QFETCH(bool, saveFromMemory);
    Home home;
    QStringList logged;
    // No path given, so the default location is used, with the fixed clock and a log callback.
    const HistoryStore store(home.fileManager, std::nullopt, [] { return fixedNow; },
                             [&](const QString &line) { logged.append(line); });
    QVERIFY(store.load().isEmpty());
    QVERIFY(logged.isEmpty()); // no file is no damage

    const QString path = TreeBuilder(home.support()).file("cleanup-history.json", content);
    if (unreadable)
        home.fileManager->refusedReads = {path};
    // Two loads log two lines: damage is reported on every load, not only once.
    QVERIFY(store.load().isEmpty());
    QVERIFY(store.load().isEmpty());
    QCOMPARE(logged.size(), 2);
    for (const QString &line : std::as_const(logged)) {
        // Each line must quote the damaged file, include the cause, and quote the move-aside path
        // with the name pattern left unfilled.
        QVERIFY2(line.contains("“" + path + "”") && line.contains(cause)
                     && line.contains("“" + home.support() + "/cleanup-history.damaged-yyyyMMdd-HHmmss.json”"),
                 qPrintable(line));
    }
    // From here on the store's file manager reads normally.
    home.fileManager->refusedReads.clear();
    QCOMPARE(home.read("cleanup-history.json"), content); // a read changes nothing

    const CleanupSession session = sessionWithEveryStatus();
    if (saveFromMemory)
        store.save({session});
    else
        store.append(session);
    // The write moved the damaged file aside under the clock's stamp and wrote a new history file
    // beside it.
    const QStringList files{"cleanup-history.damaged-20261215-113000.json", "cleanup-history.json"};
    QCOMPARE(home.supportFiles(), files);
    QCOMPARE(home.read("cleanup-history.damaged-20261215-113000.json"), content);
    // Kept once: the next save replaces the file the write made.
    store.save({session});
    QCOMPARE(home.supportFiles(), files);
    QCOMPARE(store.load(), QList<CleanupSession>{session});
    QCOMPARE(logged.size(), 2);
}

// A write killed in the middle leaves its partial temporary file; the next write removes
// it, and leaves alone a temporary file that a live writer holds and files of other names.
void StoresTest::killedWriteLeavesNoTemporaryForLong()
{
    Home home;
    const HistoryStore store(home.fileManager);
    store.append(sessionWithEveryStatus());
    const QByteArray before = home.read("cleanup-history.json");

    // The child shares the store and the folder. Only its exit by SIGKILL and the files it leaves
    // are checked.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The write runs into the file size limit, whose signal is turned into SIGKILL.
        ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
        // 512 bytes is smaller than a history holding two sessions, so the child's write hits the
        // size limit part way through.
        const struct rlimit limit {512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        store.append(sessionWithEveryStatus());
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // A leftover temporary is the history name with a leading dot and a suffix of six word
    // characters.
    const QStringList left = home.supportFiles().filter(QRegularExpression("^\\.cleanup-history\\.json\\.\\w{6}$"));
    QCOMPARE(left.size(), 1);
    QCOMPARE(QFileInfo(home.support() + "/" + left[0]).size(), 512);
    // The killed write must leave the real history file as it was.
    QCOMPARE(home.read("cleanup-history.json"), before);

    TreeBuilder support(home.support());
    // The held file fits the temporary name pattern, but a live holder locks it with flock. The
    // notes file has a five-letter suffix, so the pattern does not match it.
    const QString held = support.file(".cleanup-history.json.Held01", "held");
    support.file(".cleanup-history.json.notes", "notes");
    QFile holder(held);
    QVERIFY(holder.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(holder.handle(), LOCK_EX), 0);
    QTest::qWait(20); // both files older than the next write
    store.append(sessionWithEveryStatus());
    // The next append removed the killed write's temporary file but kept the locked file and the
    // other name.
    QCOMPARE(home.supportFiles(), (QStringList{".cleanup-history.json.Held01", ".cleanup-history.json.notes",
                                               "cleanup-history.json"}));
    // Two sessions: the first append and this one, because the child's session never reached the
    // real file.
    QCOMPARE(store.load().size(), 2);
}

void StoresTest::keepingAsideTakesAFreeName()
{
    Home home;
    TreeBuilder support(home.support());
    // The stamped name is already taken, so the damaged file goes to the same name with -2 before
    // .json, and the earlier file keeps its content.
    support.file("cleanup-history.damaged-20261215-113000.json", "earlier");
    support.file("cleanup-history.json", "broken");
    HistoryStore(home.fileManager, std::nullopt, [] { return fixedNow; }).append(sessionWithEveryStatus());
    QCOMPARE(home.read("cleanup-history.damaged-20261215-113000.json"), QByteArray("earlier"));
    QCOMPARE(home.read("cleanup-history.damaged-20261215-113000-2.json"), QByteArray("broken"));
}

void StoresTest::failingToKeepAsideWritesNothing()
{
    Home home;
    TreeBuilder(home.support()).file("cleanup-history.json", "broken");
    // Refusing writes to the history file itself makes the move-aside fail.
    home.fileManager->refusedWrites = {home.support() + "/cleanup-history.json"};
    const HistoryStore store(home.fileManager);
    // When the move-aside fails, append throws and writes nothing: no temporary file is left and
    // the damaged content stays.
    QVERIFY_THROWS_EXCEPTION(PlatformError, store.append(sessionWithEveryStatus()));
    QCOMPARE(home.supportFiles(), QStringList{"cleanup-history.json"});
    QCOMPARE(home.read("cleanup-history.json"), QByteArray("broken"));
}

void StoresTest::failedWriteLeavesOldFile()
{
    Home home;
    const HistoryStore store(home.fileManager);
    const CleanupSession first = sessionWithEveryStatus();
    store.append(first);
    const QByteArray before = home.read("cleanup-history.json");
    // Refusing the support folder makes the temporary write fail.
    home.fileManager->refusedWrites = {home.support()};
    try {
        store.append(sessionWithEveryStatus());
        QFAIL("the write must fail");
    } catch (const PlatformError &error) {
        // The error carries code 513 and a description ending in the refusal text.
        QCOMPARE(error.code(), 513);
        QVERIFY(error.localizedDescription().endsWith("Permission denied."));
    }
    QCOMPARE(home.read("cleanup-history.json"), before);
    // The settings file lives in the same refused folder, so its save throws too.
    QVERIFY_THROWS_EXCEPTION(PlatformError, SettingsStore(home.fileManager).save(KorvaneSettings()));
}

void StoresTest::saveReplacesTheList()
{
    Home home;
    const HistoryStore store(home.fileManager);
    const CleanupSession a = sessionWithEveryStatus();
    const CleanupSession b = sessionWithEveryStatus();
    // save writes the given list as it is, in the given order, replacing whatever was stored.
    store.save({a, b});
    QCOMPARE(store.load(), (QList<CleanupSession>{a, b}));
    store.save({b});
    QCOMPARE(store.load(), QList<CleanupSession>{b});
}

// The form a session takes in the file, without reading the file: dates in whole seconds.
void StoresTest::storedFormIsWhatTheFileGivesBack()
{
    Home home;
    const HistoryStore store(home.fileManager);
    const CleanupSession base = sessionWithEveryStatus();
    // Adds 250 ms and 999 ms to dates that are whole seconds, so the stored form must differ from
    // the in-memory session.
    const CleanupSession session(base.id(), base.app(), base.startedAt().addMSecs(250),
                                 base.completedAt().addMSecs(999), base.items());
    store.save({session});
    const CleanupSession stored = HistoryStore::storedForm(session);
    // storedForm predicts exactly what a load gives back, without reading the file.
    QCOMPARE(store.load(), QList<CleanupSession>{stored});
    QVERIFY(!(stored == session));
    // Fractions are dropped, not rounded: the 250 ms addition truncates back to base.
    QCOMPARE(stored.startedAt(), base.startedAt());
}

void StoresTest::settingsWithMissingKeyLoadDefaults()
{
    Home home;
    // ignoredPaths is missing, so the whole file loads as defaults; even the true
    // smartDeleteEnabled is not kept.
    TreeBuilder(home.support()).file("settings.json", R"({"smartDeleteEnabled": true,
        "homebrewIntegrationEnabled": false, "telemetryEnabled": true, "ignoredBundleIDs": ["com.a"]})");
    QCOMPARE(SettingsStore(home.fileManager).load(), KorvaneSettings());
}

void StoresTest::settingsWithExtraKeyLoad()
{
    Home home;
    // An unknown "theme" key is ignored while all known keys are read.
    TreeBuilder(home.support()).file("settings.json", R"({"smartDeleteEnabled": true,
        "homebrewIntegrationEnabled": false, "telemetryEnabled": false, "ignoredBundleIDs": ["com.a"],
        "ignoredPaths": [], "theme": "dark"})");
    const KorvaneSettings loaded = SettingsStore(home.fileManager).load();
    QVERIFY(loaded.smartDeleteEnabled);
    QVERIFY(!loaded.homebrewIntegrationEnabled);
    QCOMPARE(loaded.ignoredBundleIDs, QSet<QString>{"com.a"});
}

void StoresTest::settingsRoundTripAndDamagedFileKept()
{
    Home home;
    const SettingsStore store(home.fileManager, std::nullopt, [] { return fixedNow; });
    KorvaneSettings settings;
    settings.telemetryEnabled = true;
    settings.ignoredPaths = {"/Applications/Keep.app"};
    store.save(settings);
    QCOMPARE(store.load(), settings);

    // The trailing comma makes this invalid JSON, as a hand edit might.
    const QByteArray handEdit = R"({"smartDeleteEnabled": true, "ignoredPaths": ["/Applications/Keep.app",]})";
    TreeBuilder(home.support()).file("settings.json", handEdit);
    // A save over the damaged file first moves it aside under the clock's stamp, as the history
    // store does.
    store.save(KorvaneSettings());
    QCOMPARE(home.read("settings.damaged-20261215-113000.json"), handEdit);
    QCOMPARE(store.load(), KorvaneSettings());
}

void StoresTest::readsNeverChangeFiles()
{
    Home home;
    // Every write under the home folder is refused, so any attempt by a load to change files would
    // surface.
    home.fileManager->refusedWrites = {home.dir.path()};
    TreeBuilder(home.support()).file("settings.json", "{");
    QCOMPARE(SettingsStore(home.fileManager).load(), KorvaneSettings());
    QVERIFY(HistoryStore(home.fileManager).load().isEmpty());
    // Loading damaged settings and missing history left only the settings file.
    QCOMPARE(home.supportFiles(), QStringList{"settings.json"});
}

KORVANE_TEST_MAIN(StoresTest)
#include "tst_stores.moc"
