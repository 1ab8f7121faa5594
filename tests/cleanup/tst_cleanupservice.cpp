/*
 * Checks how the cleanup service turns an app's list of file candidates into a session of history
 * items, each with a status, an optional place in the Trash and an optional message. Each test
 * builds real files and links under a temporary folder in the home directory and picks the
 * provider the service uses: none (the file manager's own move), a recording fake driven by a
 * ProviderScript, or the real Finder or workspace provider. It then runs cleanup or
 * cleanupWithFinderFallback and compares statuses, reported places, messages and the requests each
 * provider received. init clears the Trash and makes a fresh tree before every test. cleanup then
 * compares the contents of every file against the snapshot taken through file() or
 * allFileContents(), so any test that registered files also proves that nothing was lost or
 * copied.
 */
#include "FailingFileManager.h"
#include "FakeTrashProviders.h"
#include "KorvaneTestMain.h"
#include "SampleRecords.h"
#include "TreeBuilder.h"
#include "cleanup/CleanupRun.h"
#include "cleanup/CleanupService.h"
#include "cleanup/FinderTrashProvider.h"
#include "cleanup/WorkspaceRecycleTrashProvider.h"

#include <QDirIterator>
#include <QTemporaryDir>

using Status = CleanupItemStatus;

// Qt Test runs init before each private slot and cleanup after it. A slot with a matching _data
// slot runs once per row that the _data slot adds.
class CleanupServiceTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void emptyListCallsNoProvider();
    // Supplies one boolean row per route: the file manager moving items one at a time, or the
    // Finder provider taking them in one request.
    void realMovesOneByOneAndInOneRequest_data();
    void realMovesOneByOneAndInOneRequest();
    void firstRuleThatHoldsDecides();
    void missingContainerIsNeverListed();
    void finderRunWithoutFinderProvider();
    void listRequestLeavesAnAppBundleInPlace();
    void failedListRequestAfterSomeMoves();
    void fullDiskAccessHintForRefusedMove();
    void failureTextHints_data();
    void failureTextHints();
    void containerOutcomes_data();
    void containerOutcomes();
    void containerListingFails();
    void itemsFollowInputOrder();
    void faultMatrix_data();
    void faultMatrix();
    void itemsInTheTrashStayThere_data();
    void itemsInTheTrashStayThere();
    void theTrashIsWhereItReallyLies_data();
    void theTrashIsWhereItReallyLies();

private:
    // A file whose content names it, so the Trash check can tell where each file went.
    QString file(const QString &relative);
    // Defaults to the caches category, which goes through the plain move path rather than the
    // container path.
    FileCandidate candidate(const QString &relative, CandidateCategory category = CandidateCategory::caches);
    // The Trash is always looked up under the current home, so it sits beside m_root and is the
    // same folder the providers move into.
    QString trashPath() const { return QDir::homePath() + "/.Trash"; }
    // Contents of every regular file under the tree and the Trash, sorted.
    QStringList allFileContents() const;

    // QTemporaryDir deletes its folder when destroyed, so replacing it in init discards the
    // previous test's tree.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<TreeBuilder> m_tree;
    // Sorted expected file contents. When it is empty, cleanup() checks nothing.
    QStringList m_contentsBefore;
};

namespace {

// Expected when a container holds nothing that could be moved, for example only the metadata file
// or only a link.
const QString alreadyEmpty = QStringLiteral("Container was already empty; macOS keeps the container folder.");
const QString contentsMoved =
    QStringLiteral("Container contents moved to Trash; macOS keeps the empty container folder.");
// Begins with a space because it is appended directly after the failure text, with no separator.
const QString adminHint =
    QStringLiteral(" This app is owned by root/admin. macOS may require Finder approval or password to move it to Trash.");
const QString fullDiskAccessHint =
    QStringLiteral(" If Full Disk Access was just enabled, quit and reopen Korvane, then retry.");

// Counts the folder listings a run makes.
class ListingFileManager : public FailingFileManager {
public:
    // Mutable because contentsOfDirectory is const but still has to record each call.
    mutable QStringList listed;
    QStringList contentsOfDirectory(const QString &path, Listing listing) const override
    {
        // Recorded before delegating, so a listing that goes on to fail is still counted.
        listed.append(path);
        return FailingFileManager::contentsOfDirectory(path, listing);
    }
};

// Keeps session order, so comparing the result against a list checks both the statuses and their
// order.
QList<Status> statuses(const CleanupSession &session)
{
    QList<Status> result;
    for (const CleanupHistoryItem &item : session.items())
        result.append(item.status());
    return result;
}

} // namespace

void CleanupServiceTest::init()
{
    // Handles a Trash that an earlier test left as a plain file or a link; removeRecursively below
    // handles a real folder.
    QFile::remove(trashPath()); // a Trash that a test made a file or a link
    QDir(trashPath()).removeRecursively();
    // The XXXXXX is replaced with a unique suffix, so each test gets its own tree under the same
    // home as the Trash.
    m_root = std::make_unique<QTemporaryDir>(QDir::homePath() + "/case-XXXXXX");
    m_tree = std::make_unique<TreeBuilder>(m_root->path());
    // Cleared so that cleanup() only checks tests that register files.
    m_contentsBefore.clear();
}

// Nothing is ever removed: every file is still in the tree or in the Trash, and the
// Trash holds nothing else.
void CleanupServiceTest::cleanup()
{
    // A QCOMPARE that fails here fails the test that has just run.
    if (!m_contentsBefore.isEmpty())
        QCOMPARE(allFileContents(), m_contentsBefore);
}

QString CleanupServiceTest::file(const QString &relative)
{
    // The content is the relative path itself; for example file("Library/Caches/e") holds the
    // bytes "Library/Caches/e". This lets allFileContents show where every file ended up.
    const QString path = m_tree->file(relative, relative.toUtf8());
    m_contentsBefore.append(relative);
    // Kept sorted so that it can be compared directly with the sorted output of allFileContents.
    m_contentsBefore.sort();
    return path;
}

FileCandidate CleanupServiceTest::candidate(const QString &relative, CandidateCategory category)
{
    // Every candidate built here declares 100 bytes. This is why a plain move adds exactly 100 to
    // totalMovedBytes.
    return SampleRecords::candidate(m_tree->path(relative), 100, category);
}

QStringList CleanupServiceTest::allFileContents() const
{
    QStringList contents;
    for (const QString &root : {m_root->path(), trashPath()}) {
        // Hidden and System bring in dot files such as the container metadata file; Subdirectories
        // walks the whole tree.
        QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // Links are skipped so that a link to a file is not counted a second time and a
            // dangling link is never read.
            if (!info.isSymLink())
                contents.append(QString::fromUtf8(FileManager::defaultManager()->contentsOfFile(info.filePath())));
        }
    }
    contents.sort();
    return contents;
}

// With no candidates, both entry points must still return a session for the app with ordered
// timestamps, and must call no provider at all.
void CleanupServiceTest::emptyListCallsNoProvider()
{
    auto provider = std::make_shared<RecordingBatchProvider>();
    auto finder = std::make_shared<RecordingProvider>();
    const CleanupService service(FileManager::defaultManager(), provider, finder);
    const AppRecord app = SampleRecords::app();
    // Both calls run before the loop, so neither can reach a provider either.
    for (const CleanupSession &session : {service.cleanup(app, {}), service.cleanupWithFinderFallback(app, {})}) {
        QVERIFY(session.items().isEmpty());
        QCOMPARE(session.app(), app);
        QVERIFY(session.startedAt() <= session.completedAt());
    }
    QVERIFY(provider->requests.isEmpty());
    QVERIFY(finder->calls.isEmpty());
}

void CleanupServiceTest::realMovesOneByOneAndInOneRequest_data()
{
    QTest::addColumn<bool>("throughFinder");
    QTest::newRow("file manager, one by one") << false;
    QTest::newRow("Finder script, one request") << true;
}

// Real files in the temporary home, moved by the real stand-ins.
void CleanupServiceTest::realMovesOneByOneAndInOneRequest()
{
    QFETCH(bool, throughFinder);
    // The saved-state candidate below is never created, so it must come out as skippedMissing.
    file("Library/Preferences/com.foo.Foo.plist");
    file("Library/Caches/com.foo.Foo/Cache.db");
    file("Library/Containers/com.foo.Foo/Data/Library/Prefs.plist");
    file("Library/Containers/com.foo.Foo/.hidden");
    file("Library/Containers/com.foo.Foo/.com.apple.containermanagerd.metadata.plist");
    file("Library/Logs/Foo/keep.log");
    // The list mixes a file, a folder, a container, a system path that must be blocked and a
    // missing item. The statuses below follow this order one to one.
    const QList<FileCandidate> candidates{
        candidate("Library/Preferences/com.foo.Foo.plist", CandidateCategory::preferences),
        candidate("Library/Caches/com.foo.Foo"),
        candidate("Library/Containers/com.foo.Foo", CandidateCategory::containers),
        SampleRecords::candidate("/System/Library/Foo"),
        candidate("Library/Saved Application State/com.foo.Foo.savedState", CandidateCategory::savedState),
    };
    const auto fileManager = FileManager::defaultManager();
    // On the Finder route the batch provider is null, and only the Finder provider (built with 8)
    // does the moving. The other route passes no provider at all, so the file manager moves each
    // item itself.
    const CleanupService service = throughFinder
        ? CleanupService(fileManager, nullptr, std::make_shared<FinderTrashProvider>(fileManager, 8))
        : CleanupService(fileManager);
    const CleanupSession session = throughFinder ? service.cleanupWithFinderFallback(SampleRecords::app(), candidates)
                                                 : service.cleanup(SampleRecords::app(), candidates);

    QCOMPARE(statuses(session), (QList<Status>{Status::movedToTrash, Status::movedToTrash, Status::emptiedToTrash,
                                               Status::skippedBlocked, Status::skippedMissing}));
    const QList<CleanupHistoryItem> &items = session.items();
    for (int i = 0; i < items.size(); ++i) {
        QCOMPARE(items[i].originalURL(), candidates[i].url());
        QCOMPARE(items[i].candidate().url(), candidates[i].url());
    }
    // Plain items keep their own names in the Trash because nothing else there has the same name.
    QCOMPARE(items[0].trashedURL(), QUrl::fromLocalFile(trashPath() + "/com.foo.Foo.plist"));
    QCOMPARE(items[1].trashedURL(), QUrl::fromLocalFile(trashPath() + "/com.foo.Foo"));
    // A container reports the Trash folder itself, with a trailing slash, because only its
    // children went there.
    QCOMPARE(items[2].trashedURL(), QUrl::fromLocalFile(trashPath() + "/"));
    QCOMPARE(items[2].errorMessage(), contentsMoved);
    // The container's size is recomputed from what it held, not taken from the 100 it was given.
    // So the total is 100 + 100 + that size.
    QVERIFY(items[2].candidate().sizeBytes() > 0);
    QCOMPARE(session.totalMovedBytes(), 100 + 100 + items[2].candidate().sizeBytes());
    // Only the container carries a message, and that message is an informational one.
    for (int i : {0, 1, 3, 4})
        QCOMPARE(items[i].errorMessage(), std::nullopt);

    // The container folder and its metadata file stay; the rest of it is in the Trash.
    QVERIFY(QFileInfo::exists(m_tree->path("Library/Containers/com.foo.Foo/.com.apple.containermanagerd.metadata.plist")));
    QVERIFY(QFileInfo::exists(trashPath() + "/Data/Library/Prefs.plist"));
    QVERIFY(QFileInfo::exists(trashPath() + "/.hidden"));
    QVERIFY(QFileInfo::exists(m_tree->path("Library/Logs/Foo/keep.log")));
}

void CleanupServiceTest::firstRuleThatHoldsDecides()
{
    const QString blocked = file("Library/Caches/blocked");
    file("Library/Caches/plain");
    auto provider = std::make_shared<RecordingBatchProvider>();
    const CleanupService service(FileManager::defaultManager(), provider);
    // Built directly with its flags. The test expects it to be blocked even though the file exists
    // inside the tree.
    FileCandidate blockedCandidate(QUrl::fromLocalFile(blocked), CandidateCategory::caches, Confidence::high,
                                   Evidence("Scanner", "r", "v"), 1, std::nullopt, true, false);
    // The system path does not exist either, yet it is expected as skippedBlocked rather than
    // skippedMissing. So the blocked rule is checked before the missing rule.
    const CleanupSession session = service.cleanup(
        SampleRecords::app(), {SampleRecords::candidate("/System/Library/Korvane missing item"), blockedCandidate,
                               candidate("Library/Caches/plain"), candidate("Library/Caches/absent")});
    QCOMPARE(statuses(session),
             (QList<Status>{Status::skippedBlocked, Status::skippedBlocked, Status::movedToTrash, Status::skippedMissing}));
    for (int i : {0, 1, 3}) {
        QCOMPARE(session.items()[i].errorMessage(), std::nullopt);
        QCOMPARE(session.items()[i].trashedURL(), std::nullopt);
    }
    // Only the one movable item reaches the provider, alone in a single request.
    QCOMPARE(provider->requests, (QList<QList<QUrl>>{{QUrl::fromLocalFile(m_tree->path("Library/Caches/plain"))}}));
    QVERIFY(QFileInfo::exists(blocked));
}

void CleanupServiceTest::missingContainerIsNeverListed()
{
    // Records every listing, so the test can show that a container that does not exist is never
    // listed.
    auto fileManager = std::make_shared<ListingFileManager>();
    auto provider = std::make_shared<RecordingBatchProvider>();
    const CleanupService service(fileManager, provider);
    const CleanupSession session = service.cleanup(
        SampleRecords::app(), {candidate("Library/Containers/com.gone.Gone", CandidateCategory::containers)});
    QCOMPARE(statuses(session), QList<Status>{Status::skippedMissing});
    QVERIFY(fileManager->listed.isEmpty());
    QVERIFY(provider->requests.isEmpty());
}

void CleanupServiceTest::finderRunWithoutFinderProvider()
{
    file("Library/Caches/com.foo.Foo/db");
    file("Library/Containers/com.foo.Foo/Data/x");
    auto direct = std::make_shared<RecordingBatchProvider>();
    // Only a direct provider is given, with no Finder provider, so the Finder route has nothing to
    // move with.
    const CleanupService service(FileManager::defaultManager(), direct);
    const CleanupSession session = service.cleanupWithFinderFallback(
        SampleRecords::app(), {candidate("Library/Caches/com.foo.Foo"),
                               candidate("Library/Containers/com.foo.Foo", CandidateCategory::containers),
                               SampleRecords::candidate("/System/Library/Foo"), candidate("Library/Caches/gone")});
    // Movable items fail with the fixed text, while blocked and missing items keep their usual
    // statuses.
    QCOMPARE(statuses(session), (QList<Status>{Status::failed, Status::failed, Status::skippedBlocked, Status::skippedMissing}));
    for (int i : {0, 1})
        QCOMPARE(session.items()[i].errorMessage(), "Finder recovery is not available for this build.");
    QVERIFY(direct->requests.isEmpty());
    // Nothing moved, and init removed the Trash, so the Trash was never created.
    QVERIFY(!QFileInfo::exists(trashPath()));
}

void CleanupServiceTest::listRequestLeavesAnAppBundleInPlace()
{
    const QString bundle = m_tree->folder("Applications/Foo Tool.app");
    file("Applications/Foo Tool.app/Contents/Info.plist");
    auto provider = std::make_shared<RecordingBatchProvider>();
    // The fake returns no entry for the bundle, so the service learns only that the bundle stayed
    // in place.
    provider->script.leaveInPlace = {QUrl::fromLocalFile(bundle)};
    const CleanupService service(FileManager::defaultManager(), provider);
    const CleanupSession session =
        service.cleanup(SampleRecords::app(), {candidate("Applications/Foo Tool.app", CandidateCategory::appBundle)});
    QCOMPARE(statuses(session), QList<Status>{Status::failed});
    // The bundle is in the appBundle category, so the admin hint is appended to the not-moved
    // text.
    QCOMPARE(session.items()[0].errorMessage(), "Foo Tool.app was not moved to Trash." + adminHint);
    QCOMPARE(session.items()[0].trashedURL(), std::nullopt);

    // The error that lies behind the "was not moved" text has a fixed domain and code.
    const PlatformError error = CleanupRun::notMovedError(candidate("Applications/Foo Tool.app"));
    QCOMPARE(error.domain(), "Korvane.CleanupService");
    QCOMPARE(error.code(), 1);
}

void CleanupServiceTest::failedListRequestAfterSomeMoves()
{
    file("Library/Caches/found.db");
    file("Library/Caches/renamed.db");
    file("Library/Application Support/Foo/refused.db");
    const FileCandidate found = candidate("Library/Caches/found.db");
    const FileCandidate renamed = candidate("Library/Caches/renamed.db");
    const FileCandidate refused = candidate("Library/Application Support/Foo/refused.db");

    auto provider = std::make_shared<RecordingBatchProvider>();
    // The fake moves found.db first and then throws for refused.db, so its map of moves is never
    // returned.
    provider->script.refuse = {refused.url()};
    const CleanupService service(FileManager::defaultManager(), provider);
    const CleanupSession first = service.cleanup(SampleRecords::app(), {found, refused});
    // The item that moved under another name in the Trash is not found there.
    provider->script.renameTo = "renamed.db (moved)";
    const CleanupSession second = service.cleanup(SampleRecords::app(), {renamed, refused});

    // The request threw, yet found.db is still recorded as moved and given its place. The service
    // must therefore find it in the Trash under its own name, not in the provider's reply.
    QCOMPARE(statuses(first), (QList<Status>{Status::movedToTrash, Status::failed}));
    QCOMPARE(first.items()[0].trashedURL(), QUrl::fromLocalFile(trashPath() + "/found.db"));
    // The refused item lies under Application Support, so the full disk access hint follows the
    // error's own text.
    QCOMPARE(first.items()[1].errorMessage(), provider->script.error.localizedDescription() + fullDiskAccessHint);
    QCOMPARE(statuses(second), (QList<Status>{Status::movedToTrash, Status::failed}));
    // The renamed item is still counted as moved, but no place is given, because nothing in the
    // Trash carries its name.
    QCOMPARE(second.items()[0].trashedURL(), std::nullopt);
}

void CleanupServiceTest::fullDiskAccessHintForRefusedMove()
{
    const QString support = m_tree->path("Library/Application Support");
    file("Library/Application Support/Foo/data.db");
    file("Library/Caches/other.db");
    auto fileManager = std::make_shared<FailingFileManager>();
    // Every write under Application Support fails, while the Caches folder stays writable.
    fileManager->refusedWrites = {support};
    const CleanupService service(fileManager); // the file manager's own trash operation
    const CleanupSession session = service.cleanup(
        SampleRecords::app(), {candidate("Library/Application Support/Foo/data.db"), candidate("Library/Caches/other.db")});
    // One failed move does not stop the next item: the cache file still moves.
    QCOMPARE(statuses(session), (QList<Status>{Status::failed, Status::movedToTrash}));
    QCOMPARE(session.items()[0].errorMessage(),
             "“data.db” couldn’t be moved to the Trash: Permission denied." + fullDiskAccessHint);
}

void CleanupServiceTest::failureTextHints_data()
{
    // Rule rows: path, category and the hint that failureText must append to the error text.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("hint");
    // The category travels as an int because the enum is not registered as a metatype here.
    const int caches = int(CandidateCategory::caches);
    // An app bundle gets the admin hint wherever it lies.
    QTest::newRow("app bundle anywhere") << "/Users/me/Apps/Foo.app" << int(CandidateCategory::appBundle) << adminHint;
    // Any category under /Applications/ gets the admin hint. This holds even here, where the path
    // also contains Application Support, so the admin rule wins.
    QTest::newRow("any category under /Applications/") << "/Applications/Foo.app/Contents/Library/Application Support/x"
                                                       << caches << adminHint;
    QTest::newRow("Application Support") << "/Users/me/Library/Application Support/Foo" << caches << fullDiskAccessHint;
    QTest::newRow("computer-wide Application Support") << "/Library/Application Support/Foo" << caches
                                                       << fullDiskAccessHint;
    // Matching is done on the path text as given. With "..", it does not start with
    // /Applications/, so no hint is added.
    QTest::newRow("not standardized") << "/Users/me/../../Applications/Foo.app" << caches << QString();
    // The prefix needs the trailing slash, so /ApplicationsFoo does not match.
    QTest::newRow("Applications without slash") << "/ApplicationsFoo/x" << caches << QString();
    QTest::newRow("plain cache") << "/Users/me/Library/Caches/Foo" << caches << QString();
}

void CleanupServiceTest::failureTextHints()
{
    QFETCH(QString, path);
    QFETCH(int, category);
    QFETCH(QString, hint);
    const FileCandidate item = SampleRecords::candidate(path, 1, CandidateCategory(category));
    const PlatformError error(PlatformError::cocoaDomain, 513, "“x” couldn’t be moved.");
    // The hint, or nothing, is appended to the error's description with no change to that
    // description.
    QCOMPARE(CleanupRun::failureText(item, error), "“x” couldn’t be moved." + hint);
}

void CleanupServiceTest::containerOutcomes_data()
{
    QTest::addColumn<bool>("batch");
    // A name beginning with "@" stands for a link, made under the name that follows the "@".
    QTest::addColumn<QStringList>("children");   // created in the container, in this order
    QTest::addColumn<QStringList>("leftInPlace"); // the provider leaves these in place
    QTest::addColumn<QStringList>("refused");     // the provider fails on these
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("trashFolderReported");

    const QString metadata = ".com.apple.containermanagerd.metadata.plist";
    // Statuses are stored as ints for the same reason categories are.
    const int emptied = int(Status::emptiedToTrash), failed = int(Status::failed);
    const QString error = "“x” couldn’t be moved: Operation not permitted.";
    // Nothing to move: the service makes no request, reports no place and returns the
    // already-empty text.
    QTest::newRow("only the metadata file") << true << QStringList{metadata} << QStringList{} << QStringList{}
                                            << emptied << alreadyEmpty << false;
    // The link is neither moved nor listed as remaining, while data moves and the Trash folder is
    // reported.
    QTest::newRow("symbolic link stays, not remaining") << true << QStringList{"data", "@link"} << QStringList{}
                                                        << QStringList{} << emptied << contentsMoved << true;
    QTest::newRow("only a symbolic link") << false << QStringList{"@link"} << QStringList{} << QStringList{} << emptied
                                          << alreadyEmpty << false;
    // The fake leaves a and c in place. The %remaining placeholder becomes their names in listing
    // order, here "a, c".
    QTest::newRow("list leaves two") << true << QStringList{"a", "b", "c"} << QStringList{"a", "c"} << QStringList{}
                                     << failed << "Some container contents could not be moved to Trash: %remaining" << false;
    // reportLocations is false, so every child moves but the fake reports no place. The service
    // then reports no Trash folder.
    QTest::newRow("list moves all, reports no place") << true << QStringList{"a"} << QStringList{} << QStringList{}
                                                      << emptied << contentsMoved << false;
    // b is refused, so the request throws after a has moved. The message wraps the script's error.
    QTest::newRow("list fails, some remain") << true << QStringList{"a", "b"} << QStringList{} << QStringList{"b"}
                                             << failed << "Could not move container contents to Trash: " + error << false;
    // b fails, so c is never requested. The expected calls below stop at the first refused child.
    QTest::newRow("one by one, first error ends the moves") << false << QStringList{"a", "b", "c"} << QStringList{}
                                                            << QStringList{"b"} << failed
                                                            << "Could not move container contents to Trash: " + error
                                                            << false;
    QTest::newRow("one by one, all moved") << false << QStringList{"a", "b"} << QStringList{} << QStringList{}
                                           << emptied << contentsMoved << true;
}

void CleanupServiceTest::containerOutcomes()
{
    QFETCH(bool, batch);
    QFETCH(QStringList, children);
    QFETCH(QStringList, leftInPlace);
    QFETCH(QStringList, refused);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, trashFolderReported);

    const QString metadata = ".com.apple.containermanagerd.metadata.plist";
    // A group container folder, handled like a container: its children are moved and the folder
    // itself stays.
    const QString container = m_tree->folder("Library/Group Containers/group.foo");
    for (const QString &child : children) {
        // The link points at "outside", which is only created as a file after the listing below.
        if (child.startsWith('@'))
            m_tree->link("Library/Group Containers/group.foo/" + child.mid(1), m_tree->path("outside"));
        else
            file("Library/Group Containers/group.foo/" + child);
    }
    // The children the provider must get, and the names left in place, in listing order.
    QList<QUrl> childURLs;
    QStringList remainingNames;
    // Uses the real listing, hidden files included, so the expected request order matches the
    // order in which the service meets the children.
    for (const QString &path : FileManager::defaultManager()->contentsOfDirectory(container, FileManager::Listing::IncludeHidden)) {
        const QString name = QFileInfo(path).fileName();
        // Links are left out because the listed name "link" never equals "@link" in children. So
        // children {"data", "@link"} give only data.
        if (children.contains(name) && name != metadata)
            childURLs.append(QUrl::fromLocalFile(path));
        if (leftInPlace.contains(name))
            remainingNames.append(name);
    }
    message.replace("%remaining", remainingNames.join(", "));
    // Registered so that the link target takes part in the final content check.
    file("outside");
    ProviderScript script;
    for (const QString &child : leftInPlace)
        script.leaveInPlace.insert(QUrl::fromLocalFile(container + "/" + child));
    for (const QString &child : refused)
        script.refuse.insert(QUrl::fromLocalFile(container + "/" + child));
    std::shared_ptr<TrashProviding> provider;
    if (batch) {
        auto recording = std::make_shared<RecordingBatchProvider>();
        recording->script = script;
        // When false, the fake drops every location from its reply.
        recording->reportLocations = trashFolderReported;
        provider = recording;
    } else {
        auto recording = std::make_shared<RecordingProvider>();
        recording->script = script;
        provider = recording;
    }
    const CleanupService service(FileManager::defaultManager(), provider);
    // The 777 bytes given here are replaced by the recomputed size checked below.
    const FileCandidate candidate = SampleRecords::candidate(container, 777, CandidateCategory::groupContainers);
    const CleanupSession session = service.cleanup(SampleRecords::app(), {candidate});

    QCOMPARE(session.items().size(), 1);
    const CleanupHistoryItem &item = session.items().first();
    QCOMPARE(int(item.status()), status);
    QCOMPARE(item.errorMessage(), message);
    QCOMPARE(item.originalURL(), candidate.url());
    // A reported place is always the Trash folder with a trailing slash.
    QCOMPARE(item.trashedURL(), trashFolderReported ? std::optional(QUrl::fromLocalFile(trashPath() + "/")) : std::nullopt);
    // The container folder itself remains in every row.
    QVERIFY(QFileInfo(container).isDir());
    // The size counts every movable child listed, whether it moved or not. So "list leaves two"
    // with a, b and c expects 3 × 4096 = 12288.
    if (message == alreadyEmpty)
        QCOMPARE(item.candidate().sizeBytes(), 0);
    else
        QCOMPARE(item.candidate().sizeBytes(), qint64(childURLs.size()) * 4096); // one block per small file
    QCOMPARE(item.candidate().id(), candidate.id());

    // A batch provider gets exactly one request holding all movable children, or no request when
    // there are none.
    if (auto *recording = dynamic_cast<RecordingBatchProvider *>(provider.get()))
        QCOMPARE(recording->requests, childURLs.isEmpty() ? QList<QList<QUrl>>{} : QList<QList<QUrl>>{childURLs});
    if (auto *recording = dynamic_cast<RecordingProvider *>(provider.get())) {
        // One request per child in listing order, up to the first error.
        QList<QUrl> expectedCalls;
        for (const QUrl &child : childURLs) {
            expectedCalls.append(child);
            if (script.refuse.contains(child))
                break;
        }
        QCOMPARE(recording->calls, expectedCalls);
    }
    // Every link is still a link in the container afterwards.
    for (const QString &child : children) {
        if (child.startsWith('@'))
            QVERIFY(QFileInfo(container + "/" + child.mid(1)).isSymLink());
    }
}

void CleanupServiceTest::containerListingFails()
{
    const QString container = m_tree->folder("Library/Containers/com.foo.Foo");
    file("Library/Containers/com.foo.Foo/data");
    auto fileManager = std::make_shared<FailingFileManager>();
    // Reading the container fails, so its contents cannot be listed.
    fileManager->refusedReads = {container};
    auto provider = std::make_shared<RecordingBatchProvider>();
    const CleanupService service(fileManager, provider);
    const FileCandidate candidate = SampleRecords::candidate(container, 555, CandidateCategory::containers);
    const CleanupSession session = service.cleanup(SampleRecords::app(), {candidate});
    QCOMPARE(session.items().size(), 1);
    const CleanupHistoryItem &item = session.items().first();
    QCOMPARE(item.status(), Status::failed);
    // The listing error is wrapped in a fixed prefix, and the candidate, including its 555 bytes,
    // is returned unchanged.
    QCOMPARE(item.errorMessage(), "Could not inspect container contents: “com.foo.Foo” couldn’t be opened: Permission denied.");
    QCOMPARE(item.candidate(), candidate);
    QVERIFY(provider->requests.isEmpty());
}

void CleanupServiceTest::itemsFollowInputOrder()
{
    file("Library/Logs/a.log");
    file("Library/Containers/com.foo.Foo/Data/b");
    file("Library/Containers/com.foo.Foo/Data/Library/Caches/c");
    file("Library/Group Containers/group.foo/d");
    file("Library/Caches/e");
    const QList<FileCandidate> candidates{
        candidate("Library/Logs/a.log", CandidateCategory::logs),
        candidate("Library/Containers/com.foo.Foo/Data/Library/Caches"), // a cache inside a container
        SampleRecords::candidate("/System/Library/x"),
        candidate("Library/Group Containers/group.foo", CandidateCategory::groupContainers),
        candidate("Library/Caches/e"),
    };
    auto provider = std::make_shared<RecordingBatchProvider>();
    const CleanupService service(FileManager::defaultManager(), provider);
    const CleanupSession session = service.cleanup(SampleRecords::app(), candidates);

    // Each status sits at its candidate's index, although the requests below run in a different
    // order.
    QCOMPARE(statuses(session), (QList<Status>{Status::movedToTrash, Status::emptiedToTrash, Status::skippedBlocked,
                                               Status::emptiedToTrash, Status::movedToTrash}));
    for (int i = 0; i < candidates.size(); ++i)
        QCOMPARE(session.items()[i].candidate().url(), candidates[i].url());
    // Containers first, one request each, then one request for the queue in input order.
    QCOMPARE(provider->requests,
             (QList<QList<QUrl>>{{QUrl::fromLocalFile(m_tree->path("Library/Containers/com.foo.Foo/Data/Library/Caches/c"))},
                                 {QUrl::fromLocalFile(m_tree->path("Library/Group Containers/group.foo/d"))},
                                 {candidates[0].url(), candidates[4].url()}}));
    // Only the emptied cache folder's child moved; the folder itself is still a directory.
    QVERIFY(QFileInfo(m_tree->path("Library/Containers/com.foo.Foo/Data/Library/Caches")).isDir());
}


namespace {

// Which real provider a row uses. fileManager passes none, so the service uses the file manager's
// own move.
enum class Provider { fileManager, finder, workspace };

// One expected outcome: the status, and the place in the Trash (relative to it; empty for
// none) or a text the message must contain.
struct Outcome {
    Status status;
    QString trashed = {};
    QString message = {};
};

} // namespace

// Needed so that QFETCH and addColumn can carry these types.
Q_DECLARE_METATYPE(Provider)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(QList<Outcome>)

// A name of exactly 255 bytes with the extension ".txt".
static QString longName()
{
    // 251 + 4 ASCII characters give the 255 bytes.
    return QString(251, QLatin1Char('n')) + ".txt";
}

void CleanupServiceTest::faultMatrix_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<QList<Outcome>>("outcomes");
    const QList<std::pair<const char *, Provider>> providers{
        {"file manager", Provider::fileManager}, {"Finder", Provider::finder}, {"workspace", Provider::workspace}};
    for (const auto &[name, provider] : providers) {
        // The structured bindings are copied through init-captures so that the lambda can use
        // them. It returns the row so the outcomes can be streamed after it.
        const auto row = [&, name = name, provider = provider](const char *fixture) -> QTestData & {
            return QTest::addRow("%s, %s", fixture, name) << QString::fromLatin1(fixture) << provider;
        };
        // A container that is a link is moved as the link; its target is never listed.
        row("linked containers") << QList<Outcome>{{Status::movedToTrash, "com.foo.Foo"},
                                                    {Status::movedToTrash, "Caches"}};
        // A Trash that is a file or a dangling link stops every move. The message names the Trash
        // path and the cause.
        for (const char *fixture : {"Trash is a file", "Trash is a dangling link"}) {
            const QString cause = QString::fromLatin1(fixture).endsWith("file") ? "Not a directory"
                                                                                 : "No such file or directory";
            row(fixture) << QList<Outcome>{{Status::failed, {}, "The Trash folder “" + trashPath() + "” can’t be used: " + cause + "."}};
        }
        // Finder tells no locations: a new entry of the Trash is an item's only when no other
        // item of the request may have been given its name, and after a failed request (the
        // inner item went with its folder) an inference by name never names another item.
        const bool knowsNames = provider != Provider::finder;
        row("same names") << QList<Outcome>{{Status::movedToTrash, "Same"},
                                             {Status::movedToTrash, knowsNames ? "Same 2" : ""},
                                             {Status::movedToTrash, "Dir"},
                                             {Status::movedToTrash, "Dir/inner"}};
        // An older "Same" already takes the plain name, so the new ones become "Same 2" and "Same
        // 3".
        row("same names, one already in the Trash")
            << QList<Outcome>{{Status::movedToTrash, knowsNames ? "Same 2" : ""},
                              {Status::movedToTrash, knowsNames ? "Same 3" : ""}};
        // Adding " 2" to the 255-byte name would go over 255 bytes. The base is cut to 249 'n',
        // and 249 + 6 = 255.
        row("255-byte name taken") << QList<Outcome>{{Status::movedToTrash, QString(249, QLatin1Char('n')) + " 2.txt"}};
    }
}

// Real files in the temporary home through each real provider. After each run every
// chosen item is once at its path or in the Trash, nothing else moved (see cleanup()),
// and each reported place in the Trash holds that very item.
void CleanupServiceTest::faultMatrix()
{
    QFETCH(QString, fixture);
    QFETCH(Provider, provider);
    QFETCH(QList<Outcome>, outcomes);
    QList<FileCandidate> candidates;
    QStringList untouched; // files that must stay where they are
    if (fixture == "linked containers") {
        // The link targets' files must stay where they are, because only the links may move.
        untouched << file("outside/Foo/secret") << file("outside/Bar/Caches/cache.db");
        m_tree->link("Library/Containers/com.foo.Foo", m_tree->path("outside/Foo"));
        m_tree->folder("Library/Containers/com.bar.Bar/Data/Library");
        m_tree->link("Library/Containers/com.bar.Bar/Data/Library/Caches", m_tree->path("outside/Bar/Caches"));
        candidates << candidate("Library/Containers/com.foo.Foo", CandidateCategory::containers)
                   << candidate("Library/Containers/com.bar.Bar/Data/Library/Caches");
    } else if (fixture.startsWith("Trash is")) {
        untouched << file("Library/Caches/cache.db");
        if (fixture.endsWith("file"))
            TreeBuilder(QDir::homePath()).file(".Trash", "not a folder");
        else
            QVERIFY(QFile::link(m_tree->path("missing"), trashPath()));
        candidates << candidate("Library/Caches/cache.db");
    } else if (fixture.startsWith("same names")) {
        // The older "Same" is given other content, so it cannot be mistaken for a moved one.
        if (fixture.endsWith("Trash"))
            TreeBuilder(trashPath()).file("Same", "old Same");
        file("a/Same");
        file("b/Same");
        candidates << candidate("a/Same") << candidate("b/Same");
        if (!fixture.endsWith("Trash")) {
            file("c/Dir/inner");
            candidates << candidate("c/Dir") << candidate("c/Dir/inner");
        }
    } else {
        TreeBuilder(trashPath()).file(longName(), "old");
        file(longName());
        candidates << candidate(longName());
    }
    // Taken from disk after setup, replacing the list built by file(), so files that already sat
    // in the Trash are counted too.
    m_contentsBefore = allFileContents();

    const auto fileManager = FileManager::defaultManager();
    std::shared_ptr<TrashProviding> trashProvider;
    switch (provider) {
    case Provider::fileManager:
        break;
    case Provider::finder:
        trashProvider = std::make_shared<FinderTrashProvider>(fileManager, 8);
        break;
    case Provider::workspace:
        trashProvider = std::make_shared<WorkspaceRecycleTrashProvider>(Workspace::sharedWorkspace(), fileManager);
        break;
    }
    // For the file manager row, trashProvider stays null.
    const CleanupSession session = CleanupService(fileManager, trashProvider).cleanup(SampleRecords::app(), candidates);

    QCOMPARE(session.items().size(), outcomes.size());
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        const CleanupHistoryItem &item = session.items()[i];
        const QString original = candidates[i].url().toLocalFile();
        QCOMPARE(item.status(), outcomes[i].status);
        // An empty expected text matches any message, including none, since every string contains
        // the empty string.
        QVERIFY2(item.errorMessage().value_or(QString()).contains(outcomes[i].message),
                 qPrintable(item.errorMessage().value_or("(none)")));
        const bool moved = item.status() == Status::movedToTrash;
        // exists() follows links, so a moved-away dangling link also needs isSymLink. The item
        // must be gone exactly when it moved.
        QCOMPARE(QFileInfo(original).exists() || QFileInfo(original).isSymLink(), !moved);
        QCOMPARE(item.trashedURL().has_value(), !outcomes[i].trashed.isEmpty());
        if (!item.trashedURL())
            continue;
        const QString trashed = item.trashedURL()->toLocalFile();
        // cleanPath drops a trailing slash, so the place compares with a plain path under the
        // Trash.
        QCOMPARE(QDir::cleanPath(trashed), trashPath() + "/" + outcomes[i].trashed);
        // The place holds this item: a file names its original path, a link is a link.
        const QFileInfo info(QDir::cleanPath(trashed));
        // A link must keep its name. A file must hold its original relative path. A folder must
        // still contain inner.
        if (info.isSymLink())
            QVERIFY(QFileInfo(original).fileName() == info.fileName());
        else if (info.isFile())
            QCOMPARE(fileManager->contentsOfFile(trashed), original.mid(m_tree->root().size() + 1).toUtf8());
        else
            QVERIFY(QFileInfo(trashed + "/inner").isFile());
    }
    // The targets reached through links must still be regular files where they were.
    for (const QString &path : std::as_const(untouched))
        QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
}

void CleanupServiceTest::itemsInTheTrashStayThere_data()
{
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<bool>("throughFinder");
    QTest::newRow("file manager") << Provider::fileManager << false;
    QTest::newRow("workspace") << Provider::workspace << false;
    // Only this row goes through cleanupWithFinderFallback, with the Finder provider as the
    // fallback.
    QTest::newRow("Finder run") << Provider::finder << true;
}

// A trashed application and items at any depth below the Trash are recorded as moved
// where they lie; no provider is asked about them and nothing in the Trash is renamed.
void CleanupServiceTest::itemsInTheTrashStayThere()
{
    QFETCH(Provider, provider);
    QFETCH(bool, throughFinder);
    const TreeBuilder trash(trashPath());
    // Each file holds its own path, so the final content check can find it.
    trash.file("Tool.app/Contents/Info.plist", "Tool.app/Contents/Info.plist");
    trash.file("Data/Documents/note.txt", "Data/Documents/note.txt");
    trash.file("Old/inner.txt", "Old/inner.txt");
    file("Library/Preferences/com.foo.Tool.plist");
    const auto fileManager = FileManager::defaultManager();
    // Gone.app does not exist, so it is skippedMissing. The preferences file outside the Trash is
    // the only one that moves.
    const QList<FileCandidate> candidates{
        SampleRecords::candidate(trashPath() + "/Tool.app", 20480, CandidateCategory::appBundle),
        SampleRecords::candidate(trashPath() + "/Data", 4096, CandidateCategory::containers),
        SampleRecords::candidate(trashPath() + "/Old/inner.txt", 4096, CandidateCategory::supportFiles),
        SampleRecords::candidate(trashPath() + "/Gone.app", 0, CandidateCategory::appBundle),
        candidate("Library/Preferences/com.foo.Tool.plist", CandidateCategory::preferences),
    };
    m_contentsBefore = allFileContents();

    std::shared_ptr<TrashProviding> trashProvider;
    if (provider == Provider::workspace)
        trashProvider = std::make_shared<WorkspaceRecycleTrashProvider>(Workspace::sharedWorkspace(), fileManager);
    if (provider == Provider::finder)
        trashProvider = std::make_shared<FinderTrashProvider>(fileManager, 8);
    // On the Finder route the direct provider is null and the Finder provider is the fallback.
    const CleanupService service = throughFinder ? CleanupService(fileManager, nullptr, trashProvider)
                                                 : CleanupService(fileManager, trashProvider);
    const CleanupSession session = throughFinder ? service.cleanupWithFinderFallback(SampleRecords::app(), candidates)
                                                 : service.cleanup(SampleRecords::app(), candidates);

    QCOMPARE(statuses(session), (QList<Status>{Status::movedToTrash, Status::movedToTrash, Status::movedToTrash,
                                               Status::skippedMissing, Status::movedToTrash}));
    for (int i : {0, 1, 2}) {
        // Items already in the Trash are reported where they lie, with no message.
        QCOMPARE(session.items()[i].trashedURL(), candidates[i].url());
        QCOMPARE(session.items()[i].errorMessage(), std::nullopt);
    }
    // 20480 + 4096 + 4096 from the items already in the Trash plus 100 from the moved plist gives
    // 28772. The missing one adds nothing.
    QCOMPARE(session.totalMovedBytes(), 20480 + 4096 + 4096 + 100);
    // Nothing was renamed, and the only new top-level entry is the plist.
    QCOMPARE(QDir(trashPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
             (QStringList{"Data", "Old", "Tool.app", "com.foo.Tool.plist"}));
    QVERIFY(QFileInfo(trashPath() + "/Data/Documents/note.txt").isFile());

    // The one-by-one and the list paths never see them either.
    for (const bool inOneRequest : {false, true}) {
        auto oneByOne = std::make_shared<RecordingProvider>();
        auto batch = std::make_shared<RecordingBatchProvider>();
        // The batch pointer is cast to the base type so that both arms of the conditional have one
        // type.
        const CleanupService recording(fileManager, inOneRequest ? std::shared_ptr<TrashProviding>(batch) : oneByOne);
        QCOMPARE(statuses(recording.cleanup(SampleRecords::app(), candidates.mid(0, 3))),
                 QList<Status>(3, Status::movedToTrash));
        QVERIFY(oneByOne->calls.isEmpty());
        QVERIFY(batch->requests.isEmpty());
    }
}

void CleanupServiceTest::theTrashIsWhereItReallyLies_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<Provider>("provider");
    QTest::addColumn<Outcome>("outcome"); // "=" for the place in the Trash: where it lies
    // The expected refusal for the Trash itself, whichever way it is reached.
    const QString refused = QStringLiteral("The Trash cannot be moved to the Trash.");
    for (const auto &[name, provider] : {std::pair{"file manager", Provider::fileManager},
                                         std::pair{"workspace", Provider::workspace}}) {
        const auto row = [&, name = name, provider = provider](const char *fixture) -> QTestData & {
            return QTest::addRow("%s, %s", fixture, name) << QString::fromLatin1(fixture) << provider;
        };
        row("through a link out of the Trash") << Outcome{Status::movedToTrash, "Beta.app"};
        row("through a link into the Trash") << Outcome{Status::movedToTrash, "="};
        row("Trash a link, the item in its folder") << Outcome{Status::movedToTrash, "="};
        row("Trash a link, through a link out of it") << Outcome{Status::movedToTrash, "Beta.app"};
        row("the Trash") << Outcome{Status::failed, {}, refused};
        row("the Trash, a link") << Outcome{Status::failed, {}, refused};
        row("the folder the Trash links to") << Outcome{Status::failed, {}, refused};
    }
}

// Whether an item lies in the Trash, or is the Trash, is decided where it really lies:
// its folder with links resolved against the Trash folder with links resolved. An item
// reached through a link that leaves the Trash is moved like any other; the bundle ends
// up in the Trash, and one already there is neither renamed nor moved.
void CleanupServiceTest::theTrashIsWhereItReallyLies()
{
    QFETCH(QString, fixture);
    QFETCH(Provider, provider);
    QFETCH(Outcome, outcome);
    // "Trash a link …", "the Trash, a link" and "the folder the Trash links to" make the Trash a
    // link. The other rows keep it a real folder.
    const bool trashIsALink = fixture.startsWith("Trash a link") || fixture.endsWith("link")
        || fixture.endsWith("links to");
    if (trashIsALink)
        QVERIFY(QFile::link(m_tree->folder("Trash elsewhere"), trashPath()));
    const TreeBuilder trash(trashPath());
    QString item;
    QString bundle; // where the bundle's one file must be at the end
    // The item's path passes through a link in the Trash, but the item really lies in Documents.
    // It is expected to move and to end up as Beta.app in the Trash.
    if (fixture.endsWith("out of the Trash") || fixture.endsWith("out of it")) {
        m_tree->file("Documents/Beta.app/Contents/Info.plist", "Beta");
        trash.link("ld", m_tree->path("Documents"));
        item = trashPath() + "/ld/Beta.app";
        bundle = trashPath() + "/Beta.app/Contents/Info.plist";
    } else {
        // In every other row, Old.app already lies in the Trash. It is reached directly, through a
        // link into the Trash, through the folder the Trash links to, or as part of the Trash
        // itself.
        bundle = trash.file("Old.app/Contents/Info.plist", "Old");
        if (fixture.endsWith("into the Trash"))
            item = m_tree->link("tl", trashPath()) + "/Old.app";
        else if (fixture.endsWith("in its folder"))
            item = m_tree->path("Trash elsewhere/Old.app");
        else if (fixture.endsWith("links to"))
            item = m_tree->path("Trash elsewhere");
        else
            item = trashPath();
    }
    // System brings in links, including dangling ones, so the comparison at the end sees every
    // entry.
    const QStringList trashBefore = QDir(trashPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);

    const auto fileManager = FileManager::defaultManager();
    // The file manager row passes no provider.
    const std::shared_ptr<TrashProviding> trashProvider = provider == Provider::workspace
        ? std::make_shared<WorkspaceRecycleTrashProvider>(Workspace::sharedWorkspace(), fileManager)
        : nullptr;
    const FileCandidate candidate = SampleRecords::candidate(item, 4096, CandidateCategory::appBundle);
    const CleanupSession session = CleanupService(fileManager, trashProvider).cleanup(SampleRecords::app(), {candidate});

    const CleanupHistoryItem &result = session.items().first();
    QCOMPARE(result.status(), outcome.status);
    QCOMPARE(result.errorMessage().value_or(QString()), outcome.message);
    // "=" means the item is reported at the path it was given.
    if (outcome.trashed == "=")
        QCOMPARE(result.trashedURL(), candidate.url());
    else if (outcome.trashed.isEmpty())
        QCOMPARE(result.trashedURL(), std::nullopt);
    else
        QCOMPARE(QDir::cleanPath(result.trashedURL().value_or(QUrl()).toLocalFile()), trashPath() + "/" + outcome.trashed);
    // The bundle is where the outcome says, and nowhere else; the Trash stays in its place.
    QVERIFY2(QFileInfo(bundle).isFile(), qPrintable(bundle));
    // Beta.app must have left Documents. In rows without Beta.app this holds trivially.
    QVERIFY(!QFileInfo::exists(m_tree->path("Documents/Beta.app")));
    // The Trash keeps its form: it stays a link when it was one, and a folder otherwise.
    QCOMPARE(QFileInfo(trashPath()).isSymLink(), trashIsALink);
    QStringList trashAfter = trashBefore;
    // Only a real move adds an entry to the Trash.
    if (outcome.trashed == "Beta.app")
        trashAfter.append("Beta.app");
    trashAfter.sort();
    QCOMPARE(QDir(trashPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name), trashAfter);
}

KORVANE_TEST_MAIN(CleanupServiceTest)
#include "tst_cleanupservice.moc"
