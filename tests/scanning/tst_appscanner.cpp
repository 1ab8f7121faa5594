/*
 * Exercises AppScanner, which proposes the leftover files of one application, and
 * CandidateCollector, which merges, filters and orders those proposals. initTestCase scans one
 * LibraryFixture, holding leftovers at every location, a single time. The expectedCandidates table
 * states the category, confidence, evidence and review flag each found item must carry, and
 * nothingElse checks that nothing outside the table is proposed. Other tests build their own
 * fixture or wrap the file manager to count reads, walks, listings and writes, to refuse reads, or
 * to show a temporary folder under a system path. The collector tests at the end feed it hand-made
 * candidates.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "LibraryFixture.h"
#include "RecordingFileManager.h"
#include "platform/CancellationError.h"
#include "scanning/AppScanner.h"
#include "scanning/CandidateCollector.h"
#include "scanning/FileSystemInspector.h"

#include <QSet>

namespace {

// Cancellation predicate that never asks the scan to stop.
const auto never = [] { return false; };

// Source is always directDownload, with no versions, date or size; only the name, path,
// identifier, executable and the uninstaller and Homebrew flags vary.
AppRecord makeApp(const QString &name, const QString &path, std::optional<QString> identifier,
                  std::optional<QString> executable, bool hasUninstaller = false,
                  bool isHomebrewCask = false)
{
    return AppRecord(name, QUrl::fromLocalFile(path), std::move(identifier), std::move(executable),
                     std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt, {},
                     AppSource::directDownload, hasUninstaller, false, isHomebrewCask);
}

// Uses the fixture's home, global Library and receipts folders, so the scan looks there instead of
// in the real ones.
AppScanner scannerFor(const LibraryFixture &fixture,
                      std::shared_ptr<FileManager> fileManager = FileManager::defaultManager())
{
    return AppScanner(std::move(fileManager), fixture.homeURL(), fixture.globalLibraryURL(),
                      fixture.receiptsURL());
}

// includeLow defaults to true, so low-confidence proposals stay unless a test asks otherwise.
ScanResult scanWith(const AppScanner &scanner, const AppRecord &app, bool includeLow = true)
{
    return scanner.scan(ScanRequest(app, includeLow), never);
}

// Candidate ids are cleaned paths, so the path is cleaned before comparing. The pointer points
// into result and is valid only while result lives.
const FileCandidate *candidateAt(const ScanResult &result, const QString &path)
{
    for (const FileCandidate &candidate : result.candidates()) {
        if (candidate.id() == QDir::cleanPath(path))
            return &candidate;
    }
    return nullptr;
}

QStringList idsOf(const QList<FileCandidate> &candidates)
{
    QStringList ids;
    for (const FileCandidate &candidate : candidates)
        ids.append(candidate.id());
    return ids;
}

// Hand-made candidate with size 0, no date and two false flags; the reason tag lets collector
// tests tell which of two findings was kept.
FileCandidate candidate(const QString &path, CandidateCategory category, Confidence confidence,
                        const QString &reason = QStringLiteral("first"))
{
    return FileCandidate(QUrl::fromLocalFile(path), category, confidence,
                         Evidence(QStringLiteral("Scanner"), reason, QStringLiteral("x")), 0,
                         std::nullopt, false, false);
}

// Presents a real folder at a system path, so rules that depend on where an item lies
// (protected prefixes) can be seen on a temporary tree.
class MappedFileManager : public ForwardingFileManager {
public:
    MappedFileManager(QString shownAs, QString realFolder)
        : m_shownAs(std::move(shownAs)), m_real(std::move(realFolder))
    {
    }

    // Each read-side call translates the shown path to the real one first; calls not overridden
    // see shown paths unchanged.
    bool fileExists(const QString &path, bool *isDirectory) const override
    {
        return ForwardingFileManager::fileExists(toReal(path), isDirectory);
    }
    bool isReadableFile(const QString &path) const override
    {
        return ForwardingFileManager::isReadableFile(toReal(path));
    }
    ResourceValues resourceValues(const QString &path) const override
    {
        return ForwardingFileManager::resourceValues(toReal(path));
    }
    // Listings return full paths, so real prefixes are rewritten back to the shown one; the
    // scanner then keeps the shown path in its candidates.
    QStringList contentsOfDirectory(const QString &path, Listing listing) const override
    {
        QStringList entries = ForwardingFileManager::contentsOfDirectory(toReal(path), listing);
        for (QString &entry : entries) {
            if (entry.startsWith(m_real + QLatin1Char('/')))
                entry.replace(0, m_real.size(), m_shownAs);
        }
        return entries;
    }
    void walkDirectory(const QString &path, const WalkVisitor &visitor) const override
    {
        ForwardingFileManager::walkDirectory(toReal(path), visitor);
    }

private:
    // Maps the folder itself and paths below it with a slash, so a sibling such as receiptsX is
    // not rewritten. With shownAs /private/var/db/receipts and real /tmp/r,
    // /private/var/db/receipts/a.bom becomes /tmp/r/a.bom.
    QString toReal(const QString &path) const
    {
        if (path == m_shownAs || path.startsWith(m_shownAs + QLatin1Char('/')))
            return m_real + path.mid(m_shownAs.size());
        return path;
    }

    QString m_shownAs;
    QString m_real;
};

// Counts the listings of each folder.
class ListingCountingFileManager : public ForwardingFileManager {
public:
    // Keyed by cleaned path; mutable because contentsOfDirectory is const.
    mutable QHash<QString, int> listings;

    QStringList contentsOfDirectory(const QString &path, Listing listing) const override
    {
        ++listings[QDir::cleanPath(path)];
        return ForwardingFileManager::contentsOfDirectory(path, listing);
    }
};

// What the scan of the application Bar (com.foo.bar, executable BarAgent) must propose.
struct Expected {
    const char *tag;
    const char *where; // "user" or "computer" Library, "receipts", "apps"
    const char *path;
    CandidateCategory category;
    Confidence confidence;
    // The exact evidence reason text.
    const char *reason;
    // The value the evidence reports as matched: the identifier, the app name or the executable
    // name.
    const char *matched;
    // Expected requiresReview flag.
    bool review;
};

const char *const identifier = "com.foo.bar";
const char *const exactName = "Top-level Library item matched the app name.";
const char *const partialName = "Top-level Library item partially matched the app name.";

using C = CandidateCategory;
constexpr Confidence high = Confidence::high, medium = Confidence::medium, low = Confidence::low,
                     reviewOnly = Confidence::review;

// One row per item the fixture creates. Row order is not the result order; nothingElse compares
// both after sorting. Items in the computer Library and group containers found by identifier need
// review, and receipts get review confidence without the flag. Items named after the app match
// medium, while partial name matches are low and need review.
const Expected expectedCandidates[] = {
    {"bundle", "apps", "Bar.app", C::appBundle, high, "Application bundle selected for uninstall.",
     "Bar", false},
    // Fixed locations.
    {"preferences", "user", "Preferences/com.foo.bar.plist", C::preferences, high,
     "Preference file matched bundle identifier.", identifier, false},
    {"caches, also a fuzzy name match", "user", "Caches/com.foo.bar", C::caches, high,
     "Cache folder matched bundle identifier.", identifier, false},
    {"application support", "user", "Application Support/com.foo.bar", C::supportFiles, high,
     "Application Support folder matched bundle identifier.", identifier, false},
    {"container", "user", "Containers/com.foo.bar", C::containers, high,
     "Sandbox container matched bundle identifier.", identifier, false},
    {"application scripts", "user", "Application Scripts/com.foo.bar", C::supportFiles, high,
     "Application Scripts folder matched bundle identifier.", identifier, false},
    {"saved state", "user", "Saved Application State/com.foo.bar.savedState", C::savedState, high,
     "Saved app state matched bundle identifier.", identifier, false},
    {"http storage", "user", "HTTPStorages/com.foo.bar", C::caches, high,
     "HTTP storage matched bundle identifier.", identifier, false},
    {"webkit", "user", "WebKit/com.foo.bar", C::caches, high,
     "WebKit storage matched bundle identifier.", identifier, false},
    {"cookies", "user", "Cookies/com.foo.bar.binarycookies", C::caches, high,
     "Cookie storage matched bundle identifier.", identifier, false},
    {"logs", "user", "Logs/com.foo.bar", C::logs, high, "Log folder matched bundle identifier.",
     identifier, false},
    // Listed folders.
    {"byhost by containment", "user", "Preferences/ByHost/com.foo.bar.0A1B2C3D.plist",
     C::preferences, high, "ByHost preference matched bundle identifier.", identifier, false},
    {"user launch agent", "user", "LaunchAgents/com.foo.bar.plist", C::launchItems, high,
     "User launch agent matched bundle identifier.", identifier, false},
    {"user launch agent ignoring case", "user", "LaunchAgents/COM.FOO.BAR.plist", C::launchItems,
     high, "User launch agent matched bundle identifier.", identifier, false},
    {"computer launch agent", "computer", "LaunchAgents/com.foo.bar.agent.plist", C::launchItems,
     high, "System-wide launch agent matched bundle identifier.", identifier, true},
    {"launch daemon", "computer", "LaunchDaemons/com.foo.bar.daemon.plist", C::launchItems, high,
     "Launch daemon matched bundle identifier.", identifier, true},
    {"privileged helper", "computer", "PrivilegedHelperTools/com.foo.bar.helper", C::launchItems,
     high, "Privileged helper matched bundle identifier.", identifier, true},
    {"receipt bom", "receipts", "com.foo.bar.bom", C::receipts, reviewOnly,
     "Installer receipt matched bundle identifier.", identifier, false},
    {"receipt plist", "receipts", "com.foo.bar.plist", C::receipts, reviewOnly,
     "Installer receipt matched bundle identifier.", identifier, false},
    {"group container", "user", "Group Containers/ABCDE12345.com.foo.bar", C::groupContainers,
     reviewOnly, "Group container included the bundle identifier.", identifier, true},
    // Name rules.
    {"support by name", "user", "Application Support/Bar", C::supportFiles, medium, exactName,
     "Bar", false},
    {"caches by name", "user", "Caches/Bar", C::caches, medium, exactName, "Bar", false},
    {"logs by name", "user", "Logs/Bar", C::logs, medium, exactName, "Bar", false},
    {"container by name", "user", "Containers/Bar", C::containers, medium, exactName, "Bar", false},
    // Exact by name (review), then fuzzy by executable name (low), which ranks higher.
    {"group container by name and executable", "user", "Group Containers/Bar", C::groupContainers,
     low, partialName, "BarAgent", true},
    {"fuzzy support folder", "user", "Application Support/Bar Sync", C::sharedReview, low,
     partialName, "Bar", true},
    {"fuzzy group container", "user", "Group Containers/group.Bar.shared", C::groupContainers, low,
     partialName, "Bar", true},
    {"fuzzy by name, exact by executable", "user", "Caches/BarAgent", C::caches, medium, exactName,
     "BarAgent", false},
    {"file in containers by executable", "user", "Containers/BarAgent", C::containers, medium,
     exactName, "BarAgent", false},
    {"link named after the identifier", "user", "Caches/com.foo.bar.link", C::caches, medium,
     exactName, "Bar", false},
    {"crash report by containment", "user", "Logs/DiagnosticReports/Bar_2024-01-01-120000_Mac.ips",
     C::crashReports, medium, "Crash report matched app or executable name.", "Bar", false},
    {"preference by name", "user", "Preferences/Bar.plist", C::preferences, medium,
     "Preference file matched app name.", "Bar", false},
};

} // namespace

class AppScannerTest : public QObject {
    Q_OBJECT

private:
    // One application with a leftover at every location, plus fuzzy matches, hidden
    // entries and links; scanned once.
    std::optional<LibraryFixture> m_fixture;
    // Filled once in initTestCase and read by most later tests; it includes low-confidence
    // proposals.
    std::optional<ScanResult> m_result;
    std::optional<AppRecord> m_app;

    // Turns a row's where field into a full path. Anything other than user, computer or receipts,
    // apps included, resolves under the Applications folder.
    QString pathIn(const QString &where, const QString &relative) const
    {
        if (where == QLatin1String("user"))
            return m_fixture->userLibraryPath(relative);
        if (where == QLatin1String("computer"))
            return m_fixture->globalLibraryPath(relative);
        if (where == QLatin1String("receipts"))
            return m_fixture->receiptsPath(relative);
        return m_fixture->applicationsPath(relative);
    }

private slots:
    // Adds to the standard leftovers the fuzzy folders, a file in Containers named after the
    // executable and an upper-case launch agent. Each created folder holds two 8192-byte files, so
    // a walk of it exceeds one block, which measuring relies on.
    void initTestCase()
    {
        m_fixture.emplace();
        m_fixture->addLeftovers(QStringLiteral("com.foo.bar"), QStringLiteral("Bar"));
        m_fixture->addHiddenEntriesAndLinks(QStringLiteral("com.foo.bar"));
        const TreeBuilder &user = m_fixture->userLibrary();
        LibraryFixture::folderWithFiles(user, QStringLiteral("Application Support/Bar Sync"), 2,
                                        8192);
        LibraryFixture::folderWithFiles(user, QStringLiteral("Group Containers/group.Bar.shared"),
                                        2, 8192);
        LibraryFixture::folderWithFiles(user, QStringLiteral("Caches/BarAgent"), 2, 8192);
        user.file(QStringLiteral("Containers/BarAgent"), QByteArray(10000, 'x'));
        user.file(QStringLiteral("LaunchAgents/COM.FOO.BAR.plist"), "agent");
        const QString bundle = m_fixture->appBundle(
            QStringLiteral("Bar"), QStringLiteral("com.foo.bar"), QStringLiteral("BarAgent"));
        m_app = makeApp(QStringLiteral("Bar"), bundle, QStringLiteral("com.foo.bar"),
                        QStringLiteral("BarAgent"));
        m_result = scanWith(scannerFor(*m_fixture), *m_app);
    }

    void everyLocation_data()
    {
        QTest::addColumn<int>("row");
        // One row per table entry, tagged so a failure names the location.
        for (int row = 0; row < int(std::size(expectedCandidates)); ++row)
            QTest::newRow(expectedCandidates[row].tag) << row;
    }

    // Besides the table's fields, every found item must be unblocked and carry a modification
    // date.
    void everyLocation()
    {
        QFETCH(int, row);
        const Expected &expected = expectedCandidates[row];
        const QString path =
            pathIn(QString::fromLatin1(expected.where), QString::fromLatin1(expected.path));
        const FileCandidate *found = candidateAt(*m_result, path);
        QVERIFY2(found, qPrintable(path));
        QCOMPARE(found->url(), QUrl::fromLocalFile(path));
        QCOMPARE(found->category(), expected.category);
        QCOMPARE(found->confidence(), expected.confidence);
        QCOMPARE(found->evidence().source(), QStringLiteral("Scanner"));
        QCOMPARE(found->evidence().reason(), QString::fromLatin1(expected.reason));
        QCOMPARE(found->evidence().matchedValue(), QString::fromLatin1(expected.matched));
        QCOMPARE(found->requiresReview(), expected.review);
        QVERIFY(!found->isBlocked());
        QVERIFY(found->lastModified().has_value());
    }

    // Nothing beyond the table: hidden entries, the dangling link and unmatched items are
    // never proposed, and an item found by several rules is proposed once.
    void nothingElse()
    {
        // Both lists are sorted because result order is checked separately by scanResultIsSorted.
        QStringList expected;
        for (const Expected &row : expectedCandidates)
            expected.append(QDir::cleanPath(
                pathIn(QString::fromLatin1(row.where), QString::fromLatin1(row.path))));
        QStringList found = idsOf(m_result->candidates());
        expected.sort();
        found.sort();
        QCOMPARE(found, expected);
    }

    // Containers, group containers and everything in Application Scripts are measured
    // without a walk; other folders are walked; files count their own size.
    void measuring_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("measure");
        QTest::newRow("container") << "Containers/com.foo.bar"
                                   << "shallow";
        QTest::newRow("container by name") << "Containers/Bar"
                                           << "shallow";
        QTest::newRow("group container") << "Group Containers/ABCDE12345.com.foo.bar"
                                         << "shallow";
        QTest::newRow("group container by name") << "Group Containers/group.Bar.shared"
                                                 << "shallow";
        QTest::newRow("application scripts") << "Application Scripts/com.foo.bar"
                                             << "shallow";
        QTest::newRow("support folder") << "Application Support/com.foo.bar"
                                        << "walked";
        QTest::newRow("cache folder") << "Caches/com.foo.bar"
                                      << "walked";
        QTest::newRow("log folder") << "Logs/Bar"
                                    << "walked";
        QTest::newRow("file in containers") << "Containers/BarAgent"
                                            << "walked";
        QTest::newRow("preference file") << "Preferences/com.foo.bar.plist"
                                         << "walked";
    }

    // A shallow measure reports a fixed 4096 bytes. A fresh FileSystemInspector walk of the same
    // path gives the walked size, which must exceed 4096 so the two cases cannot be confused.
    void measuring()
    {
        QFETCH(QString, path);
        QFETCH(QString, measure);
        const QString full = m_fixture->userLibraryPath(path);
        const FileCandidate *found = candidateAt(*m_result, full);
        QVERIFY(found);
        const qint64 walked = FileSystemInspector(FileManager::defaultManager())
                                  .allocatedSize(QUrl::fromLocalFile(full));
        QVERIFY(walked > 4096); // every item of the fixture holds more than one block
        QCOMPARE(found->sizeBytes(), measure == QLatin1String("shallow") ? 4096 : walked);
    }

    // An application without identifier or executable name, matched by its name alone.
    void nameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<CandidateCategory>("category");
        QTest::addColumn<Confidence>("confidence");
        QTest::addColumn<bool>("review");
        QTest::newRow("exact support folder")
            << "Foo"
            << "Application Support/Foo" << C::supportFiles << medium << false;
        QTest::newRow("partial support folder")
            << "Foo"
            << "Application Support/Foo Sync" << C::sharedReview << low << true;
        QTest::newRow("exact group container")
            << "Foo"
            << "Group Containers/Foo" << C::groupContainers << reviewOnly << true;
        QTest::newRow("partial group container")
            << "Foo"
            << "Group Containers/group.Foo.shared" << C::groupContainers << low << true;
        QTest::newRow("crash report of a short name")
            << "Go"
            << "Logs/DiagnosticReports/Gondola_2024-01-01-120000_Mac.ips" << C::crashReports
            << medium << false;
        QTest::newRow("crash report ignoring case")
            << "Foo"
            << "Logs/DiagnosticReports/FOO.crash" << C::crashReports << medium << false;
    }

    // A fresh fixture holds only the one 8192-byte item, so the result must be exactly it and the
    // app bundle, two candidates.
    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        LibraryFixture fixture;
        fixture.userLibrary().file(path, QByteArray(8192, 'x'));
        const ScanResult result =
            scanWith(scannerFor(fixture),
                     makeApp(name, fixture.applicationsPath(name + QStringLiteral(".app")),
                             std::nullopt, std::nullopt));
        QCOMPARE(result.candidates().size(), 2);
        const FileCandidate *found = candidateAt(result, fixture.userLibraryPath(path));
        QVERIFY(found);
        QTEST(found->category(), "category");
        QTEST(found->confidence(), "confidence");
        QTEST(found->requiresReview(), "review");
        QCOMPARE(found->evidence().matchedValue(), name);
    }

    // The filtered scan must equal the full one with everything below medium removed, in the same
    // order. At least one item must actually be dropped.
    void lowConfidenceIsFilteredUnlessAsked()
    {
        const ScanResult filtered = scanWith(scannerFor(*m_fixture), *m_app, false);
        QList<FileCandidate> expected;
        for (const FileCandidate &candidate : m_result->candidates()) {
            if (candidate.confidence() >= Confidence::medium)
                expected.append(candidate);
        }
        QVERIFY(expected.size() < m_result->candidates().size());
        QCOMPARE(filtered.candidates(), expected);
    }

    // Warnings keep a fixed order, system, uninstaller, Homebrew, then full disk access, for
    // whichever subset applies.
    void warnings_data()
    {
        QTest::addColumn<bool>("systemApp");
        QTest::addColumn<bool>("uninstaller");
        QTest::addColumn<bool>("homebrew");
        QTest::addColumn<bool>("unreadableLibrary");
        QTest::addColumn<QStringList>("kinds");

        QTest::newRow("none") << false << false << false << false << QStringList{};
        QTest::newRow("all four, in order")
            << true << true << true << true
            << QStringList{"systemAppBlocked", "officialUninstallerAvailable",
                           "homebrewCaskDetected", "fullDiskAccessMayBeNeeded"};
        QTest::newRow("uninstaller and unreadable Library")
            << false << true << false << true
            << QStringList{"officialUninstallerAvailable", "fullDiskAccessMayBeNeeded"};
        QTest::newRow("system Homebrew cask")
            << true << false << true << false
            << QStringList{"systemAppBlocked", "homebrewCaskDetected"};
    }

    // A com.apple. identifier makes the app a system app, and refusing reads of the global Library
    // brings the full-disk-access warning. Each warning must carry its kind's fixed message with
    // the app name inserted, and a non-null id that no other warning shares.
    void warnings()
    {
        QFETCH(bool, systemApp);
        QFETCH(bool, uninstaller);
        QFETCH(bool, homebrew);
        QFETCH(bool, unreadableLibrary);
        QFETCH(QStringList, kinds);

        LibraryFixture fixture;
        auto fileManager = std::make_shared<FailingFileManager>();
        if (unreadableLibrary)
            fileManager->refusedReads = {fixture.globalLibraryPath()};
        const AppRecord app = makeApp(
            QStringLiteral("Foo Bar"), fixture.applicationsPath(QStringLiteral("Foo Bar.app")),
            systemApp ? QStringLiteral("com.apple.FooBar") : QStringLiteral("com.foo.FooBar"),
            std::nullopt, uninstaller, homebrew);
        const ScanResult result = scanWith(scannerFor(fixture, fileManager), app);

        const QHash<QString, QString> messages{
            {"systemAppBlocked",
             "Foo Bar is an Apple or system app. Korvane will show related paths "
             "but will not select them for removal."},
            {"officialUninstallerAvailable",
             "Foo Bar appears to include its own uninstaller. Run that "
             "first when available, then rescan leftovers."},
            {"homebrewCaskDetected",
             "Foo Bar looks like a Homebrew cask. Korvane can show the "
             "matching zap command when Homebrew integration is enabled."},
            {"fullDiskAccessMayBeNeeded",
             "Some system-wide support files may require Full Disk "
             "Access before they can be inspected."},
        };
        QStringList foundKinds;
        QSet<QUuid> ids;
        for (const ScanWarning &warning : result.warnings()) {
            foundKinds.append(rawValue(warning.kind()));
            QCOMPARE(warning.message(), messages.value(rawValue(warning.kind())));
            QVERIFY(!warning.id().isNull());
            ids.insert(warning.id());
        }
        QCOMPARE(foundKinds, kinds);
        QCOMPARE(ids.size(), kinds.size());
    }

    // Its bundle is proposed blocked and for review; its other leftovers as usual. The
    // bundle is gone from its place, so it counts 0 bytes and has no date.
    void systemApplication()
    {
        LibraryFixture fixture;
        LibraryFixture::folderWithFiles(fixture.userLibrary(),
                                        QStringLiteral("Caches/com.apple.calculator"), 1, 8192);
        const QString bundle = QStringLiteral("/System/Applications/Calculator.app");
        const AppRecord app = makeApp(QStringLiteral("Calculator"), bundle,
                                      QStringLiteral("com.apple.calculator"), std::nullopt);
        // The bundle path lies outside the fixture and is not read, so it counts 0 bytes and has
        // no date.
        const ScanResult result = scanWith(scannerFor(fixture), app);

        QCOMPARE(result.warnings().first().kind(), ScanWarningKind::systemAppBlocked);
        const FileCandidate *own = candidateAt(result, bundle);
        QVERIFY(own);
        QCOMPARE(own->category(), CandidateCategory::appBundle);
        QCOMPARE(own->confidence(), Confidence::review);
        QVERIFY(own->isBlocked());
        QVERIFY(own->requiresReview());
        QCOMPARE(own->sizeBytes(), 0);
        QVERIFY(!own->lastModified());

        const FileCandidate *cache = candidateAt(
            result, fixture.userLibraryPath(QStringLiteral("Caches/com.apple.calculator")));
        QVERIFY(cache);
        QCOMPARE(cache->confidence(), Confidence::high);
        QVERIFY(!cache->isBlocked());
        QVERIFY(!cache->requiresReview());

        // Without low confidence the review-level bundle is dropped, while the high-confidence
        // cache stays.
        const ScanResult filtered = scanWith(scannerFor(fixture), app, false);
        QVERIFY(!candidateAt(filtered, bundle));
        QVERIFY(candidateAt(filtered, cache->id()));
    }

    void programsOwnFilesAreNotProposed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("identifier");
        // Neighbours not ending in .plist are created as folders holding a data file.
        QTest::addColumn<QStringList>("ownFound");   // proposed when the scanner knows no program files
        QTest::addColumn<QStringList>("neighbours"); // the application's own leftovers
        QTest::newRow("name holds the program's name")
            << "Korvane Lite" << "com.example.lite" << QStringList{"Application Support/Korvane"}
            << QStringList{"Application Support/Korvane Lite", "Caches/com.example.lite"};
        QTest::newRow("identifier is the start of the program's")
            << "Tools" << "com.korvane"
            << QStringList{"Application Support/Korvane", "Caches/com.korvane.Korvane",
                           "Preferences/ByHost/com.korvane.Korvane.0A1B2C3D.plist",
                           "LaunchAgents/com.korvane.Korvane.SmartDeleteHelper.plist",
                           "Group Containers/ABCDE12345.com.korvane.Korvane"}
            << QStringList{"Caches/com.korvane", "LaunchAgents/com.korvane.KorvaneSync.plist"};
    }

    // The running program's support folder and its items by bundle identifier are never
    // another application's leftovers, however its names match them.
    void programsOwnFilesAreNotProposed()
    {
        QFETCH(QString, name);
        QFETCH(QString, identifier);
        QFETCH(QStringList, ownFound);
        QFETCH(QStringList, neighbours);
        LibraryFixture fixture;
        const TreeBuilder &user = fixture.userLibrary();
        user.file(QStringLiteral("Application Support/Korvane/cleanup-history.json"), "[]");
        user.file(QStringLiteral("Preferences/com.korvane.Korvane.plist"), "p");
        user.file(QStringLiteral("Preferences/ByHost/com.korvane.Korvane.0A1B2C3D.plist"), "p");
        user.file(QStringLiteral("Caches/com.korvane.Korvane/cache.db"), "c");
        user.file(QStringLiteral("LaunchAgents/com.korvane.Korvane.SmartDeleteHelper.plist"), "a");
        user.folder(QStringLiteral("Group Containers/ABCDE12345.com.korvane.Korvane"));
        for (const QString &path : std::as_const(neighbours))
            user.file(path + (path.endsWith(QLatin1String(".plist")) ? QString() : QStringLiteral("/data")), "n");
        const AppRecord app = makeApp(name, fixture.appBundle(name, identifier, name), identifier, name);
        // Same folders as scannerFor; ProgramFiles adds the running program's support folder and
        // bundle identifier.
        const AppScanner scanner(FileManager::defaultManager(), fixture.homeURL(), fixture.globalLibraryURL(),
                                 fixture.receiptsURL(),
                                 ProgramFiles(fixture.userLibraryPath(QStringLiteral("Application Support/Korvane")),
                                              QStringLiteral("com.korvane.Korvane")));

        const ScanResult unaware = scanWith(scannerFor(fixture), app);
        const ScanResult result = scanWith(scanner, app);
        // The aware scan must equal the unaware one minus each ownFound item, each removed exactly
        // once, in unchanged order.
        QStringList expected = idsOf(unaware.candidates());
        for (const QString &path : std::as_const(ownFound)) {
            const QString id = QDir::cleanPath(fixture.userLibraryPath(path));
            QVERIFY2(expected.removeAll(id) == 1, qPrintable(path));
        }
        QCOMPARE(idsOf(result.candidates()), expected);
        for (const QString &path : std::as_const(neighbours))
            QVERIFY2(candidateAt(result, fixture.userLibraryPath(path)), qPrintable(path));
    }

    // An empty identifier would be contained in every name: it counts as none in the
    // identifier rules. The name rules compare it as it is, so a name that normalises to
    // nothing matches it exactly.
    void emptyBundleIdentifierCountsAsNone()
    {
        const QString bundle = m_fixture->applicationsPath(QStringLiteral("Bar.app"));
        const ScanResult empty =
            scanWith(scannerFor(*m_fixture),
                     makeApp(QStringLiteral("Bar"), bundle, QString(), std::nullopt));
        const ScanResult none =
            scanWith(scannerFor(*m_fixture),
                     makeApp(QStringLiteral("Bar"), bundle, std::nullopt, std::nullopt));
        QCOMPARE(empty.candidates(), none.candidates());
        for (const FileCandidate &candidate : empty.candidates())
            QVERIFY2(!candidate.evidence().reason().contains(QLatin1String("bundle identifier")),
                     qPrintable(candidate.id()));
        QVERIFY(candidateAt(empty, m_fixture->userLibraryPath(QStringLiteral("Caches/Bar"))));

        LibraryFixture fixture;
        fixture.userLibrary().folder(QStringLiteral("Application Support/--"));
        // Scans Bar with the given identifier and reports whether the -- support folder was
        // proposed.
        const auto supportCandidate = [&](const std::optional<QString> &identifier) {
            const ScanResult result = scanWith(
                scannerFor(fixture), makeApp(QStringLiteral("Bar"), bundle, identifier, std::nullopt));
            return candidateAt(result, fixture.userLibraryPath(QStringLiteral("Application Support/--")))
                != nullptr;
        };
        QVERIFY(supportCandidate(QString()));
        QVERIFY(!supportCandidate(std::nullopt));
    }

    void receiptsUnderTheProtectedFolderAreBlocked()
    {
        LibraryFixture fixture;
        fixture.receipts().file(QStringLiteral("com.foo.bar.bom"), "bom");
        const QString shownAs = QStringLiteral("/private/var/db/receipts");
        // The fixture's receipts appear under /private/var/db/receipts, and the receipts URL
        // points there too, so candidates carry the protected path.
        const AppScanner scanner(
            std::make_shared<MappedFileManager>(shownAs, fixture.receiptsPath()), fixture.homeURL(),
            fixture.globalLibraryURL(), QUrl::fromLocalFile(shownAs + QLatin1Char('/')));
        const ScanResult result = scanWith(
            scanner,
            makeApp(QStringLiteral("Bar"), fixture.applicationsPath(QStringLiteral("Bar.app")),
                    QStringLiteral("com.foo.bar"), std::nullopt));
        const FileCandidate *receipt =
            candidateAt(result, shownAs + QStringLiteral("/com.foo.bar.bom"));
        QVERIFY(receipt);
        QCOMPARE(receipt->category(), CandidateCategory::receipts);
        // Under the protected folder a receipt is blocked but still measured, at review confidence
        // without the review flag.
        QCOMPARE(receipt->confidence(), Confidence::review);
        QVERIFY(receipt->isBlocked());
        QVERIFY(!receipt->requiresReview());
        QVERIFY(receipt->sizeBytes() > 0);
    }

    // Identifiers and names come from the bundle; one that is not a single name never
    // leads the fixed locations elsewhere.
    void namesThatLeaveTheirFolderAreNotFollowed_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("name");
        // Examples of items a followed name would reach. "." reaches Caches itself. "../Escaped"
        // as identifier turns Preferences/../Escaped.plist into Escaped.plist, and so does
        // "com.foo/../../Escaped". Cut at its NUL, the identifier would name Caches/com.nully.app.
        // An empty value means the Library folder itself.
        QTest::addColumn<QString>("reachable"); // below user Library, without the rules' folders
        QTest::newRow("identifier ..") << ".."
                                       << "Bar"
                                       << "";
        QTest::newRow("identifier .") << "."
                                      << "Bar"
                                      << "Caches";
        QTest::newRow("identifier climbing up") << "../Escaped"
                                                << "Bar"
                                                << "Escaped.plist";
        QTest::newRow("identifier with a folder") << "com.foo/../../Escaped"
                                                  << "Bar"
                                                  << "Escaped.plist";
        QTest::newRow("name climbing up") << "com.foo.bar"
                                          << "../Escaped"
                                          << "Escaped.plist";
        QTest::newRow("identifier with a NUL")
            << QStringLiteral("com.nully.app") + QChar(0) + QStringLiteral("x") << "Bar"
            << "Caches/com.nully.app";
    }

    void namesThatLeaveTheirFolderAreNotFollowed()
    {
        QFETCH(QString, identifier);
        QFETCH(QString, name);
        QFETCH(QString, reachable);
        LibraryFixture fixture;
        fixture.userLibrary().file(QStringLiteral("Escaped.plist"), "plist");
        fixture.userLibrary().file(QStringLiteral("Preferences/Escaped.plist"), "plist");
        fixture.userLibrary().folder(QStringLiteral("Preferences/com.foo"));
        fixture.userLibrary().folder(QStringLiteral("Caches/com.nully.app"));
        // Another application's launch agent: "." is in its name, but names nothing of Bar's.
        fixture.userLibrary().file(QStringLiteral("LaunchAgents/com.other.agent.plist"), "agent");
        const ScanResult result =
            scanWith(scannerFor(fixture),
                     makeApp(name, fixture.applicationsPath(QStringLiteral("Bar.app")), identifier,
                             std::nullopt));
        // Only the app bundle may be proposed, which also excludes the unrelated launch agent with
        // "." in its name.
        QVERIFY(!candidateAt(result, fixture.userLibraryPath(reachable)));
        for (const FileCandidate &candidate : result.candidates())
            QVERIFY2(candidate.category() == CandidateCategory::appBundle,
                     qPrintable(candidate.id()));
    }

    void cancellation_data()
    {
        QTest::addColumn<bool>("fromTheStart");
        QTest::newRow("from the start") << true;
        QTest::newRow("during a walk") << false;
    }

    void cancellation()
    {
        QFETCH(bool, fromTheStart);
        LibraryFixture fixture;
        // 300 small files make the support folder's walk long enough to be caught while running.
        const QString support = LibraryFixture::folderWithFiles(
            fixture.userLibrary(), QStringLiteral("Application Support/com.foo.bar"), 300, 10);
        fixture.userLibrary().file(QStringLiteral("Preferences/com.foo.bar.plist"), "plist");
        auto fileManager = std::make_shared<RecordingFileManager>();
        const AppScanner scanner = scannerFor(fixture, fileManager);
        const AppRecord app =
            makeApp(QStringLiteral("Bar"), fixture.applicationsPath(QStringLiteral("Bar.app")),
                    QStringLiteral("com.foo.bar"), std::nullopt);
        // Turns true once the support folder's walk has been recorded, so cancellation lands
        // during that walk, which must be the last one started.
        const auto inSupportWalk = [&] { return fileManager->walks.contains(support); };
        const auto always = [] { return true; };
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 scanner.scan(ScanRequest(app, true),
                                              fromTheStart ? AppScanner::Predicate(always)
                                                           : AppScanner::Predicate(inSupportWalk)));
        if (fromTheStart) {
            QCOMPARE(fileManager->reads, 0); // not even the Library's readability for the warnings
        } else {
            QCOMPARE(fileManager->walks.last(), support);
        }
    }

    // A finding the collector would drop is not measured: the identifier's folders in the
    // top-level roots, found again by both names, are walked once.
    void droppedFindingsAreNotWalked()
    {
        auto fileManager = std::make_shared<RecordingFileManager>();
        scanWith(scannerFor(*m_fixture, fileManager), *m_app);
        // Each folder is found by identifier and by both names, yet is walked exactly once.
        for (const char *folder :
             {"Application Support/com.foo.bar", "Caches/com.foo.bar", "Logs/com.foo.bar"})
            QCOMPARE(
                fileManager->walks.count(m_fixture->userLibraryPath(QString::fromLatin1(folder))),
                1);
    }

    // Folders read by several rules (the identifier's and both names') are listed once.
    void eachFolderIsListedOnce()
    {
        auto fileManager = std::make_shared<ListingCountingFileManager>();
        // The wrapped scan must give the same candidates; every listed folder, including the three
        // read by several rules, must be listed once.
        QCOMPARE(idsOf(scanWith(scannerFor(*m_fixture, fileManager), *m_app).candidates()),
                 idsOf(m_result->candidates()));
        for (const char *folder : {"Group Containers", "Application Support", "Logs/DiagnosticReports"})
            QVERIFY2(fileManager->listings.contains(m_fixture->userLibraryPath(QString::fromLatin1(folder))),
                     folder);
        for (auto it = fileManager->listings.cbegin(); it != fileManager->listings.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
    }

    // The scan and the orphan search only read.
    void nothingIsWritten()
    {
        LibraryFixture fixture;
        fixture.addLeftovers(QStringLiteral("com.foo.bar"), QStringLiteral("Bar"));
        // A second app's leftovers give findOrphans something to report; writes are counted and
        // the tree snapshot compared before and after.
        fixture.addLeftovers(QStringLiteral("org.gone.tool"), QStringLiteral("Gone Tool"));
        fixture.addHiddenEntriesAndLinks(QStringLiteral("com.foo.bar"));
        const QString bundle = fixture.appBundle(
            QStringLiteral("Bar"), QStringLiteral("com.foo.bar"), QStringLiteral("Bar"));
        const AppRecord app = makeApp(QStringLiteral("Bar"), bundle, QStringLiteral("com.foo.bar"),
                                      QStringLiteral("Bar"));
        const QStringList before = fixture.snapshot();
        auto fileManager = std::make_shared<RecordingFileManager>();
        const AppScanner scanner = scannerFor(fixture, fileManager);

        QVERIFY(scanWith(scanner, app).candidates().size() > 20);
        QVERIFY(!scanner.findOrphans({app}, never).isEmpty());

        QCOMPARE(fileManager->writes, 0);
        QCOMPARE(fixture.snapshot(), before);
    }

    void homeFolderDefaultsToTheCurrentUsers()
    {
        LibraryFixture fixture;
        fixture.userLibrary().file(QStringLiteral("Preferences/com.foo.bar.plist"), "plist");
        // No home URL is passed, so the home comes from the file manager's home setting; the
        // fixture's preference is found there.
        auto fileManager = std::make_shared<FailingFileManager>();
        fileManager->home = fixture.homePath();
        const AppScanner scanner(fileManager, std::nullopt, fixture.globalLibraryURL(),
                                 fixture.receiptsURL());
        const ScanResult result = scanWith(
            scanner,
            makeApp(QStringLiteral("Bar"), fixture.applicationsPath(QStringLiteral("Bar.app")),
                    QStringLiteral("com.foo.bar"), std::nullopt));
        QVERIFY(candidateAt(
            result, fixture.userLibraryPath(QStringLiteral("Preferences/com.foo.bar.plist"))));
    }

    // Of several findings of one item, the first of the highest confidence is kept whole.
    void collectorKeepsTheFirstOfTheHighestConfidence_data()
    {
        QTest::addColumn<Confidence>("first");
        QTest::addColumn<Confidence>("second");
        QTest::addColumn<QString>("kept");
        QTest::newRow("low, then high") << Confidence::low << Confidence::high << "second";
        QTest::newRow("review, then low") << Confidence::review << Confidence::low << "second";
        QTest::newRow("high, then medium") << Confidence::high << Confidence::medium << "first";
        QTest::newRow("medium twice") << Confidence::medium << Confidence::medium << "first";
        QTest::newRow("high twice") << Confidence::high << Confidence::high << "first";
    }

    void collectorKeepsTheFirstOfTheHighestConfidence()
    {
        QFETCH(Confidence, first);
        QFETCH(Confidence, second);
        QFETCH(QString, kept);
        // Ranking is high, medium, low, then review: review then low keeps low. A later finding
        // replaces an earlier one only at strictly higher confidence, and then replaces it whole,
        // category and reason included. wouldStore predicts this before add.
        CandidateCollector collector(true);
        const FileCandidate one =
            candidate(QStringLiteral("/L/Caches/x"), CandidateCategory::sharedReview, first,
                      QStringLiteral("first"));
        const FileCandidate two =
            candidate(QStringLiteral("/L/Caches/x"), CandidateCategory::caches, second,
                      QStringLiteral("second"));
        collector.add(one);
        QCOMPARE(collector.wouldStore(two.url(), second), kept == QLatin1String("second"));
        collector.add(two);
        QCOMPARE(collector.sortedCandidates(),
                 QList<FileCandidate>{kept == QLatin1String("first") ? one : two});
    }

    void collectorFiltersBelowMedium_data()
    {
        QTest::addColumn<bool>("includeLow");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("without low confidence") << false << QStringList{"/h", "/m"};
        QTest::newRow("with low confidence") << true << QStringList{"/h", "/l", "/m", "/r"};
    }

    // Without includeLow, low and review are dropped and medium and high kept; with it, all four
    // stay.
    void collectorFiltersBelowMedium()
    {
        QFETCH(bool, includeLow);
        QFETCH(QStringList, kept);
        CandidateCollector collector(includeLow);
        QCOMPARE(collector.wouldStore(QUrl::fromLocalFile(QStringLiteral("/l")), Confidence::low),
                 includeLow);
        QVERIFY(
            collector.wouldStore(QUrl::fromLocalFile(QStringLiteral("/m")), Confidence::medium));
        collector.add(
            candidate(QStringLiteral("/r"), CandidateCategory::caches, Confidence::review));
        collector.add(candidate(QStringLiteral("/l"), CandidateCategory::caches, Confidence::low));
        collector.add(
            candidate(QStringLiteral("/m"), CandidateCategory::caches, Confidence::medium));
        collector.add(candidate(QStringLiteral("/h"), CandidateCategory::caches, Confidence::high));
        QStringList ids = idsOf(collector.sortedCandidates());
        ids.sort();
        QCOMPARE(ids, kept);
    }

    void collectorMergesPathsThatStandardizeAlike()
    {
        // All three paths clean to /L/Caches/x. The first one added, reason slash, is kept because
        // the others are no higher.
        CandidateCollector collector(true);
        collector.add(candidate(QStringLiteral("/L/Caches/x/"), CandidateCategory::caches,
                                Confidence::medium, QStringLiteral("slash")));
        collector.add(candidate(QStringLiteral("/L/Caches/x"), CandidateCategory::caches,
                                Confidence::medium));
        collector.add(candidate(QStringLiteral("/L/Logs/../Caches/x"), CandidateCategory::caches,
                                Confidence::medium));
        const QList<FileCandidate> candidates = collector.sortedCandidates();
        QCOMPARE(candidates.size(), 1);
        QCOMPARE(candidates.first().evidence().reason(), QStringLiteral("slash"));
    }

    // By category text, confidence from high down, then path ignoring case.
    void collectorOrder()
    {
        CandidateCollector collector(true);
        const QList<CandidateCategory> categories = allCases<CandidateCategory>();
        // Categories are added in reverse so the order cannot come from insertion; rawValue gives
        // each category's text, used as both path and sort key.
        for (auto category = categories.crbegin(); category != categories.crend(); ++category)
            collector.add(candidate(QStringLiteral("/c/") + rawValue(*category), *category,
                                    Confidence::medium));
        collector.add(candidate(QStringLiteral("/L/Caches/c.folder"), CandidateCategory::caches,
                                Confidence::medium));
        collector.add(candidate(QStringLiteral("/L/Caches/B.folder"), CandidateCategory::caches,
                                Confidence::high));
        collector.add(candidate(QStringLiteral("/L/Caches/a.folder"), CandidateCategory::caches,
                                Confidence::high));
        collector.add(candidate(QStringLiteral("/L/Caches/0.folder"), CandidateCategory::caches,
                                Confidence::review));

        QStringList order;
        for (const FileCandidate &candidate : collector.sortedCandidates())
            order.append(candidate.url().path());
        // Within Caches, a and B (high) come in case-insensitive order, then medium /c/Caches
        // before /L/Caches/c.folder, since /c sorts before /l, then 0.folder (review) last despite
        // its name.
        QCOMPARE(
            order,
            (QStringList{"/c/App Bundle", "/L/Caches/a.folder", "/L/Caches/B.folder", "/c/Caches",
                         "/L/Caches/c.folder", "/L/Caches/0.folder", "/c/Containers",
                         "/c/Crash Reports", "/c/Group Containers", "/c/Homebrew",
                         "/c/Launch Items", "/c/Logs", "/c/Plug-ins", "/c/Preferences",
                         "/c/Receipts", "/c/Saved State", "/c/Shared/Review", "/c/Support Files"}));
    }

    // The scan hands its candidates over in that order.
    void scanResultIsSorted()
    {
        // Re-adding the scan's candidates to a fresh collector must reproduce the same list, so
        // the scan returned them in collector order.
        CandidateCollector collector(true);
        for (const FileCandidate &candidate : m_result->candidates())
            collector.add(candidate);
        QCOMPARE(m_result->candidates(), collector.sortedCandidates());
    }
};

KORVANE_TEST_MAIN(AppScannerTest)
#include "tst_appscanner.moc"
