/*
 * Tests AdministratorMoveTrashProvider against a temporary tree that holds an Applications folder,
 * a home folder with Library and .Trash, and symbolic links. Most tests inject a FakeMover through
 * the provider's mover factory, so no approval prompt or privileged tool runs. The fake counts
 * factory calls and runs, keeps the moves it was given, moves items itself or leaves them, and
 * answers through PrivilegedTrashMover::movesFromReply. Each test then checks the statuses,
 * messages and trashed URLs of the resulting CleanupSession, and whether a mover was made or run.
 */
#include "FailingFileManager.h"
#include "KorvaneTestMain.h"
#include "SampleRecords.h"
#include "TreeBuilder.h"
#include "cleanup/AdministratorMoveTrashProvider.h"
#include "cleanup/AdministratorTrashErrors.h"
#include "cleanup/PrivilegedTrashMover.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QRegularExpression>

namespace {

using Moves = QList<AdministratorTrashMove>;
using MoveMap = QHash<QUrl, QUrl>;

const FileManager &files()
{
    return *FileManager::defaultManager();
}

void moveLikeTheTool(const AdministratorTrashMove &move)
{
    // Does what a successful tool run does for one move: the item ends up at its planned
    // destination.
    files().moveItem(FileCandidate::standardizedPath(move.sourceURL), FileCandidate::standardizedPath(move.destinationURL));
}

// A mover injected through the factory: counts its uses, keeps the moves it was given
// and acts as `behaviour` says.
struct FakeMover {
    // By default every item is moved and the reply is empty, so the provider must judge each
    // result from the disk.
    std::function<MoveMap(const Moves &)> behaviour = [](const Moves &moves) {
        for (const AdministratorTrashMove &move : moves)
            moveLikeTheTool(move);
        return PrivilegedTrashMover::movesFromReply(moves, {});
    };
    int factoryCalls = 0;
    int runs = 0;
    Moves moves;

    AdministratorTrashMoverFactory factory()
    {
        // Factory calls are counted apart from runs, so a test can tell that no mover was made at
        // all from one that was made but not run.
        return [this] {
            ++factoryCalls;
            return AdministratorTrashMover([this](const Moves &given) {
                ++runs;
                // Only the latest batch is kept, so a test can read the destinations the provider
                // planned.
                moves = given;
                return behaviour(given);
            });
        };
    }
};

struct Expected {
    CleanupItemStatus status;
    // Left empty when the item should carry no error message.
    std::optional<QString> message;
};

} // namespace

class AdministratorMoveTrashProviderTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void noMovableCandidateShowsNoPrompt();
    void validatesEveryCandidate_data();
    void validatesEveryCandidate();
    void systemApplicationIsSkippedWhole();
    void reservesUniqueDestinations();
    void numbersRunOutIntoAUuid();
    void canceledPrompt();
    void missingTool();
    void emptyReplyJudgesEachItemOnDisk();
    void errorReplyWithOneMovedItem();
    void vanishedItemCountsAsMoved();
    void destinationTakenMeanwhileIsNoMove_data();
    void destinationTakenMeanwhileIsNoMove();
    void failureBeforeTheRunFailsEveryMovableItem();
    void trashFolderThatCannotBeCreated();

private:
    FileCandidate candidate(const QString &path, CandidateCategory category = CandidateCategory::appBundle,
                            bool isBlocked = false) const;
    AppRecord app(const QString &bundleIdentifier = QStringLiteral("com.foo.Foo")) const;
    AdministratorMoveTrashProvider provider(FakeMover &mover,
                                            std::shared_ptr<FileManager> fileManager = FileManager::defaultManager()) const;
    void compareItems(const CleanupSession &session, const QList<FileCandidate> &candidates,
                      const QList<Expected> &expected) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TreeBuilder> m_tree;
    QString m_applications;
    QString m_home;
    QString m_trash;
};

void AdministratorMoveTrashProviderTest::init()
{
    // A fresh tree for each test function, since init runs before each one.
    m_dir = std::make_unique<QTemporaryDir>();
    m_tree = std::make_unique<TreeBuilder>(m_dir->path());
    m_applications = m_tree->folder("Applications");
    m_home = m_tree->folder("home");
    m_trash = m_home + "/.Trash";
    m_tree->folder("Applications/Foo.app/Contents");
    m_tree->folder("Applications/Sub/Foo.app/Contents");
    // ".App" in capitals exercises the case-sensitive extension check.
    m_tree->folder("Applications/Tool.App/Contents");
    // The link points at a valid bundle, so only the fact that it is a link can explain its
    // refusal.
    m_tree->link("Applications/Link.app", m_tree->path("Applications/Foo.app"));
    m_tree->folder("home/Applications/Foo.app");
    m_tree->folder("home/Library/Caches/com.foo.Foo");
    m_tree->file("home/Library/Preferences/com.foo.Foo.plist");
    m_tree->link("home/Library/Preferences/linked.plist", m_tree->path("home/Library/Preferences/com.foo.Foo.plist"));
    // Same layout as the Library cache, but outside every allowed folder.
    m_tree->folder("Other/Caches/com.foo.Foo");
}

FileCandidate AdministratorMoveTrashProviderTest::candidate(const QString &path, CandidateCategory category,
                                                            bool isBlocked) const
{
    // Relative paths are taken inside the temporary tree; absolute ones, such as
    // /System/Applications/Foo.app, are used as they stand.
    const QString full = path.startsWith('/') ? path : m_tree->path(path);
    return FileCandidate(QUrl::fromLocalFile(full), category, Confidence::high,
                         Evidence("Scanner", "Matched by name.", "Foo"), 100, std::nullopt, isBlocked, false);
}

AppRecord AdministratorMoveTrashProviderTest::app(const QString &bundleIdentifier) const
{
    return SampleRecords::app(m_applications + "/Foo.app", bundleIdentifier);
}

AdministratorMoveTrashProvider AdministratorMoveTrashProviderTest::provider(FakeMover &mover,
                                                                            std::shared_ptr<FileManager> fileManager) const
{
    // The only allowed Library folder is home/Library. The Trash does not exist yet, so tests can
    // see whether it was prepared.
    return AdministratorMoveTrashProvider(std::move(fileManager), QUrl::fromLocalFile(m_applications),
                                          QUrl::fromLocalFile(m_trash), {QUrl::fromLocalFile(m_home + "/Library")},
                                          mover.factory());
}

void AdministratorMoveTrashProviderTest::compareItems(const CleanupSession &session,
                                                      const QList<FileCandidate> &candidates,
                                                      const QList<Expected> &expected) const
{
    // The session must hold one item per candidate, in the candidates' order.
    QCOMPARE(session.items().size(), candidates.size());
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const CleanupHistoryItem &item = session.items()[i];
        QCOMPARE(item.candidate(), candidates[i]);
        QCOMPARE(item.originalURL(), candidates[i].url());
        QCOMPARE(item.status(), expected[i].status);
        QCOMPARE(item.errorMessage(), expected[i].message);
        // An item that was not moved must carry no trashed URL.
        if (item.status() != CleanupItemStatus::movedToTrash)
            QCOMPARE(item.trashedURL(), std::nullopt);
    }
}

void AdministratorMoveTrashProviderTest::noMovableCandidateShowsNoPrompt()
{
    FakeMover mover;
    // Even an empty candidate list yields a session with the app and ordered start and end times.
    const CleanupSession empty = provider(mover).moveAppBundlesToTrash(app(), {});
    QVERIFY(empty.items().isEmpty());
    QCOMPARE(empty.app(), app());
    QVERIFY(empty.startedAt() <= empty.completedAt());

    // Missing, wrongly cased and blocked candidates: none of them can be moved.
    const QList<FileCandidate> refused{candidate("Applications/Gone.app"), candidate("Applications/Tool.App"),
                                       candidate("Applications/Foo.app", CandidateCategory::appBundle, true)};
    const CleanupSession session = provider(mover).moveAppBundlesToTrash(app(), refused);
    QCOMPARE(session.items().size(), 3);
    // No factory call means no mover was made, and so no approval prompt appeared.
    QCOMPARE(mover.factoryCalls, 0);
    QCOMPARE(mover.runs, 0);
    QVERIFY(!QFileInfo::exists(m_trash)); // nothing was prepared either
}

void AdministratorMoveTrashProviderTest::validatesEveryCandidate_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("category");
    QTest::addColumn<bool>("isBlocked");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const int app = int(CandidateCategory::appBundle), caches = int(CandidateCategory::caches),
              preferences = int(CandidateCategory::preferences);
    const int moved = int(CleanupItemStatus::movedToTrash), failed = int(CleanupItemStatus::failed);
    const QString appsOnly = "Administrator recovery is only available for app bundles in /Applications.";
    const QString related = "Administrator recovery is only available for app bundles in /Applications and selected "
                            "related files in your Library.";
    const QString links = "Administrator recovery will not move symbolic links.";

    QTest::newRow("bundle in /Applications") << "Applications/Foo.app" << app << false << moved << QString();
    QTest::newRow("bundle deeper in /Applications") << "Applications/Sub/Foo.app" << app << false << moved << QString();
    // A URL with a trailing slash still names the bundle and is moved.
    QTest::newRow("bundle URL marked as folder") << "Applications/Foo.app/" << app << false << moved << QString();
    QTest::newRow("related item in Library") << "home/Library/Caches/com.foo.Foo" << caches << false << moved << QString();
    QTest::newRow("blocked") << "Applications/Foo.app" << app << true << int(CleanupItemStatus::skippedBlocked) << QString();
    // An absolute path outside the tree is expected as skippedBlocked rather than as failed.
    QTest::newRow("protected path") << "/System/Applications/Foo.app" << app << false
                                    << int(CleanupItemStatus::skippedBlocked) << QString();
    QTest::newRow("missing") << "Applications/Gone.app" << app << false << int(CleanupItemStatus::skippedMissing) << QString();
    QTest::newRow("extension is case-sensitive") << "Applications/Tool.App" << app << false << failed << appsOnly;
    QTest::newRow("bundle in ~/Applications") << "home/Applications/Foo.app" << app << false << failed << appsOnly;
    // The applications folder itself is refused with the apps-only message.
    QTest::newRow("applications folder itself") << "Applications" << app << false << failed << appsOnly;
    QTest::newRow("symbolic link bundle") << "Applications/Link.app" << app << false << failed << links;
    QTest::newRow("symbolic link in Library") << "home/Library/Preferences/linked.plist" << preferences << false << failed << links;
    QTest::newRow("related item outside Library") << "Other/Caches/com.foo.Foo" << caches << false << failed << related;
    // Library itself is refused, though items below it pass.
    QTest::newRow("Library folder itself") << "home/Library" << caches << false << failed << related;
}

void AdministratorMoveTrashProviderTest::validatesEveryCandidate()
{
    QFETCH(QString, path);
    QFETCH(int, category);
    QFETCH(bool, isBlocked);
    QFETCH(int, status);
    QFETCH(QString, message);
    FakeMover mover;
    const FileCandidate item = candidate(path, CandidateCategory(category), isBlocked);
    const CleanupSession session = provider(mover).moveAppBundlesToTrash(app(), {item});

    const bool isMovable = CleanupItemStatus(status) == CleanupItemStatus::movedToTrash;
    compareItems(session, {item}, {{CleanupItemStatus(status), message.isEmpty() ? std::nullopt : std::optional(message)}});
    QCOMPARE(mover.runs, isMovable ? 1 : 0);
    if (isMovable) {
        const QString name = QFileInfo(FileCandidate::standardizedPath(item.url())).fileName();
        // The trashed URL keeps the item's file name and ends in "/", since the moved item is a
        // folder in every row that expects a move.
        QCOMPARE(session.items()[0].trashedURL(), QUrl::fromLocalFile(m_trash + '/' + name + '/'));
        QVERIFY(QFileInfo::exists(m_trash + '/' + name));
    }
}

void AdministratorMoveTrashProviderTest::systemApplicationIsSkippedWhole()
{
    FakeMover mover;
    const QList<FileCandidate> candidates{candidate("Applications/Foo.app"),
                                          candidate("home/Library/Caches/com.foo.Foo", CandidateCategory::caches)};
    // With this bundle identifier both candidates, including the Library item, are expected as
    // skippedBlocked, and no mover is made.
    const CleanupSession session = provider(mover).moveAppBundlesToTrash(app("com.apple.Foo"), candidates);
    compareItems(session, candidates, {{CleanupItemStatus::skippedBlocked, {}}, {CleanupItemStatus::skippedBlocked, {}}});
    QCOMPARE(mover.factoryCalls, 0);
}

void AdministratorMoveTrashProviderTest::reservesUniqueDestinations()
{
    // The names Foo.app, Foo 2.app and Foo are taken in the Trash beforehand, and two bundles
    // share the name Bar.app.
    m_tree->folder("home/.Trash/Foo.app");
    m_tree->folder("home/.Trash/Foo 2.app");
    m_tree->file("home/.Trash/Foo");
    m_tree->folder("Applications/A/Bar.app");
    m_tree->folder("Applications/B/Bar.app");
    m_tree->file("home/Library/Foo");
    FakeMover mover;
    // Nothing moves, so only the planned destinations are compared.
    mover.behaviour = [](const Moves &moves) { return PrivilegedTrashMover::movesFromReply(moves, {}); };
    const QList<FileCandidate> candidates{candidate("Applications/Foo.app"), candidate("Applications/A/Bar.app"),
                                          candidate("Applications/B/Bar.app"),
                                          candidate("home/Library/Foo", CandidateCategory::supportFiles)};
    provider(mover).moveAppBundlesToTrash(app(), candidates);

    QCOMPARE(mover.runs, 1); // one run for all moves
    QStringList destinations;
    for (const AdministratorTrashMove &move : mover.moves)
        destinations << move.destinationURL.toLocalFile().mid(m_trash.size() + 1);
    // Foo.app skips the taken numbers to "Foo 3.app". The second Bar.app gets "Bar 2.app" because
    // the first one's name is already reserved in this batch. The extensionless Foo gets its
    // number at the end, as "Foo 2".
    QCOMPARE(destinations, (QStringList{"Foo 3.app/", "Bar.app/", "Bar 2.app/", "Foo 2/"}));
    // Planned moves keep the candidates' order and source URLs.
    QCOMPARE(mover.moves[1].sourceURL, candidates[1].url());
}

void AdministratorMoveTrashProviderTest::numbersRunOutIntoAUuid()
{
    m_tree->folder("home/.Trash/Foo.app");
    // With Foo.app and Foo 2.app through Foo 999.app all taken, the expected name swaps the number
    // for an uppercase UUID before the extension.
    for (int n = 2; n <= 999; ++n)
        m_tree->folder(QString("home/.Trash/Foo %1.app").arg(n));
    FakeMover mover;
    provider(mover).moveAppBundlesToTrash(app(), {candidate("Applications/Foo.app")});
    QCOMPARE(mover.moves.size(), 1);
    const QString name = mover.moves[0].destinationURL.toLocalFile().mid(m_trash.size() + 1);
    QVERIFY2(QRegularExpression("^Foo [0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.app/$")
                 .match(name).hasMatch(), qPrintable(name));
}

void AdministratorMoveTrashProviderTest::canceledPrompt()
{
    FakeMover mover;
    // A canceled authorization is expected to become its own message, distinct from a general
    // approval failure.
    mover.behaviour = [](const Moves &) -> MoveMap {
        throw PrivilegedTrashMover::authorizationError(Authorization::errCanceled, "Administrator approval failed.");
    };
    const FileCandidate foo = candidate("Applications/Foo.app");
    compareItems(provider(mover).moveAppBundlesToTrash(app(), {foo}), {foo},
                 {{CleanupItemStatus::failed, "Administrator approval was canceled. Foo was not moved."}});
}

void AdministratorMoveTrashProviderTest::missingTool()
{
    // The real default mover: the test program has no bundle, so no tool is beside it.
    const FileCandidate foo = candidate("Applications/Foo.app");
    // Built without a factory, so the provider uses its real mover. The expected message shows a
    // missing tool reported as a failure of each item.
    AdministratorMoveTrashProvider real(FileManager::defaultManager(), QUrl::fromLocalFile(m_applications),
                                        QUrl::fromLocalFile(m_trash), {QUrl::fromLocalFile(m_home + "/Library")});
    compareItems(real.moveAppBundlesToTrash(app(), {foo}), {foo},
                 {{CleanupItemStatus::failed, "Administrator approval failed. Foo was not moved. Korvane Trash helper "
                                              "is missing from the app bundle."}});
}

void AdministratorMoveTrashProviderTest::emptyReplyJudgesEachItemOnDisk()
{
    FakeMover mover;
    mover.behaviour = [](const Moves &moves) { // moves only the first item and says nothing
        moveLikeTheTool(moves[0]);
        return PrivilegedTrashMover::movesFromReply(moves, {});
    };
    const QList<FileCandidate> candidates{candidate("home/Library/Caches/com.foo.Foo", CandidateCategory::caches),
                                          candidate("Applications/Foo.app")};
    const CleanupSession session = provider(mover).moveAppBundlesToTrash(app(), candidates);
    compareItems(session, candidates,
                 {{CleanupItemStatus::movedToTrash, {}},
                  {CleanupItemStatus::failed, "Foo was not moved after administrator approval."}});
    // With an empty reply, the moved item's trashed URL is its planned destination.
    QCOMPARE(session.items()[0].trashedURL(), QUrl::fromLocalFile(m_trash + "/com.foo.Foo/"));
}

void AdministratorMoveTrashProviderTest::errorReplyWithOneMovedItem()
{
    FakeMover mover;
    QString reported;
    // The reply names a place other than the planned one; the test expects the provider to record
    // the reply's path.
    mover.behaviour = [&](const Moves &moves) { // the tool put the first item elsewhere, then stopped
        reported = FileCandidate::standardizedPath(moves[0].destinationURL) + " (moved)";
        files().moveItem(moves[0].sourceURL.toLocalFile(), reported);
        const QByteArray reply = PropertyList::xml(
            {{"NewPaths", QVariantMap{{moves[0].sourceURL.toLocalFile(), reported}}}, {"Error", "Cannot move Foo.app"}});
        return PrivilegedTrashMover::movesFromReply(moves, reply);
    };
    const QList<FileCandidate> candidates{candidate("home/Library/Preferences/com.foo.Foo.plist", CandidateCategory::preferences),
                                          candidate("Applications/Foo.app")};
    const CleanupSession session = provider(mover).moveAppBundlesToTrash(app(), candidates);
    // The refused item's message joins the approval-failure prefix, the item's name and the tool's
    // Error text.
    compareItems(session, candidates,
                 {{CleanupItemStatus::movedToTrash, {}},
                  {CleanupItemStatus::failed, "Administrator approval failed. Foo was not moved. Cannot move Foo.app"}});
    QCOMPARE(session.items()[0].trashedURL(), QUrl::fromLocalFile(reported));
}

void AdministratorMoveTrashProviderTest::vanishedItemCountsAsMoved()
{
    FakeMover mover;
    mover.behaviour = [](const Moves &moves) {
        // The source is deleted and the reply is empty, so the item is gone from its place but is
        // not in the Trash.
        QDir(moves[0].sourceURL.toLocalFile()).removeRecursively();
        return PrivilegedTrashMover::movesFromReply(moves, {});
    };
    const FileCandidate foo = candidate("Applications/Foo.app");
    const CleanupSession session = provider(mover).moveAppBundlesToTrash(app(), {foo});
    compareItems(session, {foo}, {{CleanupItemStatus::movedToTrash, {}}});
    // The vanished item is recorded at its planned destination.
    QCOMPARE(session.items()[0].trashedURL(), QUrl::fromLocalFile(m_trash + "/Foo.app/"));
}

void AdministratorMoveTrashProviderTest::destinationTakenMeanwhileIsNoMove_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("the tool's error") << PropertyList::xml({{"NewPaths", QVariantMap{}},
                                                             {"Error", "The destination already exists"}})
                                      << "Administrator approval failed. Foo was not moved. The destination already exists";
    // An empty reply leads to the on-disk judgement and its own message.
    QTest::newRow("no reply") << QByteArray() << "Foo was not moved after administrator approval.";
}

// Another item takes the planned name before the tool runs, and the tool moves nothing:
// the item that took the name is not the candidate's.
void AdministratorMoveTrashProviderTest::destinationTakenMeanwhileIsNoMove()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    FakeMover mover;
    QString taken;
    mover.behaviour = [&](const Moves &moves) {
        taken = FileCandidate::standardizedPath(moves[0].destinationURL);
        // Something else takes the planned name: a folder holding a file named "other".
        TreeBuilder(taken).file("other", "other");
        return PrivilegedTrashMover::movesFromReply(moves, reply);
    };
    const FileCandidate foo = candidate("Applications/Foo.app");
    const CleanupSession session = provider(mover).moveAppBundlesToTrash(app(), {foo});
    compareItems(session, {foo}, {{CleanupItemStatus::failed, message}});
    // The bundle must still be in place, the Trash must hold only the item that took the name, and
    // that item's contents must be untouched.
    QVERIFY(QFileInfo(m_applications + "/Foo.app/Contents").isDir());
    QCOMPARE(QDir(m_trash).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Foo.app"});
    QCOMPARE(files().contentsOfFile(taken + "/other"), QByteArray("other"));
}

void AdministratorMoveTrashProviderTest::failureBeforeTheRunFailsEveryMovableItem()
{
    const QList<FileCandidate> candidates{candidate("Applications/Foo.app"), candidate("Applications/Tool.App")};
    AdministratorMoveTrashProvider failing(
        FileManager::defaultManager(), QUrl::fromLocalFile(m_applications), QUrl::fromLocalFile(m_trash),
        {QUrl::fromLocalFile(m_home + "/Library")}, []() -> AdministratorTrashMover {
            // The factory throws, so every movable candidate fails with the error's text, while
            // Tool.App keeps its own refusal message.
            throw PlatformError("Korvane.AdminTrashProvider", 2, "No mover today.");
        });
    compareItems(failing.moveAppBundlesToTrash(app(), candidates), candidates,
                 {{CleanupItemStatus::failed, "Administrator approval failed. Foo was not moved. No mover today."},
                  {CleanupItemStatus::failed,
                   "Administrator recovery is only available for app bundles in /Applications."}});
}

void AdministratorMoveTrashProviderTest::trashFolderThatCannotBeCreated()
{
    auto refusing = std::make_shared<FailingFileManager>();
    // Writes under the home folder are refused, so .Trash cannot be created.
    refusing->refusedWrites = {m_home};
    FakeMover mover;
    const FileCandidate foo = candidate("Applications/Foo.app");
    compareItems(provider(mover, refusing).moveAppBundlesToTrash(app(), {foo}), {foo},
                 {{CleanupItemStatus::failed,
                   "Administrator approval failed. Foo was not moved. “.Trash” couldn’t be created: Permission denied."}});
    // The Trash is prepared before any mover is made, so its failure leaves the factory unused and
    // the bundle in place.
    QCOMPARE(mover.factoryCalls, 0);
    QVERIFY(QFileInfo(m_tree->path("Applications/Foo.app")).isDir());
}

KORVANE_TEST_MAIN(AdministratorMoveTrashProviderTest)
#include "tst_administratormovetrashprovider.moc"
