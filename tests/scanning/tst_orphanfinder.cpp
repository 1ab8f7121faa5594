/*
 * Tests how AppScanner's findOrphans groups leftover Library items that no installed application
 * claims. Each test builds a Library with LibraryFixture and describes installed applications as
 * AppRecord values. It then compares the returned groups by id, display name, candidate paths and
 * candidate fields. The data-driven filters test checks one item at a time against the skip rules;
 * the others cover grouping and ordering, the running program's own files, a Library without the
 * scanned folders, and cancellation. Paths are compared relative to the user Library, so the
 * temporary location never matters.
 */
#include "KorvaneTestMain.h"
#include "LibraryFixture.h"
#include "RecordingFileManager.h"
#include "platform/CancellationError.h"
#include "scanning/AppScanner.h"

#include <QFileInfo>
#include <QMap>

namespace {

// Cancellation predicate that never asks to stop.
const auto never = [] { return false; };

// Minimal installed application in which only the name, the bundle location under /Applications
// and the identifier vary; every other argument is fixed.
AppRecord installed(const QString &name, std::optional<QString> identifier)
{
    return AppRecord(
        name, QUrl::fromLocalFile(QStringLiteral("/Applications/") + name + QStringLiteral(".app")),
        std::move(identifier), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0,
        std::nullopt, {}, AppSource::directDownload, false, false, false);
}

// Scanner over the fixture's home, global Library and receipts. Tests pass a recording manager to
// observe file-system use; otherwise the real one is used.
AppScanner scannerFor(const LibraryFixture &fixture,
                      std::shared_ptr<FileManager> fileManager = FileManager::defaultManager())
{
    return AppScanner(std::move(fileManager), fixture.homeURL(), fixture.globalLibraryURL(),
                      fixture.receiptsURL());
}

// "identifier: path, path; identifier: path" with paths relative to user Library.
QString describe(const QList<OrphanGroup> &groups, const LibraryFixture &fixture)
{
    QStringList parts;
    for (const OrphanGroup &group : groups) {
        QStringList paths;
        for (const FileCandidate &candidate : group.candidates())
            paths.append(candidate.url().path().mid(fixture.userLibraryPath().size() + 1));
        // Groups keep the order findOrphans returned, so the string also checks group order.
        parts.append(group.displayName() + QStringLiteral(": ") + paths.join(QStringLiteral(", ")));
    }
    // No groups give an empty string, which is what the filters test expects for skipped items.
    return parts.join(QStringLiteral("; "));
}

} // namespace

class OrphanFinderTest : public QObject {
    Q_OBJECT

private slots:
    // One item in a Library otherwise empty, and which group it lands in ("" when skipped).
    void filters_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("installedNames"); // "Name" or "Name=identifier"
        QTest::addColumn<QString>("group");

        const QStringList none;
        const QStringList fooBar{"Bar=com.foo.bar"};
        // The platform prefix is matched with exact case: the next row differs only in case, so it
        // becomes a group, with .plist dropped from the key.
        QTest::newRow("preference of the platform")
            << "Preferences/com.apple.Safari.plist" << none << "";
        QTest::newRow("prefix with another case")
            << "Preferences/com.Apple.Thing.plist" << none << "com.Apple.Thing";
        // The part after the last dot counts as an extension, so this key is com.apple and is
        // skipped; with a capital A the key com.Apple forms a group.
        QTest::newRow("cache folder of the platform") << "Caches/com.apple.Safari" << none << "";
        QTest::newRow("cache folder, prefix with another case")
            << "Caches/com.Apple.Safari" << none << "com.Apple";
        // ByHost is skipped only directly under Preferences.
        QTest::newRow("per-host preferences folder") << "Preferences/ByHost" << none << "";
        QTest::newRow("a ByHost folder elsewhere") << "Caches/ByHost" << none << "ByHost";
        // Keys shorter than five characters are skipped: Foo and Foob go, Fooba stays.
        QTest::newRow("key of 3 characters") << "Preferences/Foo.plist" << none << "";
        QTest::newRow("key of 4 characters") << "Application Support/Foob" << none << "";
        QTest::newRow("key of 5 characters") << "Application Support/Fooba" << none << "Fooba";
        // With com.foo.bar installed, a key equal to it, containing it, or lying inside it is
        // skipped.
        QTest::newRow("identifier installed") << "Preferences/com.foo.bar.plist" << fooBar << "";
        QTest::newRow("key contains an identifier")
            << "Preferences/com.foo.bar.agent.plist" << fooBar << "";
        QTest::newRow("key inside an identifier") << "Application Support/FooBar" << fooBar << "";
        // Caches/com.foo.bar has the key com.foo, which lies inside the installed identifier.
        QTest::newRow("cache folder loses its last part") << "Caches/com.foo.bar" << fooBar << "";
        // A key containing an installed application's name is skipped too.
        QTest::newRow("key contains a name")
            << "Application Support/MyNotesArchive" << QStringList{"Notes"} << "";
        // Matching folds case, so the capital Σ equals both σ and the final ς.
        QTest::newRow("name in capitals, folder with a final sigma")
            << "Application Support/Οδυσσεας" << QStringList{"ΟΔΥΣΣΕΑΣ"} << "";
        QTest::newRow("unrelated to what is installed")
            << "Application Support/Other Tool" << QStringList{"Notes", "Bar=com.foo.bar"}
            << "Other Tool";
        // Dropping .savedState or .plist leaves com.foo.tool, which neither contains nor lies
        // inside com.foo.bar.
        QTest::newRow("saved state")
            << "Saved Application State/com.foo.tool.savedState" << fooBar << "com.foo.tool";
        QTest::newRow("preference file")
            << "Preferences/com.foo.tool.plist" << fooBar << "com.foo.tool";
        QTest::newRow("other extension") << "Caches/com.foo.tool" << none << "com.foo";
        QTest::newRow("no extension") << "Application Support/Tool Works" << none << "Tool Works";
        // Records with an empty name and identifier, or with a name of only dots, do not cause
        // Fooba to be skipped.
        QTest::newRow("empty names installed")
            << "Caches/Fooba" << QStringList{"=", "..."} << "Fooba";
    }

    void filters()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, installedNames);
        QFETCH(QString, group);
        LibraryFixture fixture;
        // Places the row's item as a folder holding one 100-byte file.
        LibraryFixture::folderWithFiles(fixture.userLibrary(), path, 1, 100);
        QList<AppRecord> apps;
        for (const QString &entry : std::as_const(installedNames)) {
            // The text before '=' is the name. An entry containing '=' also takes the text after
            // it as identifier, so "=" gives an empty name and identifier, and "..." gives only a
            // name.
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const bool hasIdentifier = entry.contains(QLatin1Char('='));
            apps.append(installed(name,
                                  hasIdentifier ? std::optional(entry.section(QLatin1Char('='), 1))
                                                : std::nullopt));
        }
        const QList<OrphanGroup> groups = scannerFor(fixture).findOrphans(apps, never);
        // Skipped rows expect an empty description, meaning no group at all.
        QCOMPARE(describe(groups, fixture),
                 group.isEmpty() ? QString() : group + QStringLiteral(": ") + path);
    }

    void candidateFields()
    {
        LibraryFixture fixture;
        // The same key in Containers and in Application Support, each folder holding four
        // 8192-byte files.
        LibraryFixture::folderWithFiles(fixture.userLibrary(),
                                        QStringLiteral("Containers/org.gone.tool/Data"), 4, 8192);
        LibraryFixture::folderWithFiles(
            fixture.userLibrary(), QStringLiteral("Application Support/org.gone.tool"), 4, 8192);
        // No applications are installed, so every key is an orphan.
        const QList<OrphanGroup> groups = scannerFor(fixture).findOrphans({}, never);
        QCOMPARE(groups.size(), 1);
        // org.gone.tool loses .tool as its extension, which gives the id org.gone.
        QCOMPARE(groups.first().id(), QStringLiteral("org.gone"));
        const QList<FileCandidate> &candidates = groups.first().candidates();
        QCOMPARE(candidates.size(), 2);

        // Candidates are ordered by path, so Application Support comes before Containers.
        const FileCandidate &supportItem = candidates.at(0);
        QCOMPARE(supportItem.category(), CandidateCategory::supportFiles);
        // Walked size: the folder entry's 4096 plus 4 × 8192, which is 36864.
        QCOMPARE(supportItem.sizeBytes(), 4096 + 4 * 8192); // walked
        const FileCandidate &containerItem = candidates.at(1);
        // The container candidate is the identifier folder, not its Data subfolder.
        QCOMPARE(containerItem.url(),
                 QUrl::fromLocalFile(
                     fixture.userLibraryPath(QStringLiteral("Containers/org.gone.tool"))));
        QCOMPARE(containerItem.category(), CandidateCategory::containers);
        QCOMPARE(containerItem.sizeBytes(), 4096); // never walked
        for (const FileCandidate &candidate : candidates) {
            // Every orphan candidate is marked for review and left unselected, with evidence
            // naming the key that nothing installed matched.
            QCOMPARE(candidate.confidence(), Confidence::review);
            QCOMPARE(candidate.evidence().source(), QStringLiteral("Scanner"));
            QCOMPARE(candidate.evidence().reason(),
                     QStringLiteral("No installed app matched this leftover identifier."));
            QCOMPARE(candidate.evidence().matchedValue(), QStringLiteral("org.gone"));
            QVERIFY(candidate.requiresReview());
            QVERIFY(!candidate.isBlocked());
            QVERIFY(!candidate.isSelectedByDefault());
            QVERIFY(candidate.lastModified().has_value());
        }
    }

    // Items of one identifier in several roots form one group, sorted by path with
    // character codes; groups come largest first; identifiers differing in case stay apart.
    void grouping()
    {
        LibraryFixture fixture;
        const TreeBuilder &user = fixture.userLibrary();
        // This plist and the saved state below share the key com.foo.tool; the capitalised plist
        // further down is a separate key.
        user.file(QStringLiteral("Preferences/com.foo.tool.plist"), QByteArray(100, 'x'));
        user.folder(QStringLiteral("Saved Application State/com.foo.tool.savedState"));
        user.file(QStringLiteral("Preferences/Com.Foo.Tool.plist"), QByteArray(100, 'x'));
        // org.tool.a and org.tool.B both reduce to org.tool.
        LibraryFixture::folderWithFiles(user, QStringLiteral("Caches/org.tool.a"), 1, 100);
        LibraryFixture::folderWithFiles(user, QStringLiteral("Caches/org.tool.B"), 1, 100);
        // 20 × 8192 bytes make this the largest group, which is expected first.
        LibraryFixture::folderWithFiles(user, QStringLiteral("Application Support/net.big.thing"),
                                        20, 8192);
        // A hidden item, expected in no group.
        user.file(QStringLiteral("Preferences/.hidden.tool.plist"), "x");
        // Zenthrop.plist gives the key Zenthrop, while Zenthrop. keeps its dot, so the two keys
        // differ.
        user.file(QStringLiteral("Preferences/Zenthrop.plist"), "x");
        user.folder(QStringLiteral("Application Support/Zenthrop."));

        const QList<OrphanGroup> groups = scannerFor(fixture).findOrphans(
            {installed(QStringLiteral("Bar"), QStringLiteral("com.foo.bar"))}, never);
        // Checks that totals never increase from one group to the next, rather than a fixed order.
        for (qsizetype n = 1; n < groups.size(); ++n)
            QVERIFY(groups.at(n - 1).totalBytes() >= groups.at(n).totalBytes());
        QCOMPARE(groups.first().id(), QStringLiteral("net.big"));

        QMap<QString, QStringList> pathsByGroup;
        for (const OrphanGroup &group : groups) {
            // Orphan groups are named by their id.
            QCOMPARE(group.displayName(), group.id());
            for (const FileCandidate &candidate : group.candidates())
                pathsByGroup[group.id()].append(
                    candidate.url().path().mid(fixture.userLibraryPath().size() + 1));
        }
        // QMap comparison ignores group order, but each path list must match in order: B (code 66)
        // sorts before a (code 97).
        QCOMPARE(pathsByGroup,
                 (QMap<QString, QStringList>{
                     {"net.big", {"Application Support/net.big.thing"}},
                     {"com.foo.tool",
                      {"Preferences/com.foo.tool.plist",
                       "Saved Application State/com.foo.tool.savedState"}},
                     {"Com.Foo.Tool", {"Preferences/Com.Foo.Tool.plist"}},
                     {"org.tool", {"Caches/org.tool.B", "Caches/org.tool.a"}},
                     {"Zenthrop", {"Preferences/Zenthrop.plist"}},
                     {"Zenthrop.", {"Application Support/Zenthrop."}}, // a trailing dot starts no extension
                 }));
    }

    // The running program is not among the installed applications (it runs from a build
    // folder): its support folder, a link to it and its items by bundle identifier are
    // still no orphans; names that only begin like them are.
    void programsOwnFilesAreNoOrphans()
    {
        LibraryFixture fixture;
        const TreeBuilder &user = fixture.userLibrary();
        // The program's support folder, holding one file.
        const QString support = user.file(QStringLiteral("Application Support/Korvane/cleanup-history.json"), "[]");
        // A link whose target is the support folder.
        user.link(QStringLiteral("Application Support/Korvane Data"), QFileInfo(support).path());
        user.file(QStringLiteral("Preferences/com.korvane.Korvane.plist"), "p");
        // The identifier in capitals is still the program's: this match ignores case, unlike
        // grouping.
        user.file(QStringLiteral("Preferences/COM.KORVANE.KORVANE.plist"), "p");
        // A dotted extension of the identifier also belongs to the program.
        user.file(QStringLiteral("Preferences/com.korvane.Korvane.SmartDeleteHelper.plist"), "p");
        user.file(QStringLiteral("Caches/com.korvane.Korvane/cache.db"), "c");
        user.folder(QStringLiteral("Saved Application State/com.korvane.Korvane.savedState"));
        // A container whose name has a prefix before the identifier still counts as the program's.
        user.folder(QStringLiteral("Containers/ABCDE12345.com.korvane.Korvane"));
        // Begins with the identifier's text but not at a dot, so it remains an orphan.
        user.file(QStringLiteral("Preferences/com.korvane.KorvaneSync.plist"), "p");
        // Begins with the support folder's name but is another folder, so it remains an orphan.
        user.file(QStringLiteral("Application Support/KorvaneBackup/old.json"), "b");
        const QList<AppRecord> installedApps{installed(QStringLiteral("Notes"), QStringLiteral("com.demo.Notes"))};

        // ProgramFiles gives the support folder path and the bundle identifier that the scanner
        // must leave out.
        const AppScanner scanner(FileManager::defaultManager(), fixture.homeURL(), fixture.globalLibraryURL(),
                                 fixture.receiptsURL(),
                                 ProgramFiles(fixture.userLibraryPath(QStringLiteral("Application Support/Korvane")),
                                              QStringLiteral("com.korvane.Korvane")));
        QMap<QString, QStringList> found;
        for (const OrphanGroup &group : scanner.findOrphans(installedApps, never)) {
            for (const FileCandidate &candidate : group.candidates())
                found[group.id()].append(candidate.url().path().mid(fixture.userLibraryPath().size() + 1));
        }
        // Only the two look-alikes remain; the plist's key keeps KorvaneSync because only .plist
        // is dropped.
        QCOMPARE(found, (QMap<QString, QStringList>{
                            {"com.korvane.KorvaneSync", {"Preferences/com.korvane.KorvaneSync.plist"}},
                            {"KorvaneBackup", {"Application Support/KorvaneBackup"}},
                        }));

        // A scanner that knows no program files offers all of them.
        const QString unaware = describe(scannerFor(fixture).findOrphans(installedApps, never), fixture);
        // Substring checks on the description show that each of these items appears when the
        // scanner has no ProgramFiles.
        for (const char *path : {"Application Support/Korvane", "Application Support/Korvane Data",
                                 "Preferences/com.korvane.Korvane.plist", "Caches/com.korvane.Korvane",
                                 "Containers/ABCDE12345.com.korvane.Korvane"})
            QVERIFY2(unaware.contains(QLatin1String(path)), path);
    }

    void libraryWithoutTheFolders()
    {
        LibraryFixture fixture(false);
        fixture.userLibrary().file(QStringLiteral("Fooba.plist"), "x"); // not in any of the roots
        // A file placed directly in the Library lies in no scanned folder, so nothing is found and
        // no error is raised.
        QCOMPARE(scannerFor(fixture).findOrphans({}, never).size(), 0);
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
        // The support folder is large, and a second folder in Caches gives the scan more than one
        // walk to make.
        const QString support = LibraryFixture::folderWithFiles(
            fixture.userLibrary(), QStringLiteral("Application Support/net.big.thing"), 300, 10);
        LibraryFixture::folderWithFiles(fixture.userLibrary(),
                                        QStringLiteral("Caches/org.other.thing"), 3, 10);
        // Records the paths of walked folders and a count of reads.
        auto fileManager = std::make_shared<RecordingFileManager>();
        const AppScanner scanner = scannerFor(fixture, fileManager);
        // Turns true once the support folder's walk has been recorded.
        const auto inSupportWalk = [&] { return fileManager->walks.contains(support); };
        const auto always = [] { return true; };
        // The two lambdas have distinct types, so each is wrapped in AppScanner::Predicate to give
        // the conditional a single type.
        QVERIFY_THROWS_EXCEPTION(CancellationError,
                                 scanner.findOrphans({},
                                                     fromTheStart
                                                         ? AppScanner::Predicate(always)
                                                         : AppScanner::Predicate(inSupportWalk)));
        if (fromTheStart)
            QCOMPARE(fileManager->reads, 0);
        else
            QCOMPARE(fileManager->walks.last(), support);
    }
};

// The included moc output supplies the meta-object code for this test class.
KORVANE_TEST_MAIN(OrphanFinderTest)
#include "tst_orphanfinder.moc"
