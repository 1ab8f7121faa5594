/*
 * Tests FullDiskAccessChecker's verdict on whether protected locations under a home folder can be
 * read. The table test runs the checker on real temporary trees through FailingFileManager, with
 * chosen paths refused. The other tests use ProbeFileManager, which reports every probed location
 * as present and throws a chosen PlatformError per location, so the probe order and the
 * classification of each error domain and code can be pinned down. The last test checks the status
 * enum's text round trip.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "TreeBuilder.h"
#include "permissions/FullDiskAccessChecker.h"

#include <QMap>

#include <memory>

namespace {

// The tests rely on this order: readableChatDatabaseAloneGrants compares a prefix of it with what
// was probed and classifiesErrors compares all of it, so a reordered or added location must be
// reflected here.
const QStringList probePaths{"Library/Mail", "Library/Messages", "Library/Messages/chat.db",
                             "Library/Safari", "Library/Safari/History.db"};

// Every probed location exists; listings and opens fail with the error given for the
// location, or succeed. Records what was probed.
class ProbeFileManager : public ForwardingFileManager {
public:
    // Prefix stripped from each probed path; the checker must be given this same folder as its
    // home, or the relative keys in failures never match.
    QString home;
    QMap<QString, PlatformError> failures; // by path relative to `home`
    // Mutable because the overridden readers are const; one entry per listing or open, in call
    // order.
    mutable QStringList probed;

    bool fileExists(const QString &path, bool *isDirectory) const override
    {
        // Paths ending in .db report as files and all others as folders, matching the two kinds of
        // entry in probePaths.
        if (isDirectory)
            *isDirectory = !path.endsWith(QLatin1String(".db"));
        return true;
    }
    QStringList contentsOfDirectory(const QString &path, Listing) const override
    {
        probe(path);
        return {};
    }
    void openFileForReading(const QString &path) const override { probe(path); }

private:
    void probe(const QString &path) const
    {
        // Skips the home folder and the separator after it: with home "/home/probe" (11
        // characters), "/home/probe/Library/Mail".mid(12) gives "Library/Mail".
        const QString relative = path.mid(home.size() + 1);
        probed.append(relative);
        // The path is recorded before the throw, so refused locations count as probed too.
        if (const auto failure = failures.find(relative); failure != failures.end())
            throw *failure;
    }
};

// The default text lacks the word "permission", which the other-domain rows of classifiesErrors
// show can alone turn an error into a denial.
PlatformError cocoa(qint64 code, const QString &text = QStringLiteral("Failed."))
{
    return PlatformError(PlatformError::cocoaDomain, code, text);
}

} // namespace

// Lets the status enum travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(FullDiskAccessStatus)

class FullDiskAccessCheckerTest : public QObject {
    Q_OBJECT

private slots:
    void probesTheHomeTree_data();
    void probesTheHomeTree();
    void readableChatDatabaseAloneGrants();
    void classifiesErrors_data();
    void classifiesErrors();
    void rawValues();
};

void FullDiskAccessCheckerTest::probesTheHomeTree_data()
{
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("refused");
    QTest::addColumn<FullDiskAccessStatus>("expected");

    // A Library without any protected location gives unknown, not denied.
    QTest::newRow("no protected folder") << QStringList{"Library/Preferences"} << QStringList{}
                                         << QStringList{} << FullDiskAccessStatus::unknown;
    QTest::newRow("no Library at all") << QStringList{} << QStringList{} << QStringList{}
                                       << FullDiskAccessStatus::unknown;
    // One refusal with nothing readable is enough for likelyDenied.
    QTest::newRow("mail refused, rest absent")
        << QStringList{"Library/Mail"} << QStringList{} << QStringList{"Library/Mail"}
        << FullDiskAccessStatus::likelyDenied;
    QTest::newRow("everything refused")
        << QStringList{"Library/Mail"}
        << QStringList{"Library/Messages/chat.db", "Library/Safari/History.db"}
        << QStringList{"Library/Mail", "Library/Messages", "Library/Safari"}
        << FullDiskAccessStatus::likelyDenied;
    QTest::newRow("readable mail folder") << QStringList{"Library/Mail"} << QStringList{}
                                          << QStringList{} << FullDiskAccessStatus::likelyGranted;
    // Mail holds only the hidden .index file; the row expects a readable folder to grant even when
    // its only entry is hidden.
    QTest::newRow("mail holding only hidden entries")
        << QStringList{} << QStringList{"Library/Mail/.index"} << QStringList{}
        << FullDiskAccessStatus::likelyGranted;
    // One readable location outweighs a refused one.
    QTest::newRow("refused mail, readable safari")
        << QStringList{"Library/Mail", "Library/Safari"} << QStringList{} << QStringList{"Library/Mail"}
        << FullDiskAccessStatus::likelyGranted;
    // A protected name that is a plain, openable file still counts as readable.
    QTest::newRow("protected names that are files")
        << QStringList{} << QStringList{"Library/Mail"} << QStringList{}
        << FullDiskAccessStatus::likelyGranted;
}

void FullDiskAccessCheckerTest::probesTheHomeTree()
{
    QFETCH(QStringList, folders);
    QFETCH(QStringList, files);
    QFETCH(QStringList, refused);
    QFETCH(FullDiskAccessStatus, expected);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    TreeBuilder tree(root.path());
    for (const QString &folder : folders)
        tree.folder(folder);
    for (const QString &file : files)
        tree.file(file, "data");
    auto fileManager = std::make_shared<FailingFileManager>();
    fileManager->home = root.path();
    for (const QString &path : refused)
        fileManager->refusedReads.append(tree.path(path));

    // Without a home folder the checker probes the file manager's home folder.
    FullDiskAccessChecker checker(fileManager);
    QCOMPARE(checker.status(), expected);
    // An explicit home must give the same verdict as the file manager's own home.
    QCOMPARE(FullDiskAccessChecker(fileManager, root.path()).status(), expected);
}

void FullDiskAccessCheckerTest::readableChatDatabaseAloneGrants()
{
    auto fileManager = std::make_shared<ProbeFileManager>();
    fileManager->home = QStringLiteral("/home/probe");
    // Only Mail and Messages refuse; chat.db, third in probePaths, opens.
    fileManager->failures.insert("Library/Mail", cocoa(257));
    fileManager->failures.insert("Library/Messages", cocoa(257));

    QCOMPARE(FullDiskAccessChecker(fileManager, fileManager->home).status(),
             FullDiskAccessStatus::likelyGranted);
    // The probe stops at the first readable location.
    QCOMPARE(fileManager->probed, probePaths.mid(0, 3));
}

void FullDiskAccessCheckerTest::classifiesErrors_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("description");
    QTest::addColumn<FullDiskAccessStatus>("expected");

    const QString cocoaDomain = PlatformError::cocoaDomain;
    const QString posixDomain = PlatformError::posixDomain;
    const QString otherDomain = QStringLiteral("KorvaneTestDomain");
    const auto denied = FullDiskAccessStatus::likelyDenied;
    const auto unknown = FullDiskAccessStatus::unknown;

    // The Cocoa and POSIX rows expect the code alone to decide: the permission wording in the 256
    // and 2 rows does not make them denied.
    QTest::newRow("cocoa read refused") << cocoaDomain << qint64(257) << "Failed." << denied;
    QTest::newRow("cocoa write refused") << cocoaDomain << qint64(513) << "Failed." << denied;
    QTest::newRow("cocoa unknown read error naming permission")
        << cocoaDomain << qint64(256) << "You don’t have permission." << unknown;
    QTest::newRow("cocoa missing file") << cocoaDomain << qint64(260) << "Failed." << unknown;
    QTest::newRow("posix permission denied") << posixDomain << qint64(13) << "Failed." << denied;
    QTest::newRow("posix operation not permitted") << posixDomain << qint64(1) << "Failed." << denied;
    QTest::newRow("posix no such file naming permission")
        << posixDomain << qint64(2) << "No permission here." << unknown;
    // Outside those two domains only the text counts, matched regardless of case, and code 13
    // there gives unknown.
    QTest::newRow("other domain naming permission")
        << otherDomain << qint64(1) << "PERMISSION withheld by policy" << denied;
    QTest::newRow("other domain without the word") << otherDomain << qint64(13) << "Disk failed." << unknown;
}

void FullDiskAccessCheckerTest::classifiesErrors()
{
    QFETCH(QString, domain);
    QFETCH(qint64, code);
    QFETCH(QString, description);
    QFETCH(FullDiskAccessStatus, expected);

    auto fileManager = std::make_shared<ProbeFileManager>();
    fileManager->home = QStringLiteral("/home/probe");
    // Every location fails the same way, so nothing is readable and all five must be probed before
    // the verdict.
    for (const QString &path : probePaths)
        fileManager->failures.insert(path, PlatformError(domain, code, description));

    QCOMPARE(FullDiskAccessChecker(fileManager, fileManager->home).status(), expected);
    QCOMPARE(fileManager->probed, probePaths);
}

void FullDiskAccessCheckerTest::rawValues()
{
    // Every case must survive rawValue then fromRawValue unchanged.
    for (const auto status : allCases<FullDiskAccessStatus>())
        QCOMPARE(fromRawValue<FullDiskAccessStatus>(rawValue(status)), status);
    QCOMPARE(rawValue(FullDiskAccessStatus::likelyGranted), QStringLiteral("likelyGranted"));
    // Raw values are case-sensitive: a capitalised name gives no status.
    QCOMPARE(fromRawValue<FullDiskAccessStatus>(QStringLiteral("LikelyGranted")), std::nullopt);
}

KORVANE_TEST_MAIN(FullDiskAccessCheckerTest)
#include "tst_fulldiskaccesschecker.moc"
